/*
 * Turns input events, unusual frame steps and screen size changes into lines of text and back, and
 * feeds a parsed recording into an Input again. While recording, a listener appends events to a
 * Recording, which save() serialises into a temporary file and renames to its target. For replay,
 * load() reads a file of bounded size, parse() checks it line by line, and three separate cursors
 * walk the events, steps and sizes. Those cursors only move forward, so the frames asked for must
 * not decrease. Both writing and replaying rely on each list being in frame order, which parse()
 * enforces.
 */
#include "engine/input/recording.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace eng {
namespace {

constexpr const char* kMagic = "velquin-input";
constexpr int kVersion = 1;

// The shortest text that reads back to the same float, so replayed positions are bit-identical;
// `buf` holds at least 32 characters.
const char* floatText(char* buf, float v) {
  // to_chars writes no terminator, so the range stops at buf + 31 to leave a byte for it.
  auto [p, ec] = std::to_chars(buf, buf + 31, v);
  if (ec != std::errc()) p = buf + std::snprintf(buf, 31, "0");
  *p = 0;
  return buf;
}

// Appends a formatted piece of text (the lines are written with one small routine: the web page
// links this file, and every std::string concatenation costs it code).
[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
  char buf[160];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had. A piece of 160 characters or more
  // is therefore cut to the 159 that are in the buffer.
  if (n > 0) out.append(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
}

void appendEvent(std::string& out, const InputEvent& e) {
  using T = InputEvent::Type;
  if (e.type == T::KeyDown || e.type == T::KeyUp) {
    // A string_view need not end in a zero byte, so the name is printed with an explicit length,
    // which printf wants as an int.
    const std::string_view name = keyName(e.key);
    appendf(out, "key %.*s %s", int(name.size()), name.data(),
            e.type == T::KeyDown ? "down" : "up");
    return;
  }
  // Two buffers, because both number texts must be alive during the one appendf call.
  char x[32], y[32];
  appendf(out, "%s %s %s",
          e.type == T::PointerDown ? "down"
          : e.type == T::PointerUp ? "up"
                                   : "move",
          floatText(x, e.x), floatText(y, e.y));
}

// The whole string must be used up, so "12px" fails. from_chars also accepts "inf" and "nan",
// which is why the callers check the range or finiteness themselves.
bool parseFloat(const std::string& s, float& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// For an unsigned type from_chars takes no minus sign and reports overflow, so "-1" and
// 18446744073709551616 both fail instead of wrapping.
bool parseU64(const std::string& s, uint64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// The line's words, split at blanks as a stream would ("C" locale white space).
std::vector<std::string> words(const std::string& line) {
  constexpr const char* kBlank = " \t\n\v\f\r";
  std::vector<std::string> out;
  size_t at = line.find_first_not_of(kBlank);
  while (at != std::string::npos) {
    const size_t end = line.find_first_of(kBlank, at);
    out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? end : line.find_first_not_of(kBlank, end);
  }
  return out;
}

}  // namespace

bool parseScreenSize(const std::string& text, ScreenSize& out) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  // For "1080x1920" x is 4: the width is read from characters 0 to 3 and the height from 5 to 8.
  // Each read must end exactly at its limit, so "1x2x3" fails because the height stops at the
  // second x. `out` is only written once every check has passed.
  auto [pw, ew] = std::from_chars(b, b + x, w);
  auto [ph, eh] = std::from_chars(b + x + 1, e, h);
  if (ew != std::errc() || pw != b + x || eh != std::errc() || ph != e || x == 0 ||
      x + 1 == text.size() || w < 1 || h < 1 || w > 8192 || h > 8192)
    return false;
  out = {w, h};
  return true;
}

std::string screenSizeText(ScreenSize size) {
  std::string out;
  appendf(out, "%dx%d", size.width, size.height);
  return out;
}

std::string describeEvent(const InputEvent& e) {
  std::string out;
  appendEvent(out, e);
  return out;
}

std::string Recording::serialise() const {
  std::string out;
  out.reserve(64 + events.size() * 20);
  appendf(out, "%s %d seed=%" PRIu64, kMagic, kVersion, seed);
  // Pairs are appended directly, so a long value is not cut by appendf's buffer. Keys and values
  // must hold no white space, since parse() splits the header there, and a key must hold no '='.
  for (const auto& [k, v] : values) {
    out += ' ';
    out += k;
    out += '=';
    out += v;
  }
  out += '\n';
  // Events, steps and sizes merged by frame: a frame's size line before its events, its step
  // line after them.
  size_t si = 0, zi = 0;
  // Writes the pending steps up to stepFrame and sizes up to sizeFrame, lowest frame first and the
  // size first on a tie. With an event at 301, a step at 300 and a step and size at 301, the call
  // (300, 301) writes step 300 and size 301; step 301 waits until after the event.
  auto putUpTo = [&](uint64_t stepFrame, uint64_t sizeFrame) {
    for (;;) {
      const bool step = si < steps.size() && steps[si].first <= stepFrame;
      const bool size = zi < sizes.size() && sizes[zi].first <= sizeFrame;
      if (size && (!step || sizes[zi].first <= steps[si].first)) {
        appendf(out, "%" PRIu64 " size %dx%d\n", sizes[zi].first, sizes[zi].second.width,
                sizes[zi].second.height);
        ++zi;
      } else if (step) {
        char dt[32];
        appendf(out, "%" PRIu64 " dt %s\n", steps[si].first, floatText(dt, steps[si].second));
        ++si;
      } else {
        return;
      }
    }
  };
  for (const RecordedEvent& r : events) {
    // Steps stop one frame short so that they follow the events of their own frame. The test for 0
    // keeps the subtraction from wrapping to the largest number, which would write out every step
    // at once.
    putUpTo(r.frame == 0 ? 0 : r.frame - 1, r.frame);
    appendf(out, "%" PRIu64 " ", r.frame);
    appendEvent(out, r.event);
    out += '\n';
  }
  // Steps and sizes after the last event, or all of them when there are no events, still have to
  // be written.
  putUpTo(UINT64_MAX, UINT64_MAX);
  return out;
}

std::optional<Recording> Recording::parse(const std::string& text, std::string& error) {
  Recording rec;
  std::string line;
  size_t at = 0;
  int lineNo = 0;
  bool haveHeader = false;
  uint64_t lastFrame = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline still counts; `at` then becomes size + 1, which ends the loop.
    if (end == std::string::npos) end = text.size();
    line.assign(text, at, end - at);
    at = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto w = words(line);
    // Blank lines and # lines may stand anywhere, even before the header, and still count in the
    // line numbers of errors. Words are never empty, so w[0][0] exists.
    if (w.empty() || w[0][0] == '#') continue;
    if (!haveHeader) {
      if (w.size() < 3 || w[0] != kMagic)
        return fail("not an input recording (first line must be '" + std::string(kMagic) +
                    " 1 seed=N')");
      if (w[1] != std::to_string(kVersion)) return fail("unsupported recording version " + w[1]);
      bool haveSeed = false;
      for (size_t i = 2; i < w.size(); ++i) {
        // The split is at the first '=', so "a=b=c" gives the value "b=c". An empty value is
        // allowed, an empty key is not, and the last of repeated keys wins.
        const size_t eq = w[i].find('=');
        if (eq == std::string::npos || eq == 0)
          return fail("expected key=value, got '" + w[i] + "'");
        const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
        if (key == "seed") {
          if (!parseU64(value, rec.seed))
            return fail("seed is not a whole number: '" + value + "'");
          haveSeed = true;
        } else {
          rec.values[key] = value;
        }
      }
      if (!haveSeed) return fail("the first line has no seed=N");
      haveHeader = true;
      continue;
    }
    RecordedEvent r;
    if (!parseU64(w[0], r.frame)) return fail("frame is not a whole number: '" + w[0] + "'");
    if (r.frame > kMaxFrames)
      return fail("frame " + w[0] + " is beyond the longest replay (" + std::to_string(kMaxFrames) +
                  " frames)");
    // One order holds across events, steps and sizes, with equal frames allowed. The replay
    // cursors would skip an entry that came after a later frame.
    if (r.frame < lastFrame) return fail("frames go backwards");
    lastFrame = r.frame;
    using T = InputEvent::Type;
    // A line with only a frame gets an empty kind and ends in the unknown event error below. The
    // reference keeps the temporary string alive.
    const std::string& kind = w.size() > 1 ? w[1] : std::string();
    if (kind == "dt") {
      float dt = 0.f;
      // Written as !(dt >= 0) so that NaN fails too; infinity fails the upper bound.
      if (w.size() != 3 || !parseFloat(w[2], dt) || !(dt >= 0.f) || dt > 1.f)
        return fail("expected '<frame> dt <seconds>' (0 to 1)");
      // Frames never go backwards here, so comparing with the last entry finds every duplicate.
      if (!rec.steps.empty() && rec.steps.back().first == r.frame)
        return fail("two steps for one frame");
      rec.steps.emplace_back(r.frame, dt);
      continue;
    }
    if (kind == "size") {
      ScreenSize size;
      if (w.size() != 3 || !parseScreenSize(w[2], size))
        return fail("expected '<frame> size <width>x<height>' (pixels, 1 to 8192)");
      if (!rec.sizes.empty() && rec.sizes.back().first == r.frame)
        return fail("two sizes for one frame");
      rec.sizes.emplace_back(r.frame, size);
      continue;
    }
    if (kind == "down" || kind == "move" || kind == "up") {
      if (w.size() != 4 || !parseFloat(w[2], r.event.x) || !parseFloat(w[3], r.event.y) ||
          !std::isfinite(r.event.x) || !std::isfinite(r.event.y))
        return fail("expected '<frame> " + kind + " <x> <y>' (finite pixels)");
      r.event.type = kind == "down"   ? T::PointerDown
                     : kind == "move" ? T::PointerMove
                                      : T::PointerUp;
    } else if (kind == "key") {
      if (w.size() != 4 || (w[3] != "down" && w[3] != "up"))
        return fail("expected '<frame> key <Name> down|up'");
      if (!keyFromName(w[2], r.event.key)) return fail("unknown key '" + w[2] + "'");
      r.event.type = w[3] == "down" ? T::KeyDown : T::KeyUp;
    } else {
      return fail("unknown event '" + kind + "'");
    }
    rec.events.push_back(r);
  }
  if (!haveHeader) {
    lineNo = 1;
    return fail("empty recording (no header line)");
  }
  return rec;
}

uint64_t Recording::lastRecordedFrame() const {
  uint64_t last = events.empty() ? 0 : events.back().frame;
  if (!steps.empty()) last = std::max(last, steps.back().first);
  if (!sizes.empty()) last = std::max(last, sizes.back().first);
  return last;
}

std::optional<uint64_t> Recording::replayFrames(std::string& error, bool* bounded) const {
  // Cleared first, so every return but the capped one leaves it false.
  if (bounded) *bounded = false;
  const uint64_t last = lastRecordedFrame();
  auto it = values.find("frames");
  if (it == values.end()) return last + kDefaultTailFrames;
  uint64_t frames = 0;
  if (!parseU64(it->second, frames)) {
    error = "frames=" + it->second + " is not a whole number";
    return std::nullopt;
  }
  if (frames > kMaxFrames) {
    error = "frames=" + it->second + " is beyond the longest replay (" +
            std::to_string(kMaxFrames) + " frames, two hours)";
    return std::nullopt;
  }
  // An explicit 0 means the same as no value.
  if (frames == 0) return last + kDefaultTailFrames;
  // With the last line at frame 302 the cap is 302 + 3600 = 3902: frames=10000 gives 3902 and sets
  // `bounded`, frames=1000 stays 1000. A value below the last recorded frame is also kept, so the
  // replay can end before all events are fed.
  if (frames > last + kTailFrames) {
    if (bounded) *bounded = true;
    return last + kTailFrames;
  }
  return frames;
}

// The listener holds `this`, so the recorder must stay alive and at the same address until
// detach().
void InputRecorder::attach(Input& input) {
  recording_.events.reserve(4096);
  input.setListener([this](uint64_t frame, const InputEvent& e) {
    recording_.events.push_back({frame, e});
  });
}

void InputRecorder::detach(Input& input) { input.setListener(nullptr); }

bool InputRecorder::save(const std::string& path, std::string& error) const {
  // The text goes to a neighbouring file first, so a failed write leaves an earlier recording at
  // `path` as it was.
  const std::string tmp = path + ".tmp";
  std::FILE* out = std::fopen(tmp.c_str(), "wb");
  if (!out) {
    error = "cannot write " + tmp;
    return false;
  }
  const std::string text = recording_.serialise();
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // fclose comes first in the test so that the file is closed even after a short write. It also
  // flushes buffered data, so a full disk may only show here.
  if (std::fclose(out) != 0 || !written) {
    std::remove(tmp.c_str());
    error = "cannot write " + tmp;
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

std::optional<InputReplayer> InputReplayer::load(const std::string& path, std::string& error) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  std::string text;
  char buf[16384];
  // The size is tested before each read, so the text passes the limit by at most one buffer,
  // enough for the check below to notice.
  for (size_t n;
       text.size() <= Recording::kMaxFileBytes && (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
    text.append(buf, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before the stream is closed.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  if (text.size() > Recording::kMaxFileBytes) {
    error = path + ": larger than " + std::to_string(Recording::kMaxFileBytes >> 20) +
            " MB, more than any recording of the longest replay";
    return std::nullopt;
  }
  std::string why;
  auto rec = Recording::parse(text, why);
  if (!rec) {
    error = path + ": " + why;
    return std::nullopt;
  }
  return InputReplayer(std::move(*rec));
}

// The cursor passes earlier frames but stays on a match, so asking twice for one frame gives the
// same step. With a single step at 301, frame 300 gets the fixed step, 301 the recorded one and
// 302 the fixed one again.
float InputReplayer::stepFor(uint64_t nextFrame) {
  const auto& st = recording_.steps;
  while (nextStep_ < st.size() && st[nextStep_].first < nextFrame) ++nextStep_;
  if (nextStep_ < st.size() && st[nextStep_].first == nextFrame) return st[nextStep_].second;
  return Recording::kFixedStep;
}

// Walks like stepFor(). A size whose frame the caller jumps over is dropped, not reported late.
std::optional<ScreenSize> InputReplayer::sizeFor(uint64_t nextFrame) {
  const auto& sz = recording_.sizes;
  while (nextSize_ < sz.size() && sz[nextSize_].first < nextFrame) ++nextSize_;
  if (nextSize_ < sz.size() && sz[nextSize_].first == nextFrame) return sz[nextSize_].second;
  return std::nullopt;
}

// Unlike the two lookups above, this consumes its matches: a second call for the same frame feeds
// nothing.
void InputReplayer::feedFrame(Input& input, uint64_t nextFrame) {
  const auto& ev = recording_.events;
  // Events of frames already gone by (a recording that starts before the replay) are skipped.
  while (next_ < ev.size() && ev[next_].frame < nextFrame) ++next_;
  while (next_ < ev.size() && ev[next_].frame == nextFrame) input.feed(ev[next_++].event);
}

}  // namespace eng
