// Pointer and keyboard input as the game sees it within one frame.
// Backends, tests and recorded input feed events at any time; the frame loop applies the queued
// events at the start of each frame, so "pressed this frame" means since the previous frame.
// Pointer positions are screen pixels from the bottom-left corner. One finger acts as the pointer.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

// clang-format off
enum class Key : uint8_t {
  Space, P, O, F, R, N, S, Escape, Enter, Left, Right, Up, Down, Tab, Count
};
// clang-format on

// Name of a key as used in recordings ("Space", "P"); "?" for unknown.
std::string_view keyName(Key k);
// Key from its name; false if unknown.
bool keyFromName(std::string_view name, Key& out);

struct InputEvent {
  enum class Type : uint8_t { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };
  Type type = Type::PointerMove;
  float x = 0.f, y = 0.f;  // pointer events: screen pixels, origin bottom-left
  Key key = Key::Space;    // key events
};

class Input {
 public:
  // Both halves of the double buffer start with room, so that a frame's events never allocate.
  Input() {
    queue_.reserve(64);
    applying_.reserve(64);
  }

  // Queues an event for the next frame start.
  void feed(const InputEvent& e) { queue_.push_back(e); }
  void pointerDown(float x, float y) { feed({InputEvent::Type::PointerDown, x, y, Key::Space}); }
  void pointerMove(float x, float y) { feed({InputEvent::Type::PointerMove, x, y, Key::Space}); }
  void pointerUp(float x, float y) { feed({InputEvent::Type::PointerUp, x, y, Key::Space}); }
  void keyDown(Key k) { feed({InputEvent::Type::KeyDown, 0.f, 0.f, k}); }
  void keyUp(Key k) { feed({InputEvent::Type::KeyUp, 0.f, 0.f, k}); }

  // Applies queued events; called once per frame by the frame loop.
  void beginFrame(uint64_t frame);

  bool pointerPressed() const { return pressed_; }    // went down this frame
  bool pointerHeld() const { return held_; }          // down now (also in the frame it went down)
  bool pointerReleased() const { return released_; }  // went up this frame
  Vec2 pointerPosition() const { return pos_; }
  // How far the finger travelled in this frame's events while down: from where it went down (if
  // that was this frame) to where it lifted (if that was this frame), every move in between
  // counted in order. Several samples in one frame add up, so none of the path is lost.
  Vec2 pointerTravel() const { return travel_; }
  bool keyPressed(Key k) const { return keyPressed_[static_cast<int>(k)]; }
  bool keyHeld(Key k) const { return keyHeld_[static_cast<int>(k)]; }
  // True once any key has gone down since the start (or the last reset): keyboard hints show
  // only to a player who has a keyboard.
  bool keyboardUsed() const { return keyboardUsed_; }

  // Called for every event applied, with the frame it applies in (input recording).
  void setListener(std::function<void(uint64_t, const InputEvent&)> listener) {
    listener_ = std::move(listener);
  }
  // Forgets all state and queued events.
  void reset();

 private:
  std::vector<InputEvent> queue_;
  std::vector<InputEvent> applying_;
  bool pressed_ = false, held_ = false, released_ = false;
  Vec2 pos_{0.f};
  Vec2 travel_{0.f};
  bool keyPressed_[static_cast<int>(Key::Count)] = {};
  bool keyHeld_[static_cast<int>(Key::Count)] = {};
  bool keyboardUsed_ = false;
  std::function<void(uint64_t, const InputEvent&)> listener_;
};

}  // namespace eng
