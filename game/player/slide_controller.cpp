#include "game/player/slide_controller.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/platform/screen.h"

namespace Velquin::Controller {

void SlideController::onWake() {
  // widthLimit and speed are read once, here; only the screen width is followed later.
  _unitsPerWidth = widthLimit / speed;
  _proportionWidth = 0;
  followScreenWidth();
}

void SlideController::followScreenWidth() {
  const int width = eng::screen::width();
  if (width == _proportionWidth) return;
  _proportionWidth = width;
  _proportion = _unitsPerWidth / static_cast<float>(width);
}

void SlideController::OnSlideController() {
  followScreenWidth();
  const eng::Input& in = eng::input();
  const float dt = eng::time::delta();
  const bool dragging = in.pointerHeld() || in.pointerReleased();
  // The finger's travel in this step: every sample since the previous step, from the press point
  // when it went down now, to the lift point when it lifted now.
  float movement = 0.f;
  if (dragging) {
    _nowPos = in.pointerPosition().x;
    movement = in.pointerTravel().x;
    _downPos = _nowPos;
  }
  // Smoothed towards this step's movement. Once the finger is up the smoothing still runs towards
  // no movement: the drag it owes (about three steps' worth) is carried out rather than dropped,
  // so a quick flick moves the runner as far as a slow drag along the same path.
  _slideDir = _slideDir + (movement - _slideDir) * eng::clamp01(dt * 15.f);
  eng::Object& self = object();
  const float x = self.localPosition().x;
  // A movement starts once the smoothed drag passes the dead zone, and then goes on down to a
  // tenth of it: samples that arrive in bursts (a slow display, a busy phone) let the smoothed
  // drag dip between them, and that dip must not drop the part of the drag still owed.
  if (_slideDir > kDeadZone || (_slideSign > 0 && _slideDir > kDeadZone * 0.1f)) {
    _slideSign = 1;
  } else if (_slideDir < -kDeadZone || (_slideSign < 0 && _slideDir < -kDeadZone * 0.1f)) {
    _slideSign = -1;
  } else {
    _slideSign = 0;
  }
  bool move = false;
  float y = 0.f;
  if (_slideSign > 0) {
    y = kLean;
    move = x < widthLimit;
  } else if (_slideSign < 0) {
    y = -kLean;
    move = x > -widthLimit;
  }
  if (move) {
    const float d = std::clamp(_slideDir * _proportion, -kMaxStep, kMaxStep);
    self.translateLocal({d, 0.f, 0.f});
  }
  if (!in.pointerHeld()) y = 0.f;  // the model leans only while the finger drags
  eng::Object& render = *_render_;
  render.setLocalRotation(
      eng::nlerp(render.localRotation(), eng::eulerToQuat({0.f, y, 0.f}), eng::clamp01(dt * 10.f)));
}

}  // namespace Velquin::Controller
