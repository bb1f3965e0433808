// Sprites: named pictures with a size in pixels, made in code (no image files). A sprite is
// either a procedural look (a solid, rounded or gradient rectangle, drawn by the renderer at any
// size) or an RGBA8 pixel buffer (rows top to bottom, width * height * 4 bytes). Sprites are
// immutable once made and shared by std::shared_ptr<const Sprite>; the renderer may cache a
// texture per Sprite::id().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

enum class SpriteLook : uint8_t {
  Solid,     // `color` everywhere
  Rounded,   // `color`, corners rounded by `cornerRadius` pixels (half the short side: a pill/disc)
  Gradient,  // `color` at the top edge blending to `color2` at the bottom edge
  Pixels,    // the RGBA8 buffer `pixels`
};

struct Sprite {
  std::string name;
  int width = 0, height = 0;  // pixels; also the size an image takes when set to "native size"
  SpriteLook look = SpriteLook::Solid;
  Color color{1.f, 1.f, 1.f, 1.f};
  Color color2{1.f, 1.f, 1.f, 1.f};
  float cornerRadius = 0.f;  // pixels of the sprite's own size (Rounded)
  Color borderColor{0.f, 0.f, 0.f, 0.f};
  float borderWidth = 0.f;  // pixels; 0 = no border (Solid and Rounded)
  // Pixels: RGBA8, rows top to bottom. A painted sprite fills it on first use (pixelData()).
  mutable std::vector<uint8_t> pixels;
  uint64_t id = 0;  // unique per sprite made through the helpers below

  Vec2 size() const { return {float(width), float(height)}; }
  // The RGBA8 buffer of a Pixels sprite, painting it first if it is painted on demand. Runs that
  // draw nothing (headless play) never pay for the painting.
  const std::vector<uint8_t>& pixelData() const;

  static std::shared_ptr<const Sprite> solid(std::string name, int w, int h, Color c);
  static std::shared_ptr<const Sprite> rounded(std::string name, int w, int h, Color c,
                                               float radius, Color border = Color::clear(),
                                               float borderWidth = 0.f);
  static std::shared_ptr<const Sprite> gradient(std::string name, int w, int h, Color top,
                                                Color bottom);
  // Takes an RGBA8 buffer of w * h * 4 bytes (rows top to bottom); throws std::invalid_argument
  // when the size does not match.
  static std::shared_ptr<const Sprite> fromPixels(std::string name, int w, int h,
                                                  std::vector<uint8_t> rgba);
  // A Pixels sprite whose buffer `paint` makes when it is first needed (main thread). A buffer
  // of the wrong size is logged and replaced by a transparent one.
  static std::shared_ptr<const Sprite> painted(std::string name, int w, int h,
                                               std::function<std::vector<uint8_t>()> paint);

 private:
  mutable std::function<std::vector<uint8_t>()> paint_;
};

using SpriteRef = std::shared_ptr<const Sprite>;

}  // namespace eng
