// Forwards a backend's events to the engine input: one finger is the pointer (the first one down;
// others are ignored until it lifts), keys are mapped to the engine's keys (unknown ones dropped),
// resizes update the screen size, and the page or window being hidden is remembered so the app
// can pause.
#pragma once

#include "backends/backend.h"
#include "engine/input/input.h"

namespace eng::backend {

class InputBridge final : public EventSink {
 public:
  explicit InputBridge(Input& input) : input_(&input) {}
  void setInput(Input& input) { input_ = &input; }

  void onPointer(const PointerEvent& e) override;
  void onKey(int key, bool down) override;
  void onResize(int width, int height) override;
  void onHidden(bool hidden) override { hidden_ = hidden; }

  bool hidden() const { return hidden_; }

  // The engine key for a backend key code; false when the engine has none.
  static bool mapKey(int backendKey, eng::Key& out);

 private:
  Input* input_;
  int finger_ = -1;  // id of the pointer that is down, -1 when none
  bool hidden_ = false;
};

}  // namespace eng::backend
