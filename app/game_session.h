// Headless play of the game: builds the scene, then plays it with the automatic player (or feeds
// a recorded input file back) at a fixed step of 1/60 s until the asked number of levels is
// claimed, optionally recording every input event, and renders only the frames it saves as
// screenshots (title, mid-run, battle, completed panel of the first level). Prints where the
// screenshots went and a one-line summary at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/core/world.h"

namespace app {

// Everything a headless run needs besides the options (the app fills these from the command).
struct PlayPlan {
  bool autoplay = true;       // false: only run `frames` frames (no input)
  std::string screenshotDir;  // empty: no screenshots
};

// Returns the exit code: 0 when the runs completed, 1 on a run that could not be played (broken
// content, unreadable or damaged recording, a stuck run), after a clear message.
int playHeadless(const Options& options, const PlayPlan& plan);

// A seeded run is reproducible: the default way (otherwise drawn anew each launch) follows the
// seed too. Call before the scene is built.
void applySeedToDefaultWay(uint64_t seed);

// Builds the game scene into `world` (a window or the browser drives it); false with `error`. In
// the page `defer` leaves the sound bank and the levels not shown first for later
// (content::SceneOptions, content::buildDeferred).
bool buildGame(eng::World& world, std::string& error, bool defer = true);

// The closing line of a session that played levels: "velquin: summary: levels played ..., failed
// runs ..., coins ... (+...), level ..., ... frames". Start it once the scene is built.
class SessionSummary {
 public:
  void start();
  void print(int failedRuns, uint64_t frames) const;

 private:
  int levelAtStart_ = 0, coinsAtStart_ = 0;
};

// Tells when an automatic session has played its levels: once the last claim's coins are
// credited, their icons have flown into the wallet and the title is back, or ten seconds of game
// after that claim.
class ClaimsDone {
 public:
  explicit ClaimsDone(int levels) : levels_(levels) {}
  // Call before every world step, after the automatic player queued its input, with its claims.
  void beforeStep(int claims);
  // Call after the step: true when done.
  bool done() const;

 private:
  int levels_;
  int lastClaims_ = 0, stepsSinceClaim_ = -1, coinsBeforeClaim_ = 0;
};

// True while a run is on: walking, fighting or the boss's fall (the pause then waits for a tap).
bool runInProgress();

// What a window draws blended between steps: the main camera, the runner's track follower (it
// carries the runner and the camera's anchor) and the boss.
void blendedObjects(std::vector<eng::Object*>& out);

}  // namespace app
