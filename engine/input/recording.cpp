#include "engine/input/recording.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace eng {
namespace {

constexpr const char* kMagic = "velquin-input";
constexpr int kVersion = 1;

// Shortest text that reads back to the same float, so replayed positions are bit-identical.
std::string floatText(float v) {
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

bool parseFloat(const std::string& s, float& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool parseU64(const std::string& s, uint64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

}  // namespace

std::string describeEvent(const InputEvent& e) {
  using T = InputEvent::Type;
  switch (e.type) {
    case T::PointerDown:
      return "down " + floatText(e.x) + " " + floatText(e.y);
    case T::PointerMove:
      return "move " + floatText(e.x) + " " + floatText(e.y);
    case T::PointerUp:
      return "up " + floatText(e.x) + " " + floatText(e.y);
    case T::KeyDown:
      return "key " + std::string(keyName(e.key)) + " down";
    case T::KeyUp:
      return "key " + std::string(keyName(e.key)) + " up";
  }
  return "?";
}

std::string Recording::serialise() const {
  std::string out =
      std::string(kMagic) + " " + std::to_string(kVersion) + " seed=" + std::to_string(seed);
  for (const auto& [k, v] : values) out += " " + k + "=" + v;
  out += '\n';
  // Events and steps merged by frame (a frame's step line after its events).
  size_t si = 0;
  auto putStepsUpTo = [&](uint64_t frame) {
    for (; si < steps.size() && steps[si].first <= frame; ++si)
      out += std::to_string(steps[si].first) + " dt " + floatText(steps[si].second) + '\n';
  };
  for (const RecordedEvent& r : events) {
    putStepsUpTo(r.frame == 0 ? 0 : r.frame - 1);
    out += std::to_string(r.frame);
    out += ' ';
    out += describeEvent(r.event);
    out += '\n';
  }
  putStepsUpTo(UINT64_MAX);
  return out;
}

std::optional<Recording> Recording::parse(const std::string& text, std::string& error) {
  Recording rec;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  bool haveHeader = false;
  uint64_t lastFrame = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto w = words(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (!haveHeader) {
      if (w.size() < 3 || w[0] != kMagic)
        return fail("not an input recording (first line must be '" + std::string(kMagic) +
                    " 1 seed=N')");
      if (w[1] != std::to_string(kVersion)) return fail("unsupported recording version " + w[1]);
      bool haveSeed = false;
      for (size_t i = 2; i < w.size(); ++i) {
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
    if (r.frame < lastFrame) return fail("frames go backwards");
    lastFrame = r.frame;
    using T = InputEvent::Type;
    const std::string& kind = w.size() > 1 ? w[1] : std::string();
    if (kind == "dt") {
      float dt = 0.f;
      if (w.size() != 3 || !parseFloat(w[2], dt) || !(dt >= 0.f) || dt > 1.f)
        return fail("expected '<frame> dt <seconds>' (0 to 1)");
      if (!rec.steps.empty() && rec.steps.back().first == r.frame)
        return fail("two steps for one frame");
      rec.steps.emplace_back(r.frame, dt);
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
  return last;
}

std::optional<uint64_t> Recording::replayFrames(std::string& error, bool* bounded) const {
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
  if (frames == 0) return last + kDefaultTailFrames;
  if (frames > last + kTailFrames) {
    if (bounded) *bounded = true;
    return last + kTailFrames;
  }
  return frames;
}

void InputRecorder::attach(Input& input) {
  recording_.events.reserve(4096);
  input.setListener([this](uint64_t frame, const InputEvent& e) {
    recording_.events.push_back({frame, e});
  });
}

void InputRecorder::detach(Input& input) { input.setListener(nullptr); }

bool InputRecorder::save(const std::string& path, std::string& error) const {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write " + tmp;
      return false;
    }
    out << recording_.serialise();
    out.flush();
    if (!out) {
      error = "cannot write " + tmp;
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

std::optional<InputReplayer> InputReplayer::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string why;
  auto rec = Recording::parse(ss.str(), why);
  if (!rec) {
    error = path + ": " + why;
    return std::nullopt;
  }
  return InputReplayer(std::move(*rec));
}

float InputReplayer::stepFor(uint64_t nextFrame) {
  const auto& st = recording_.steps;
  while (nextStep_ < st.size() && st[nextStep_].first < nextFrame) ++nextStep_;
  if (nextStep_ < st.size() && st[nextStep_].first == nextFrame) return st[nextStep_].second;
  return Recording::kFixedStep;
}

void InputReplayer::feedFrame(Input& input, uint64_t nextFrame) {
  const auto& ev = recording_.events;
  // Events of frames already gone by (a recording that starts before the replay) are skipped.
  while (next_ < ev.size() && ev[next_].frame < nextFrame) ++next_;
  while (next_ < ev.size() && ev[next_].frame == nextFrame) input.feed(ev[next_++].event);
}

}  // namespace eng
