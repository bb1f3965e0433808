/*
 * Builds sprites through named factories that share one helper for the name, size, look and id,
 * then fill in what their look needs. Callers receive them as pointers to const. Pixel sprites
 * either take a finished buffer, checked at once, or keep a paint function that pixelData() runs
 * on the first request and then discards.
 */
#include "engine/ui/sprite.h"

#include <atomic>
#include <stdexcept>

#include "engine/core/log.h"

namespace eng {

namespace {
// Atomic, so sprites made on different threads still get distinct ids. Counting starts at 1, which
// leaves 0 for a Sprite not built by make().
std::atomic<uint64_t> nextSpriteId{1};

std::shared_ptr<Sprite> make(std::string name, int w, int h, SpriteLook look) {
  auto s = std::make_shared<Sprite>();
  s->name = std::move(name);
  // Negative sizes become 0 for the procedural looks; the pixel factories throw on them before
  // getting here.
  s->width = w < 0 ? 0 : w;
  s->height = h < 0 ? 0 : h;
  s->look = look;
  s->id = nextSpriteId++;
  return s;
}
}  // namespace

std::shared_ptr<const Sprite> Sprite::solid(std::string name, int w, int h, Color c) {
  auto s = make(std::move(name), w, h, SpriteLook::Solid);
  s->color = c;
  return s;
}

std::shared_ptr<const Sprite> Sprite::rounded(std::string name, int w, int h, Color c, float radius,
                                              Color border, float borderWidth) {
  auto s = make(std::move(name), w, h, SpriteLook::Rounded);
  s->color = c;
  s->cornerRadius = radius;
  s->borderColor = border;
  s->borderWidth = borderWidth;
  return s;
}

std::shared_ptr<const Sprite> Sprite::gradient(std::string name, int w, int h, Color top,
                                               Color bottom) {
  auto s = make(std::move(name), w, h, SpriteLook::Gradient);
  s->color = top;
  s->color2 = bottom;
  return s;
}

std::shared_ptr<const Sprite> Sprite::fromPixels(std::string name, int w, int h,
                                                 std::vector<uint8_t> rgba) {
  // The sign tests come first because a negative int would turn into a huge size_t. Widening
  // before multiplying avoids int overflow. A 2x3 sprite needs 24 bytes.
  if (w <= 0 || h <= 0 || rgba.size() != size_t(w) * size_t(h) * 4u)
    throw std::invalid_argument("sprite \"" + name + "\": pixel buffer of " +
                                std::to_string(rgba.size()) + " bytes does not match " +
                                std::to_string(w) + "x" + std::to_string(h) + " RGBA");
  auto s = make(std::move(name), w, h, SpriteLook::Pixels);
  s->pixels = std::move(rgba);
  return s;
}

std::shared_ptr<const Sprite> Sprite::painted(std::string name, int w, int h,
                                              std::function<std::vector<uint8_t>()> paint) {
  // The size must be valid now, because pixelData() later derives the expected byte count from it.
  if (w <= 0 || h <= 0)
    throw std::invalid_argument("sprite \"" + name + "\": size " + std::to_string(w) + "x" +
                                std::to_string(h));
  auto s = make(std::move(name), w, h, SpriteLook::Pixels);
  s->paint_ = std::move(paint);
  return s;
}

const std::vector<uint8_t>& Sprite::pixelData() const {
  if (paint_) {
    // The function is moved out and the member cleared before the call, so painting happens once
    // and whatever the function captured is freed when this block ends. Later calls go straight to
    // the stored buffer.
    auto paint = std::move(paint_);
    paint_ = nullptr;
    pixels = paint();
    const size_t want = size_t(width) * size_t(height) * 4u;
    if (pixels.size() != want) {
      log::error(LogCategory::Render, "sprite \"" + name + "\": painted " +
                                          std::to_string(pixels.size()) + " bytes, not " +
                                          std::to_string(want));
      // Zero bytes mean zero alpha, and the buffer still matches the sprite's width and height.
      pixels.assign(want, 0);
    }
  }
  return pixels;
}

}  // namespace eng
