/*
 * Turns surface events into engine input calls, with the play area and the one tracked finger as
 * the state between them. A pointer event is first shifted by the play area's corner, then dropped
 * or forwarded depending on which finger is down. The last forwarded position is kept so that
 * liftFinger() can end a drag without an event from the backend.
 */
#include "backends/input_bridge.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/screen.h"

namespace eng::backend {

// 1920x1080 is too wide: the width becomes 607.5, rounded to 608, and x is 656. 1080x2640 is too
// narrow: the height becomes 2520 and y is 60. Empty sizes count as 1, which avoids dividing by
// zero.
PlayArea portraitPlayArea(int w, int h) {
  PlayArea a{0, 0, w > 0 ? w : 1, h > 0 ? h : 1};
  const double shape = double(a.width) / double(a.height);
  if (shape > 9.0 / 16.0) {
    a.width = std::max(1, int(std::lround(a.height * 9.0 / 16.0)));
    a.x = (w - a.width) / 2;
  } else if (shape < 9.0 / 21.0) {
    a.height = std::max(1, int(std::lround(a.width * 21.0 / 9.0)));
    a.y = (h - a.height) / 2;
  }
  return a;
}

void InputBridge::setPlayArea(const PlayArea& area) {
  area_ = area;
  if (area.width > 0 && area.height > 0) screen::setSize(area.width, area.height);
}

// Once finger_ is cleared, the backend's own later Up for that finger no longer matches and is
// ignored, so the engine gets one lift.
void InputBridge::liftFinger() {
  if (finger_ < 0) return;
  finger_ = -1;
  input_->pointerUp(lastX_, lastY_);
}

// Leaves `out` untouched when it returns false.
bool InputBridge::mapKey(int k, eng::Key& out) {
  switch (k) {
    case kKeySpace:
      out = eng::Key::Space;
      return true;
    case 'P':
      out = eng::Key::P;
      return true;
    case 'O':
      out = eng::Key::O;
      return true;
    case 'F':
      out = eng::Key::F;
      return true;
    case 'R':
      out = eng::Key::R;
      return true;
    case 'N':
      out = eng::Key::N;
      return true;
    case 'S':
      out = eng::Key::S;
      return true;
    case kKeyEscape:
      out = eng::Key::Escape;
      return true;
    case kKeyEnter:
      out = eng::Key::Enter;
      return true;
    case kKeyLeft:
      out = eng::Key::Left;
      return true;
    case kKeyRight:
      out = eng::Key::Right;
      return true;
    case kKeyUp:
      out = eng::Key::Up;
      return true;
    case kKeyDown:
      out = eng::Key::Down;
      return true;
    case kKeyTab:
      out = eng::Key::Tab;
      return true;
    default:
      return false;
  }
}

void InputBridge::onPointer(const PointerEvent& surface) {
  PointerEvent e = surface;
  // Positions over the bars are not clipped: with x at 656, a press at 600 is forwarded as -56.
  if (area_.width > 0) {
    e.x -= float(area_.x);
    e.y -= float(area_.y);
  }
  switch (e.kind) {
    case PointerEvent::Kind::Down:
      if (finger_ >= 0) return;  // a second finger: the first one keeps the pointer
      finger_ = e.id;
      lastX_ = e.x;
      lastY_ = e.y;
      input_->pointerDown(e.x, e.y);
      break;
    case PointerEvent::Kind::Move:
      // The mouse moves without a button too; a touch only while it is the finger.
      if (finger_ >= 0 && e.id != finger_) return;
      // With nothing down, only id 0, the mouse, may hover.
      if (finger_ < 0 && e.id != 0) return;
      lastX_ = e.x;
      lastY_ = e.y;
      input_->pointerMove(e.x, e.y);
      break;
    case PointerEvent::Kind::Up:
      if (e.id != finger_) return;
      finger_ = -1;
      input_->pointerUp(e.x, e.y);
      break;
  }
}

void InputBridge::onKey(int key, bool down) {
  eng::Key k;
  if (!mapKey(key, k)) return;
  if (down) {
    input_->keyDown(k);
  } else {
    input_->keyUp(k);
  }
}

void InputBridge::onResize(int width, int height) {
  // Setting the size here would replace the play area's size with the whole surface's.
  if (area_.width > 0) return;  // the app sets the play area for the new size
  screen::setSize(width, height);
}

}  // namespace eng::backend
