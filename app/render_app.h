// Runs a world with pictures: on a backend (window, browser canvas or headless EGL) with the
// renderer, one non-blocking frame at a time (input, one world step, render, present), so the
// browser's frame callback can drive it. Worlds without a main camera get the demo scene.
#pragma once

#include <string>

#include "engine/core/world.h"

namespace app {

struct RenderRun {
  bool headless = false;
  int frames = -1;  // -1: until the window closes (headless or with a screenshot: 60)
  int width = 540, height = 960;
  std::string screenshot;  // PNG of the last frame (its folder is created if missing)
};

// Returns the process exit code: 0, or 1 when no GL context could be made.
int runRendered(eng::World& world, const RenderRun& run);

#ifdef __EMSCRIPTEN__
// Puts the browser's preference store (localStorage) and haptics (vibration) in place; call it
// before anything reads a preference.
void installWebServices();
#endif

}  // namespace app
