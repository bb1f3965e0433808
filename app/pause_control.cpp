/*
 * Holds each pause cause in its own flag, so ending one never ends another, and the world steps
 * only when all are clear. The setters and pointer() change the flags and then call changed(),
 * which passes the combined result on.
 */
#include "app/pause_control.h"

#include "engine/core/log.h"
#include "engine/platform/pause_signal.h"

namespace app {

void PauseControl::setAway(bool away) {
  if (away == away_) return;
  away_ = away;
  // Leaving during a run keeps the game waiting for the player's tap when it comes back.
  if (away && runInProgress()) layer_ = true;
  // A press cut off by leaving must not count later: its lift could come while away, when
  // pointer() returns before it looks at tapDown_.
  if (away) tapDown_ = false;
  changed();
}

void PauseControl::togglePlayerPause() {
  if (away_) return;
  layer_ = !layer_;
  tapDown_ = false;
  changed();
}

void PauseControl::toggleDeveloperPause() {
  if (away_ || layer_) return;
  developer_ = !developer_;
  eng::log::info(
      eng::LogCategory::Platform,
      developer_ ? "velquin: paused (Tab resumes, N steps one frame)" : "velquin: resumed");
  changed();
}

bool PauseControl::pointer(bool down) {
  if (away_) return true;
  if (layer_) {
    if (down) {
      tapDown_ = true;
    } else if (tapDown_) {
      tapDown_ = false;
      layer_ = false;
      changed();
    }
    return true;
  }
  return false;
}

const char* PauseControl::layerText() const {
  if (away_) return nullptr;
  if (layer_) return kTapText;
  if (developer_) return kDeveloperText;
  return nullptr;
}

void PauseControl::changed() { eng::pause::set(!stepping()); }

}  // namespace app
