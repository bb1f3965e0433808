// Forwards a backend's events to the engine input: one finger is the pointer (the first one down;
// others are ignored until it lifts), keys are mapped to the engine's keys (unknown ones dropped),
// resizes update the screen size, and the page or window being hidden is remembered so the app
// can pause.
//
// The game's screen is the play area, a part of the surface (the whole of it unless the app sets
// one): pointer positions arrive in surface pixels and leave in play-area pixels, and a resize
// sets the screen size to the play area's size.
#pragma once

#include "backends/backend.h"
#include "engine/input/input.h"

namespace eng::backend {

// A rectangle of the surface in pixels, origin bottom-left.
struct PlayArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PlayArea&) const = default;
};

// The centred portrait play area of a surface: the whole surface while its shape lies between
// 9:21 and 9:16 (width:height); a wider surface gets bars left and right (9:16), a narrower one
// bars above and below (9:21).
PlayArea portraitPlayArea(int surfaceWidth, int surfaceHeight);

class InputBridge final : public EventSink {
 public:
  explicit InputBridge(Input& input) : input_(&input) {}
  void setInput(Input& input) { input_ = &input; }

  void onPointer(const PointerEvent& e) override;
  void onKey(int key, bool down) override;
  void onResize(int width, int height) override;
  void onHidden(bool hidden) override { hidden_ = hidden; }

  bool hidden() const { return hidden_; }
  // Sets the play area (surface pixels) and the screen size to its size; width 0: no mapping.
  void setPlayArea(const PlayArea& area);
  const PlayArea& playArea() const { return area_; }
  // True while a finger is down.
  bool fingerDown() const { return finger_ >= 0; }
  // Lifts the finger that is down where it last was (the game then sees a lift, not a frozen
  // drag, when it goes on after a pause).
  void liftFinger();

  // The engine key for a backend key code; false when the engine has none.
  static bool mapKey(int backendKey, eng::Key& out);

 private:
  Input* input_;
  int finger_ = -1;  // id of the pointer that is down, -1 when none
  float lastX_ = 0.f, lastY_ = 0.f;
  bool hidden_ = false;
  PlayArea area_;
};

}  // namespace eng::backend
