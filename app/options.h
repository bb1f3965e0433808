// Command-line options of the `velquin` executable.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  bool window = false;
  int frames = -1;  // -1: until the run ends (headless) or the window closes
  int width = 540, height = 960;
  std::string screenshot;     // PNG of the last frame
  std::string screenshotDir;  // screenshots of notable moments
  std::string prefs;          // preference file
  bool autoplay = false;
  int levels = 1;
  std::string way = "random";  // future | ancient | random
  bool lose = false;
  std::optional<unsigned long long> seed;
  std::string record, replay;
  std::string audioWav;            // the sound mix, written as a WAV file (silent otherwise)
  std::optional<std::string> log;  // console log categories (comma-separated); none: all
  bool playtest = false;
  int seeds = 50;         // playtest runs per level
  int jobs = 0;           // playtest worker processes (0: one per core)
  std::string reportDir;  // playtest report folder
};

// Parses argv; on a bad flag sets `error` and returns nullopt.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage();

}  // namespace app
