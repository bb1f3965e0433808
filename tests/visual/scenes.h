// The reference moments of the game, played headless by the automatic player at one screen size
// and rendered offscreen: the title, a run of each way at its middle, the battle with each boss a
// moment after the first blow, the completed panel, and the failed panel after a trap and after a
// run whose year ends on the wrong side. With each picture, what its interface texts were drawn
// over (the frame drawn again without their glyphs, plates kept).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng::render {
class Renderer;
}

namespace visual {

// One interface text on a picture: its string, where its glyphs are (pixels from the
// bottom-left), the colour it shows in and its line height in pixels.
struct TextOnScreen {
  std::string text;
  eng::Vec2 min{0.f}, max{0.f};
  eng::Color color{};
  float lineHeight = 0.f;
};

struct Picture {
  std::string name;  // "title", "run-future", ... (see kSceneNames)
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;      // RGBA8, bottom row first
  std::vector<uint8_t> backdrop;    // the same frame without the texts' glyphs
  std::vector<TextOnScreen> texts;  // what the interface wrote on it
};

extern const char* const kSceneNames[8];

// Plays the runs that show every reference moment at `width` x `height` and returns one picture
// per moment, in kSceneNames order (a moment the play never reached is missing and named in
// `problems`). Renders with 4 samples per pixel.
std::vector<Picture> playReferenceScenes(eng::render::Renderer& renderer, int width, int height,
                                         std::vector<std::string>& problems);

}  // namespace visual
