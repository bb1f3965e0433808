// Runs a world with pictures: on a backend (window, browser canvas or headless EGL) with the
// renderer, one non-blocking frame at a time (input, the world's steps, render, present), so the
// browser's frame callback can drive it. Worlds without a main camera get the demo scene.
//
// In a window or the browser the world steps by the fixed game clock (eng::FixedClock: 1/60 s
// steps, as many per displayed frame as real time asks); headless, one step per frame. The pause
// (app::PauseControl) holds the steps while the page or window is away, behind the layer "Paused,
// tap to go on" and in the developer pause. A desktop window shows the game in a centred portrait
// play area with black bars, and maps the pointer into it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace app {

struct RenderRun {
  bool headless = false;
  int frames = -1;  // -1: until the window closes (headless or with a screenshot: 60)
  int width = 540, height = 960;
  std::string screenshot;  // PNG of the last frame (its folder is created if missing)
  // Whether a run is on (walking or fighting): leaving then asks for a tap to go on.
  std::function<bool()> runInProgress;
  // Asked after every displayed frame: true ends the loop (a window run that played its levels).
  std::function<bool()> finished;
  // Called after every displayed frame with the number of frames shown so far (the page builds
  // the levels it left for later there).
  std::function<void(int)> afterFrame;
  // The objects drawn blended between the last two steps (the camera, what it rides with); asked
  // every displayed frame. Windows and the browser only.
  std::function<void(std::vector<eng::Object*>&)> blended;
};

// Returns the process exit code: 0, or 1 when no GL context could be made.
int runRendered(eng::World& world, const RenderRun& run);

// Opens the backend and starts the renderer (Renderer::startInit) ahead of runRendered, which then
// goes on with them: the page does this before it builds the scene, so the browser's GPU side
// compiles the shaders meanwhile. False (with an error line) when no GL context could be made.
bool openRendered(const RenderRun& run);

#ifdef __EMSCRIPTEN__
// Puts the browser's preference store (localStorage) and haptics (vibration) in place; call it
// before anything reads a preference.
void installWebServices();
#endif

}  // namespace app
