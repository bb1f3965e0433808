#include "engine/ui/button.h"

#include "engine/core/world.h"

namespace eng {

void Button::click() {
  ++clicks_;
  // Index loop: a listener may add listeners (they run from the next click on).
  const size_t n = listeners_.size();
  for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
    if (!listeners_[i]) continue;
    if (World* w = World::currentOrNull())
      w->guarded("Button", [&] { listeners_[i](); });
    else
      listeners_[i]();
  }
  pressedAt_ = std::numeric_limits<double>::infinity();
}

}  // namespace eng
