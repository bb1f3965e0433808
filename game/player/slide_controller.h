// Drag steering of the runner: a horizontal drag moves the runner sideways (in its parent's
// space) within +-widthLimit, at most 0.2 units per step, and leans the active avatar model 30
// degrees into the turn while the finger drags; the lean eases back when the movement stops or
// the finger lifts. Pointer positions are screen pixels; the step runs once per world step (a
// fixed 1/60 s) while walking, called by the runner.
//
// The same finger path moves the runner the same distance at any display rate and drag speed:
// the step takes the finger's whole travel since the previous step (every sample of it), and
// the part of a drag the smoothing has not carried out when the finger lifts is still carried
// out over the next steps. The pixels-to-units ratio follows the real screen width, read again
// whenever the width changes (the browser's canvas gets its size after start-up; rotations and
// window resizes change it).
#pragma once

#include "engine/core/behaviour.h"

namespace Velquin::Controller {

class SlideController : public eng::Behaviour {
 public:
  ENG_COMPONENT(SlideController)

  static constexpr float kMaxStep = 0.2f;   // world units per step
  static constexpr float kLean = 30.f;      // degrees
  static constexpr float kDeadZone = 0.5f;  // smoothed pixels per step to start a movement

  // Half-width of the steering range, in the local units of the runner's parent.
  float widthLimit = 0.f;
  // Fraction of the screen width a drag must cover to move the runner by widthLimit.
  float speed = 0.4f;

  // The steering step (one world step).
  void OnSlideController();
  // The transform that leans (the active avatar model); written by PlayerManager.SwitchPlayer.
  void _render(eng::Object* render) { _render_ = render; }
  // World units per pixel of smoothed drag now (for tools and tests).
  float proportion() const { return _proportion; }

 private:
  void onWake() override;
  // Recomputes _proportion when the screen width is not the one it was computed for.
  void followScreenWidth();

  float _downPos = 0.f;
  float _nowPos = 0.f;
  float _proportion = 0.f;
  float _slideDir = 0.f;
  eng::Ref<eng::Object> _render_;
  // widthLimit / speed as read at wake, and the screen width _proportion was computed for.
  float _unitsPerWidth = 0.f;
  int _proportionWidth = 0;
  int _slideSign = 0;  // the way the runner is being moved: +1 right, -1 left, 0 none
};

}  // namespace Velquin::Controller
