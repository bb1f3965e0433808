// When the world of a window or the browser stops stepping and how it goes on. Three causes:
// the page hidden or the window minimised or unfocused ("away"), the player's pause (Esc in a
// window) and the developer pause (Tab, with N stepping one frame). Away during a run (walking or
// the fight) or the player's pause leaves the layer "Paused, tap to go on" up, and only a tap
// (a press and its lift while the layer shows) takes it down: the run never resumes by itself.
// On the title and end panels coming back simply goes on. The developer pause shows "Paused".
// Every change of whether the world steps is raised on eng::pause (the paused/resumed signal).
#pragma once

#include <functional>

namespace app {

class PauseControl {
 public:
  static constexpr const char* kTapText = "Paused, tap to go on";
  static constexpr const char* kDeveloperText = "Paused";

  // Whether a run is on now (the layer is then needed on coming back); asked at each change.
  void setRunInProgress(std::function<bool()> runInProgress) { run_ = std::move(runInProgress); }

  // The page or window went away (true) or came back (false).
  void setAway(bool away);
  // Esc: pauses with the layer up, or takes the layer down.
  void togglePlayerPause();
  // Tab: the developer pause on or off (ignored while away or behind the layer).
  void toggleDeveloperPause();
  // A finger went down (true) or lifted (false). True when the pause took it: the layer is up
  // (its lift goes on with the game), or the press that started on the layer is lifting. Such
  // events never reach the game.
  bool pointer(bool down);

  // True while the world steps (no cause holds it).
  bool stepping() const { return !away_ && !layer_ && !developer_; }
  bool away() const { return away_; }
  bool developerPaused() const { return developer_; }
  // The text to show over the game, or null when nothing is shown. While away nothing is drawn.
  const char* layerText() const;

 private:
  bool runInProgress() const { return run_ && run_(); }
  void changed();

  std::function<bool()> run_;
  bool away_ = false;
  bool layer_ = false;      // "Paused, tap to go on" is up (or will be on coming back)
  bool developer_ = false;  // Tab
  bool tapDown_ = false;    // a press landed on the layer and has not lifted yet
};

}  // namespace app
