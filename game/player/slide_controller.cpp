#include "game/player/slide_controller.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/platform/screen.h"

namespace Velquin::Controller {

void SlideController::onWake() {
  _proportion = widthLimit / (speed * static_cast<float>(eng::screen::width()));
}

void SlideController::OnSlideController() {
  const eng::Input& in = eng::input();
  const float dt = eng::time::delta();
  float y = 0.f;
  if (in.pointerPressed()) {
    _downPos = in.pointerPosition().x;
  } else if (in.pointerHeld()) {
    _nowPos = in.pointerPosition().x;
    _slideDir = _slideDir + (_nowPos - _downPos - _slideDir) * eng::clamp01(dt * 15.f);
    _downPos = _nowPos;
    eng::Object& self = object();
    const float x = self.localPosition().x;
    bool move = false;
    if (_slideDir > kDeadZone) {
      y = kLean;
      move = x < widthLimit;
    } else if (_slideDir < -kDeadZone) {
      y = -kLean;
      move = x > -widthLimit;
    }
    if (move) {
      const float d = std::clamp(_slideDir * _proportion, -kMaxStep, kMaxStep);
      self.translateLocal({d, 0.f, 0.f});
    }
  }
  eng::Object& render = *_render_;
  render.setLocalRotation(
      eng::nlerp(render.localRotation(), eng::eulerToQuat({0.f, y, 0.f}), eng::clamp01(dt * 10.f)));
}

}  // namespace Velquin::Controller
