// The log console: information, warning and error lines, sent to every registered sink.
// Lines may carry rich-text colour tags "<color=#RRGGBB>...</color>" (or a colour name); the
// terminal sink shows them as terminal colours, other sinks keep the text as it is.
// Every line has a category (the game's own lines are Game). The console can be told to leave
// categories out; errors always reach it, and sinks (tests, recordings) always get every line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };
enum class LogCategory : uint8_t { Game, Engine, Render, Platform, Count };

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(LogLevel level, std::string_view line) = 0;
};

namespace log {
void info(std::string_view line);
void warning(std::string_view line);
void error(std::string_view line);
void write(LogLevel level, std::string_view line);
void info(LogCategory category, std::string_view line);
void warning(LogCategory category, std::string_view line);
void error(LogCategory category, std::string_view line);
void write(LogLevel level, LogCategory category, std::string_view line);

// Console categories: "game", "engine", "render", "platform".
std::string_view categoryName(LogCategory category);
// Whether the console shows a line of this level and category (errors always).
bool consoleShows(LogLevel level, LogCategory category);
// Shows on the console only the categories of a comma-separated list ("game,render"; "all" for
// every one). An unknown or empty name leaves the settings as they were and says why in `error`.
bool setConsoleCategories(std::string_view list, std::string& error);

// Sinks are not owned; remove a sink before it is destroyed.
void addSink(LogSink* sink);
void removeSink(LogSink* sink);
// The console sink (stdout for info, stderr for warnings and errors) is on by default.
void setConsoleEnabled(bool enabled);
// Turns "<color=#FF0000>x</color>" into ANSI colour codes; used for terminals.
std::string tagsToAnsi(std::string_view line);
}  // namespace log

// Collects lines for tests; registers itself for its lifetime.
class LogCapture : public LogSink {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  explicit LogCapture(bool silenceConsole = true);
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void write(LogLevel level, std::string_view line) override;
  const std::vector<Line>& lines() const { return lines_; }
  // Number of lines containing `needle` (any level).
  int count(std::string_view needle) const;
  int count(LogLevel level) const;
  bool contains(std::string_view needle) const { return count(needle) > 0; }
  void clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  bool silenced_;
};

}  // namespace eng
