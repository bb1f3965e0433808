#include "content/painter.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "engine/render/font_atlas.h"

namespace content {

using eng::Color;

struct Painter::Shape {
  enum Kind { RoundBox, Circle, Ring, Line, Free } kind;
  float a, b, c, d, e;  // per kind, in the order of the function that makes it
  float slope = 1.f;    // most the distance changes per pixel moved
  Field field = nullptr;
  float k = 0.f;

  [[gnu::always_inline]] float distance(float x, float y) const {
    switch (kind) {
      case RoundBox: {  // exact outside, the nearer side's inside
        const float cx = (a + c) * 0.5f, cy = (b + d) * 0.5f;
        const float hx = (c - a) * 0.5f - e, hy = (d - b) * 0.5f - e;
        const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
        const float ox = maxOf(qx, 0.f), oy = maxOf(qy, 0.f);
        return std::sqrt(ox * ox + oy * oy) + minOf(maxOf(qx, qy), 0.f) - e;
      }
      case Circle:
        return std::hypot(x - a, y - b) - c;
      case Ring:
        return std::abs(std::hypot(x - a, y - b) - c) - d * 0.5f;
      case Line: {
        const float dx = c - a, dy = d - b;
        const float t = clampOf(((x - a) * dx + (y - b) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
        return std::hypot(x - (a + dx * t), y - (b + dy * t)) - e * 0.5f;
      }
      case Free:
        return field(x, y, k);
    }
    return 0.f;
  }
};

// The colour of a row: one colour, or a vertical gradient.
struct Painter::Tone {
  Color top, bottom;
  float y0 = 0.f, span = 0.f;
  bool gradient = false;

  Color at(int y) const {
    if (!gradient) return top;
    const float t = clampOf((float(y) - y0) / span, 0.f, 1.f);
    return Color{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                 top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
  }
};

namespace {

constexpr int kBlock = 8;             // pixels a side
constexpr float kSlack = 1.f / 32.f;  // far more than the distances' rounding

// Blends `c` with opacity `a` (cover times alpha) into pixel `p`.
void mix(float* p, const Color& c, float a) {
  if (a >= 1.f) {  // opaque and fully covered: the colour itself (what the sum below gives)
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 1.f;
    return;
  }
  const float outA = a + p[3] * (1.f - a);
  if (outA <= 0.f) return;
  p[0] = (c.r * a + p[0] * p[3] * (1.f - a)) / outA;
  p[1] = (c.g * a + p[1] * p[3] * (1.f - a)) / outA;
  p[2] = (c.b * a + p[2] * p[3] * (1.f - a)) / outA;
  p[3] = outA;
}

// Bit for bit equal pixels (memcmp is a slow call in the page).
bool same(const float* a, const float* b) {
  uint64_t x[2], y[2];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

// A run of `n` pixels wholly covered by `c`: mix() at cover 1 each, but a pixel equal to the one
// before it takes the same result without the sums (large shapes mostly cover pixels alike).
void mixRun(float* p, int n, const Color& c) {
  if (c.a >= 1.f) {
    for (int i = 0; i < n; ++i, p += 4) mix(p, c, 1.f);
    return;
  }
  float before[4], after[4];
  for (int i = 0; i < n; ++i, p += 4) {
    if (i > 0 && same(p, before)) {
      std::memcpy(p, after, sizeof after);
      continue;
    }
    std::memcpy(before, p, sizeof before);
    mix(p, c, c.a);
    std::memcpy(after, p, sizeof after);
  }
}

int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The glyph atlas's value at (sx, sy) in the glyph's own pixels, bilinear, 0 outside it.
float sample(const eng::render::FontAtlasData& f, const eng::render::GlyphInfo& g, float sx,
             float sy) {
  auto at = [&](int x, int y) -> float {
    if (x < 0 || y < 0 || x >= g.w || y >= g.h) return 0.f;
    return float(f.pixels[size_t((g.y + y) * f.width + g.x + x)]);
  };
  const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
  const float fx = sx - float(ix), fy = sy - float(iy);
  const float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * fx;
  const float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * fx;
  return a + (b - a) * fy;
}

}  // namespace

// The page's size-optimised C library fills and copies memory a byte at a time: the buffers here
// are written by loops of their own (this file is built without memset calls made from loops).
Painter::Painter(int width, int height) : Painter(width, height, height) {}

[[gnu::noinline]] Painter::Painter(int width, int height, int rows)
    : w_(width),
      h_(height),
      rows_(rows),
      capacity_(rows),
      px_(new float[size_t(width) * size_t(rows) * 4]) {
  startBand(0);
}

void Painter::startBand(int top) {
  top_ = top;
  rows_ = h_ - top < capacity_ ? h_ - top : capacity_;
  // Eight bytes a store (two channels of 0.f, all bits clear).
  const uint64_t clear = 0;
  float* p = px_.get();
  for (size_t i = 0, n = size_t(w_) * size_t(rows_) * 4; i < n; i += 2)
    std::memcpy(p + i, &clear, sizeof clear);
}

std::vector<uint8_t> Painter::paint(int width, int height,
                                    const std::function<void(Painter&)>& draw) {
  // 32 rows: a 512-pixel-wide band is 256 KB of floats, reused band after band (a buffer of the
  // whole picture is megabytes of fresh memory for the page to touch).
  constexpr int kBand = 32;
  std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
  Painter p(width, height, height < kBand ? height : kBand);
  for (int top = 0; top < height; top += kBand) {
    if (top > 0) p.startBand(top);
    draw(p);
    p.bandBytes(out.data());
  }
  return out;
}

void Painter::blend(int x, int y, const Color& c, float cover) {
  if (x < 0 || y < top_ || x >= w_ || y >= top_ + rows_ || cover <= 0.f) return;
  mix(&px_[(size_t(y - top_) * size_t(w_) + size_t(x)) * 4], c, clampOf(cover, 0.f, 1.f) * c.a);
}

// Blocks of kBlock x kBlock: one that the centre's distance shows untouched is skipped, one wholly
// covered is blended at cover 1 (with its wholly covered neighbours in the row, as one run), the
// rest ask the distance per pixel.
void Painter::shade(float x0, float y0, float x1, float y1, const Shape& s, const Tone& tone) {
  const int fromX = clampInt(int(std::floor(x0)) - 1, 0, w_),
            toX = clampInt(int(std::ceil(x1)) + 1, 0, w_);
  const int fromY = clampInt(int(std::floor(y0)) - 1, top_, top_ + rows_),
            toY = clampInt(int(std::ceil(y1)) + 1, top_, top_ + rows_);
  enum : uint8_t { kSkip, kWhole, kEdge };
  constexpr int kChunk = 64;  // blocks classified at a time
  const int step = blocks ? kBlock : 1 << 20;
  for (int by = fromY; by < toY; by += step) {
    const int ey = toY - by < step ? toY : by + step;
    for (int cx = fromX; cx < toX; cx += kChunk * kBlock) {
      const int cend = blocks && toX - cx > kChunk * kBlock ? cx + kChunk * kBlock : toX;
      uint8_t kind[kChunk];
      int count = 0;
      for (int bx = cx; bx < cend; bx += step) {
        const int ex = cend - bx < step ? cend : bx + step;
        uint8_t k = kEdge;
        if (blocks) {
          // Pixel centres lie within `reach` of the block's centre; the slack covers rounding.
          const float hx = float(ex - bx - 1) * 0.5f, hy = float(ey - by - 1) * 0.5f;
          const float reach = s.slope * std::sqrt(hx * hx + hy * hy) + kSlack;
          const float d = s.distance(float(bx + ex) * 0.5f, float(by + ey) * 0.5f);
          if (d - reach >= 0.5f)
            k = kSkip;  // cover 0.5 - d <= 0 at every pixel
          else if (d + reach <= -0.5f)
            k = kWhole;  // cover >= 1 at every pixel
        }
        kind[count++] = k;
      }
      for (int y = by; y < ey; ++y) {
        const Color c = tone.at(y);
        float* row = &px_[size_t(y - top_) * size_t(w_) * 4];
        for (int i = 0; i < count;) {
          const int bx = cx + i * step;
          if (kind[i] == kSkip) {
            ++i;
            continue;
          }
          if (kind[i] == kWhole) {
            int j = i + 1;
            while (j < count && kind[j] == kWhole) ++j;
            const int ex = cend - cx < j * step ? cend : cx + j * step;
            mixRun(row + size_t(bx) * 4, ex - bx, c);
            i = j;
            continue;
          }
          const int ex = cend - bx < step ? cend : bx + step;
          for (int x = bx; x < ex; ++x)
            blend(x, y, c, 0.5f - s.distance(float(x) + 0.5f, float(y) + 0.5f));
          ++i;
        }
      }
    }
  }
}

void Painter::fill(const Color& c, float slope, Field field, float k) {
  Shape s{Shape::Free, 0.f, 0.f, 0.f, 0.f, 0.f, slope, field, k};
  shade(0.f, 0.f, float(w_), float(h_), s, Tone{c, c});
}

void Painter::roundRect(float x0, float y0, float x1, float y1, float r, const Color& c) {
  shade(x0, y0, x1, y1, Shape{Shape::RoundBox, x0, y0, x1, y1, r}, Tone{c, c});
}

void Painter::gradientRect(float x0, float y0, float x1, float y1, float r, const Color& top,
                           const Color& bottom) {
  shade(x0, y0, x1, y1, Shape{Shape::RoundBox, x0, y0, x1, y1, r},
        Tone{top, bottom, y0, maxOf(1.f, y1 - y0), true});
}

void Painter::circle(float cx, float cy, float r, const Color& c) {
  shade(cx - r, cy - r, cx + r, cy + r, Shape{Shape::Circle, cx, cy, r, 0.f, 0.f}, Tone{c, c});
}

void Painter::ring(float cx, float cy, float r, float thick, const Color& c) {
  const float out = r + thick * 0.5f;
  shade(cx - out, cy - out, cx + out, cy + out, Shape{Shape::Ring, cx, cy, r, thick, 0.f},
        Tone{c, c});
}

void Painter::line(float ax, float ay, float bx, float by, float thick, const Color& c) {
  const float half = thick * 0.5f;
  shade(minOf(ax, bx) - half, minOf(ay, by) - half, maxOf(ax, bx) + half, maxOf(ay, by) + half,
        Shape{Shape::Line, ax, ay, bx, by, thick}, Tone{c, c});
}

void Painter::text(const std::string& s, float cx, float cy, float height, const Color& c) {
  const auto& font = eng::render::builtinFont();
  const float k = height / font.pixelHeight;
  const auto m = eng::render::measureText(font, s, height);
  float pen = cx - m.width * 0.5f;
  const float baseline = cy + (font.ascent + font.descent) * 0.5f * k;
  const float edge = font.distanceScale / k;  // distance steps per target pixel
  for (size_t i = 0; i < s.size();) {
    const uint32_t cp = eng::render::nextCodepoint(s, i);
    const eng::render::GlyphInfo* g = eng::render::findGlyph(font, cp);
    if (!g) continue;
    const float gx = pen + g->xoff * k, gy = baseline + g->yoff * k;
    const int x0 = int(std::floor(gx)), y0 = int(std::floor(gy));
    const int x1 = int(std::ceil(gx + float(g->w) * k)), y1 = int(std::ceil(gy + float(g->h) * k));
    for (int y = y0 > top_ ? y0 : top_; y < y1 && y < top_ + rows_; ++y)
      for (int x = x0; x < x1; ++x) {
        const float sx = (float(x) + 0.5f - gx) / k - 0.5f, sy = (float(y) + 0.5f - gy) / k - 0.5f;
        const float v = sample(font, *g, sx, sy);
        blend(x, y, c, (v - 128.f) / maxOf(edge, 1e-3f) + 0.5f);
      }
    pen += g->advance * k;
  }
}

// Each channel rounded to the nearest byte by adding a half and truncating (the value is never
// negative): as lround, without its library call. A pixel equal to the one before it takes its
// bytes.
void Painter::bandBytes(uint8_t* out) const {
  const size_t n = size_t(w_) * size_t(rows_) * 4;
  uint8_t* o = out + size_t(top_) * size_t(w_) * 4;
  const float* p = px_.get();
  uint8_t bytes[4] = {};
  for (size_t i = 0; i < n; i += 4, o += 4) {
    if (i == 0 || !same(p + i, p + i - 4))
      for (int k = 0; k < 4; ++k) bytes[k] = uint8_t(clampOf(p[i + k], 0.f, 1.f) * 255.f + 0.5f);
    std::memcpy(o, bytes, sizeof bytes);
  }
}

// (The vectors' zero fill is inlined here, so it is a loop of this file too.)
std::vector<uint8_t> Painter::rgba() const {
  std::vector<uint8_t> out(size_t(w_) * size_t(h_) * 4);
  bandBytes(out.data());
  return out;
}

}  // namespace content
