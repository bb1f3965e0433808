// The game's state for the page and its browser tests (docs/web.md, "The JS <-> C++ contract"):
// one JSON object read from the game's managers, the saved preferences and the interface layer.
// Button centres go from drawing-buffer pixels (origin bottom-left) to CSS pixels of the viewport
// (origin top-left). Compiled on every target so it is tested natively; the browser calls the
// exported velquin_state_json() between frames.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace app {

struct CssPoint {
  double x = 0, y = 0;
};

// Where the canvas sits in the viewport: its CSS box and its drawing buffer's size.
struct CanvasView {
  double left = 0, top = 0;            // CSS pixels of the viewport
  double cssWidth = 0, cssHeight = 0;  // 0: as many CSS pixels as buffer pixels
  int bufferWidth = 0, bufferHeight = 0;

  // A drawing-buffer pixel (origin bottom-left) as a viewport CSS pixel (origin top-left).
  CssPoint toCss(const eng::Vec2& pixel) const;
};

// What the state cannot read from the world.
struct StateExtras {
  bool paused = false;    // the page is hidden (the app does not step the world then)
  bool autoplay = false;  // --autoplay was asked for
  CanvasView view;
};

// The state object of `world` (null: no game yet, only the program fields). The game fields
// (playState ... buttons) appear once the game's managers exist.
std::string stateJson(eng::World* world, const StateExtras& extras);

// Program-wide flag the exported hook reports; set by the app at start.
void setStateAutoplay(bool on);

}  // namespace app

// The current world's state as one JSON object; valid until the next call. Called between frames.
extern "C" const char* velquin_state_json();
