/*
 * Turns queued events into the input state of one frame. beginFrame() clears the one-frame flags,
 * takes the whole queue and applies it in arrival order, telling the listener after an event has
 * taken effect. Held state and pointer position carry over between frames; reset() clears them and
 * the queue but keeps the listener.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace eng {
namespace {
// Indexed by Key, so the order must match the enum; the assert below checks only the count.
constexpr std::string_view kKeyNames[] = {"Space",  "P",     "O",    "F",     "R",  "N",    "S",
                                          "Escape", "Enter", "Left", "Right", "Up", "Down", "Tab"};
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));
}  // namespace

std::string_view keyName(Key k) {
  const auto i = static_cast<size_t>(k);
  return i < std::size(kKeyNames) ? kKeyNames[i] : std::string_view("?");
}

bool keyFromName(std::string_view name, Key& out) {
  for (size_t i = 0; i < std::size(kKeyNames); ++i) {
    if (kKeyNames[i] == name) {
      out = static_cast<Key>(i);
      return true;
    }
  }
  return false;
}

void Input::beginFrame(uint64_t frame) {
  pressed_ = released_ = false;
  travel_ = {0.f, 0.f};
  std::fill(std::begin(keyPressed_), std::end(keyPressed_), false);
  // Swap so that events fed while applying (by a listener) wait for the next frame.
  applying_.clear();
  applying_.swap(queue_);
  for (const InputEvent& e : applying_) {
    switch (e.type) {
      case InputEvent::Type::PointerDown:
        pressed_ = true;
        held_ = true;
        pos_ = {e.x, e.y};
        break;
      case InputEvent::Type::PointerMove:
        // Travel is added before pos_ is overwritten: down at (10,10), move to (15,10), up at
        // (15,12) gives (5,2).
        if (held_) travel_ += Vec2{e.x, e.y} - pos_;
        pos_ = {e.x, e.y};
        break;
      case InputEvent::Type::PointerUp:
        // An up without a down before it reports no release.
        if (held_) {
          released_ = true;
          travel_ += Vec2{e.x, e.y} - pos_;
        }
        held_ = false;
        pos_ = {e.x, e.y};
        break;
      case InputEvent::Type::KeyDown: {
        const int k = static_cast<int>(e.key);
        // Repeated downs of a held key are not new presses.
        if (!keyHeld_[k]) keyPressed_[k] = true;
        keyHeld_[k] = true;
        keyboardUsed_ = true;
        break;
      }
      case InputEvent::Type::KeyUp:
        keyHeld_[static_cast<int>(e.key)] = false;
        break;
    }
    if (listener_) listener_(frame, e);
  }
}

void Input::reset() {
  queue_.clear();
  pressed_ = held_ = released_ = false;
  keyboardUsed_ = false;
  pos_ = {0.f, 0.f};
  travel_ = {0.f, 0.f};
  std::fill(std::begin(keyPressed_), std::end(keyPressed_), false);
  std::fill(std::begin(keyHeld_), std::end(keyHeld_), false);
}

}  // namespace eng
