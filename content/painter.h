// The painter behind the interface's pictures: anti-aliased shapes (coverage from a signed
// distance, one pixel of soft edge) and distance-field text blended into a float RGBA buffer, then
// rounded to RGBA8. Shapes are visited in blocks of pixels: a block whose centre distance shows it
// wholly inside or wholly outside a shape is blended without a distance per pixel, giving the same
// bytes as asking every pixel (`blocks = false` does that, for comparison). paint() draws a picture
// band of rows by band of rows into one small buffer, with the same bytes as a whole painter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace content {

// std::min, std::max and std::clamp by value, with their results for equal values and NaN (at
// the page's size optimisation the std ones stay calls).
inline float minOf(float a, float b) { return b < a ? b : a; }
inline float maxOf(float a, float b) { return a < b ? b : a; }
inline float clampOf(float v, float lo, float hi) { return v < lo ? lo : hi < v ? hi : v; }

class Painter {
 public:
  // A signed distance in pixels (negative inside) at (x, y), with one parameter `k` of its own.
  using Field = float (*)(float x, float y, float k);

  // A painter of the whole picture.
  Painter(int width, int height);

  // The RGBA8 pixels of `draw` on a width x height picture, painted in bands of rows: `draw` is
  // called once per band, and whatever it paints outside the band is skipped.
  static std::vector<uint8_t> paint(int width, int height,
                                    const std::function<void(Painter&)>& draw);

  int width() const { return w_; }
  int height() const { return h_; }
  // Premultiplied-free RGBA floats of the rows painted, top to bottom (width * rows * 4).
  const float* pixels() const { return px_.get(); }

  // Off: every shape asks its distance at every pixel of its box (the reference the blocks match).
  bool blocks = true;

  // Blends `c` at pixel (x, y) with `cover` (0..1, clamped; <= 0 leaves the pixel alone).
  void blend(int x, int y, const eng::Color& c, float cover);

  // Fills the whole sprite where `field(x, y, k)` is below 0, with a one-pixel soft edge.
  // `slope` bounds how fast the field changes per pixel moved (1 for a true distance): the blocks
  // rely on it.
  void fill(const eng::Color& c, float slope, Field field, float k = 0.f);
  void roundRect(float x0, float y0, float x1, float y1, float r, const eng::Color& c);
  // A vertical gradient (`top` at y0 to `bottom` at y1) inside a rounded rectangle.
  void gradientRect(float x0, float y0, float x1, float y1, float r, const eng::Color& top,
                    const eng::Color& bottom);
  void circle(float cx, float cy, float r, const eng::Color& c);
  void ring(float cx, float cy, float r, float thick, const eng::Color& c);
  // A thick line segment with round ends.
  void line(float ax, float ay, float bx, float by, float thick, const eng::Color& c);

  // Text centred on (cx, cy), `height` pixels per line, from the built-in distance-field font.
  void text(const std::string& s, float cx, float cy, float height, const eng::Color& c);

  // The pixels of a whole painter as RGBA8, each channel rounded to the nearest of 256 steps.
  std::vector<uint8_t> rgba() const;

 private:
  struct Shape;
  struct Tone;
  Painter(int width, int height, int rows);
  // Starts the band of rows from `top` on (as many as the buffer holds), all clear.
  void startBand(int top);
  // The band's pixels as RGBA8 into `out` (the whole picture's bytes).
  void bandBytes(uint8_t* out) const;
  // Blends the shape over its box (x0, y0)-(x1, y1) and the one-pixel ring around it, clipped to
  // the sprite (the soft edge reaches half a pixel out): the rest of the sprite is not visited.
  void shade(float x0, float y0, float x1, float y1, const Shape& s, const Tone& tone);

  int w_, h_;
  int top_ = 0, rows_;  // the rows painted: top_ to top_ + rows_
  int capacity_;        // rows the buffer holds
  std::unique_ptr<float[]> px_;
};

}  // namespace content
