#include "backends/input_bridge.h"

#include "engine/platform/screen.h"

namespace eng::backend {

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

void InputBridge::onPointer(const PointerEvent& e) {
  switch (e.kind) {
    case PointerEvent::Kind::Down:
      if (finger_ >= 0) return;  // a second finger: the first one keeps the pointer
      finger_ = e.id;
      input_->pointerDown(e.x, e.y);
      break;
    case PointerEvent::Kind::Move:
      // The mouse moves without a button too; a touch only while it is the finger.
      if (finger_ >= 0 && e.id != finger_) return;
      if (finger_ < 0 && e.id != 0) return;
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

void InputBridge::onResize(int width, int height) { screen::setSize(width, height); }

}  // namespace eng::backend
