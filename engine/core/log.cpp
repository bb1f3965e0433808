/*
 * Prints each log line on the console if the filters allow it, then hands the same line to the
 * registered sinks. The short forms info, warning and error all end in the three-argument write,
 * so the filters and the sink loop sit in one place. One shared LogState holds the sinks, the
 * console switch, the category choices and a count of silencers. LogCapture is a sink that adds
 * itself on construction and takes itself out on destruction, and may hold the console quiet in
 * between.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's console takes each line whole, through the runtime's print hooks (page.js shows the
// colour tags as console styles), instead of a character at a time through the C library's stdout.
// clang-format off
EM_JS(void, vq_console_line, (int toError, const char* text, int length), {
  (toError ? err : out)(UTF8ToString(text, length));
});
// clang-format on
#endif

namespace eng {
namespace {

struct LogState {
  std::vector<LogSink*> sinks;
  bool console = true;
  // A count, not a flag, so captures can overlap: the console speaks again once the last silencing
  // one is gone.
  int silencers = 0;
  // One entry per category in enum order. A category added without another true here would start
  // hidden.
  bool shown[static_cast<size_t>(LogCategory::Count)] = {true, true, true, true};
};

constexpr std::string_view kCategoryNames[] = {"game", "engine", "render", "platform"};
static_assert(std::size(kCategoryNames) == static_cast<size_t>(LogCategory::Count));

// Built on first use, so logging from another file's static initialiser finds it ready.
LogState& state() {
  static LogState s;
  return s;
}

#ifndef __EMSCRIPTEN__
bool isTerminal(FILE* f) {
#if defined(__unix__)
  return isatty(fileno(f)) != 0;
#else
  (void)f;
  return false;
#endif
}
#endif

// Takes exactly six hex digits of either case and sets r, g and b only when all are valid.
// "FFEB04" gives 255, 235, 4 (E is 14, B is 11: 14 * 16 + 11 = 235).
bool parseHex(std::string_view hex, int& r, int& g, int& b) {
  if (hex.size() != 6) return false;
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = val(hex[i]);
    if (v[i] < 0) return false;
  }
  r = v[0] * 16 + v[1];
  g = v[2] * 16 + v[3];
  b = v[4] * 16 + v[5];
  return true;
}

// Gives the number part of the escape sequence. Names match in lower case only, and an empty
// result means the name is unknown.
std::string namedColorCode(std::string_view name) {
  static const struct {
    const char* name;
    const char* code;
  } kNames[] = {{"red", "31"},          {"green", "32"}, {"yellow", "33"}, {"blue", "34"},
                {"magenta", "35"},      {"cyan", "36"},  {"white", "37"},  {"black", "30"},
                {"orange", "38;5;208"}, {"grey", "90"},  {"gray", "90"}};
  for (const auto& n : kNames)
    if (name == n.name) return n.code;
  return {};
}

}  // namespace

namespace log {

// Copies the line, replacing a tag only when its colour is understood. An unknown colour stays as
// plain text and leaves depth alone, so with no other tag open its "</color>" stays as text too.
std::string tagsToAnsi(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 16);
  size_t i = 0;
  int depth = 0;
  while (i < line.size()) {
    // compare cuts the range at the end of the line, so a short tail is simply unequal.
    if (line.compare(i, 7, "<color=") == 0) {
      const size_t close = line.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view colour = line.substr(i + 7, close - i - 7);
        std::string code;
        int r, g, b;
        // Only the six digits after '#' count: "#FF0000FF" gives 38;2;255;0;0.
        if (!colour.empty() && colour[0] == '#' && parseHex(colour.substr(1, 6), r, g, b))
          code = "38;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b);
        else
          code = namedColorCode(colour);
        if (!code.empty()) {
          out += "\x1b[" + code + "m";
          ++depth;
          i = close + 1;
          continue;
        }
      }
    }
    if (line.compare(i, 8, "</color>") == 0 && depth > 0) {
      out += "\x1b[0m";
      --depth;
      i += 8;
      continue;
    }
    out += line[i++];
  }
  // A tag left open would otherwise colour whatever the terminal prints next.
  if (depth > 0) out += "\x1b[0m";
  return out;
}

std::string_view categoryName(LogCategory category) {
  const auto i = static_cast<size_t>(category);
  return i < std::size(kCategoryNames) ? kCategoryNames[i] : std::string_view("?");
}

bool consoleShows(LogLevel level, LogCategory category) {
  const auto i = static_cast<size_t>(category);
  return level == LogLevel::Error || (i < std::size(kCategoryNames) && state().shown[i]);
}

bool setConsoleCategories(std::string_view list, std::string& error) {
  // Choices gather in a local array and are copied over only after the whole list has parsed, so a
  // bad name changes nothing.
  bool shown[std::size(kCategoryNames)] = {};
  for (bool more = true; more;) {
    const size_t comma = list.find(',');
    // Without a comma the length is npos, which takes the rest of the list. "game," leaves an
    // empty last name, which is refused as unknown.
    const std::string_view name = list.substr(0, comma);
    more = comma != std::string_view::npos;
    if (more) list.remove_prefix(comma + 1);
    if (name == "all") {
      std::fill(std::begin(shown), std::end(shown), true);
      continue;
    }
    const auto* it = std::find(std::begin(kCategoryNames), std::end(kCategoryNames), name);
    if (it == std::end(kCategoryNames)) {
      error = "unknown log category '" + std::string(name) +
              "' (game, engine, render, platform or all)";
      return false;
    }
    shown[it - std::begin(kCategoryNames)] = true;
  }
  std::copy(std::begin(shown), std::end(shown), state().shown);
  return true;
}

void write(LogLevel level, std::string_view line) { write(level, LogCategory::Game, line); }

void write(LogLevel level, LogCategory category, std::string_view line) {
  LogState& s = state();
  // Errors pass the category filter, but a disabled or silenced console drops them as well.
  if (s.console && s.silencers == 0 && consoleShows(level, category)) {
    const char* prefix =
        level == LogLevel::Error ? "[error] " : (level == LogLevel::Warning ? "[warning] " : "");
#ifdef __EMSCRIPTEN__
    std::string text(prefix);
    text.append(line);
    vq_console_line(level == LogLevel::Info ? 0 : 1, text.data(), static_cast<int>(text.size()));
#else
    FILE* f = level == LogLevel::Info ? stdout : stderr;
    if (isTerminal(f)) {
      const std::string text = tagsToAnsi(line);
      std::fprintf(f, "%s%s\n", prefix, text.c_str());
    } else {
      // The view need not end in a null character, so its length is passed along.
      std::fprintf(f, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
    }
    std::fflush(f);
#endif
  }
  // Copy: a sink may remove itself while writing.
  const std::vector<LogSink*> sinks = s.sinks;
  // Sinks get the bare line, without prefix or category. One added during this loop starts with
  // the next line.
  for (LogSink* sink : sinks) sink->write(level, line);
}

void info(std::string_view line) { write(LogLevel::Info, line); }
void warning(std::string_view line) { write(LogLevel::Warning, line); }
void error(std::string_view line) { write(LogLevel::Error, line); }
void info(LogCategory c, std::string_view line) { write(LogLevel::Info, c, line); }
void warning(LogCategory c, std::string_view line) { write(LogLevel::Warning, c, line); }
void error(LogCategory c, std::string_view line) { write(LogLevel::Error, c, line); }

// Nothing checks for duplicates: a sink added twice gets each line twice, and removeSink takes out
// both entries.
void addSink(LogSink* sink) { state().sinks.push_back(sink); }
void removeSink(LogSink* sink) {
  auto& v = state().sinks;
  v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}
void setConsoleEnabled(bool enabled) { state().console = enabled; }

}  // namespace log

LogCapture::LogCapture(bool silenceConsole) : silenced_(silenceConsole) {
  // Setting the variable to any value, even an empty one, keeps the console on during captures.
  if (silenced_ && std::getenv("VELQUIN_TEST_LOG") == nullptr) {
    ++state().silencers;
  } else {
    // From here on silenced_ means that this capture raised the counter, so the destructor lowers
    // it only in that case.
    silenced_ = false;
  }
  log::addSink(this);
}

LogCapture::~LogCapture() {
  log::removeSink(this);
  if (silenced_) --state().silencers;
}

void LogCapture::write(LogLevel level, std::string_view line) {
  // The text is copied because the view may not outlive the call.
  lines_.push_back({level, std::string(line)});
}

// Counts lines, not occurrences: a line holding the needle twice adds one, and an empty needle
// matches every line.
int LogCapture::count(std::string_view needle) const {
  int n = 0;
  for (const auto& l : lines_)
    if (l.text.find(needle) != std::string::npos) ++n;
  return n;
}

int LogCapture::count(LogLevel level) const {
  int n = 0;
  for (const auto& l : lines_)
    if (l.level == level) ++n;
  return n;
}

}  // namespace eng
