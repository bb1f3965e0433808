// The playtest: every usable level played many times by the human-like automatic player, headless
// and without rendering, in worker processes (one per core, or --jobs), each run from a fresh
// in-memory store set to that level. Each run is the level's first run with its own seed; the way
// is drawn per run. For each level it reports the win rate, the mean and spread of the coins won,
// the losses by trap and by wrong year, the closest pass to a trap and the run time, as a Markdown
// table and a CSV file, with a top-down map picture of each level made by the renderer.
//
// The report folder is made when missing; an existing one is written into only when it is empty
// or holds an earlier playtest report (its "playtest.txt" marker), and then only the report's own
// files are replaced. Nothing else in it is touched.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct PlaytestOptions {
  int seeds = 50;
  int jobs = 0;           // worker processes; 0: one per core
  std::string reportDir;  // empty: the table goes to stdout and nothing is written
  bool maps = true;       // map pictures into the report folder
  bool progress = true;   // the progress line on stderr
};

// One run's outcome.
struct PlaytestRun {
  int level = 0;  // index in the list of usable levels
  uint32_t seedIndex = 0;
  uint8_t way = 0;           // ChooseWay of the run
  uint8_t cause = 0;         // 0 won, 1 trap, 2 wrong year, 3 unfinished
  int16_t coins = 0;         // coins won (0 when lost)
  float closestPass = -1.f;  // world units between the runner and the nearest trap it passed
  float seconds = 0.f;       // game seconds from the start tap to the end of the ride (or the loss)
  float lostAt = 0.f;        // distance along the track where a trap ended the run
};

// Per-level figures.
struct PlaytestLevel {
  std::string name, file;
  int runs = 0, wins = 0, trapLosses = 0, yearLosses = 0, unfinished = 0;
  double coinMean = 0.0, coinSpread = 0.0;  // over the won runs (standard deviation)
  double closestPass = -1.0;                // smallest over all runs (-1: no trap passed)
  double closestPassMedian = -1.0;          // median of each run's closest pass
  double runSeconds = 0.0;                  // mean over all runs
  double trackSeconds = 0.0;                // the ride from start to end at the runner's speed
  // Where traps ended runs: (distance along the track in whole units, runs), most runs first.
  std::vector<std::pair<int, int>> trapSpots;
  double winRate() const { return runs ? double(wins) / double(runs) : 0.0; }
};

struct PlaytestReport {
  std::vector<PlaytestLevel> levels;
  int seeds = 0, jobs = 0;
  double wallSeconds = 0.0;
};

// Plays one run of level `level` (index in the usable list) with seed number `seedIndex`, in this
// process. The figures of a run depend on the level, the seed and the content only.
PlaytestRun playOneRun(int level, uint32_t seedIndex);

// The whole playtest; returns the exit code (0, or 1 after a message on stderr).
int runPlaytest(const PlaytestOptions& options, PlaytestReport* out = nullptr);

// The report as Markdown (maps linked from `mapDir` relative to the report, empty: no maps) and
// as CSV.
std::string reportMarkdown(const PlaytestReport& r, const std::string& mapDir);
std::string reportCsv(const PlaytestReport& r);

}  // namespace app
