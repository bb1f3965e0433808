// Drag steering of the runner: a horizontal drag moves the runner sideways (in its parent's
// space) within +-widthLimit, at most 0.2 units per frame, and leans the active avatar model 30
// degrees into the turn; the lean eases back when the movement stops. Pointer positions are
// screen pixels; the step runs once per frame while walking, called by the runner.
#pragma once

#include "engine/core/behaviour.h"

namespace Velquin::Controller {

class SlideController : public eng::Behaviour {
 public:
  ENG_COMPONENT(SlideController)

  static constexpr float kMaxStep = 0.2f;   // world units per frame
  static constexpr float kLean = 30.f;      // degrees
  static constexpr float kDeadZone = 0.5f;  // smoothed pixels per frame

  // Half-width of the steering range, in the local units of the runner's parent.
  float widthLimit = 0.f;
  // Fraction of the screen width a drag must cover to move the runner by widthLimit.
  float speed = 0.4f;

  // The steering step (one frame).
  void OnSlideController();
  // The transform that leans (the active avatar model); written by PlayerManager.SwitchPlayer.
  void _render(eng::Object* render) { _render_ = render; }

 private:
  void onWake() override;

  float _downPos = 0.f;
  float _nowPos = 0.f;
  float _proportion = 0.f;
  float _slideDir = 0.f;
  eng::Ref<eng::Object> _render_;
};

}  // namespace Velquin::Controller
