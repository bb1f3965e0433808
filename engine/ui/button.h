// Interface buttons: a click is a pointer press and a release both on this button, where "on"
// means this button is the first thing the pointer hits, topmost first (see UIService::hitTest).
// A button is hittable only while its object is active in the hierarchy, the button is
// interactable and its rectangle has an area on screen. Listeners run in the order added, inside
// the interface's pointer pass (Phase::Triggers, before per-frame updates); an exception from one
// is logged and the next one runs. A press taken by a button still counts as a pointer press for
// the game (Input::pointerPressed() stays true): game code that must ignore taps on buttons
// asks UIService::pointerOverButton().
#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "engine/core/object.h"

namespace eng {

class Button : public Component {
 public:
  Button() = default;
  ENG_COMPONENT(Button)

  bool interactable = true;

  // Adds a click listener (copies of the button made from a template keep the listeners).
  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  // Runs the listeners as a click does (used by the pointer pass and by tools).
  void click();
  // Number of clicks delivered so far.
  int clickCount() const { return clicks_; }
  // Game time (World::time) of the press that the click being delivered began with; infinity
  // for a click without a press (a tool's click()). Valid inside the listeners.
  double pressedAt() const { return pressedAt_; }
  void setPressedAt(double time) { pressedAt_ = time; }

 private:
  std::vector<std::function<void()>> listeners_;
  int clicks_ = 0;
  double pressedAt_ = std::numeric_limits<double>::infinity();
};

}  // namespace eng
