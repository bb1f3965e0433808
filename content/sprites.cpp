#include "content/sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/font_atlas.h"

namespace content {
namespace {

using eng::Color;

// A small RGBA8 painter with anti-aliased shapes (coverage from the signed distance).
struct Painter {
  int w, h;
  std::vector<float> px;  // premultiplied-free RGBA floats, rows top to bottom

  Painter(int width, int height) : w(width), h(height), px(size_t(width * height * 4), 0.f) {}

  void blend(int x, int y, const Color& c, float cover) {
    if (x < 0 || y < 0 || x >= w || y >= h || cover <= 0.f) return;
    float* p = &px[size_t((y * w + x) * 4)];
    const float a = std::clamp(cover, 0.f, 1.f) * c.a;
    if (a >= 1.f) {  // opaque and fully covered: the colour itself (what the sum below gives)
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = 1.f;
      return;
    }
    const float outA = a + p[3] * (1.f - a);
    if (outA <= 0.f) return;
    for (int i = 0; i < 3; ++i) {
      const float src = (&c.r)[i];
      p[i] = (src * a + p[i] * p[3] * (1.f - a)) / outA;
    }
    p[3] = outA;
  }

  // Fills where `dist(x, y)` (pixels, negative inside) is below 0, with a one-pixel soft edge.
  // Only pixels within the shape's box (x0, y0)-(x1, y1) can be touched (the soft edge reaches
  // half a pixel out): the rest of the sprite is not visited, which keeps start-up short.
  template <class Dist>
  void fill(const Color& c, float x0, float y0, float x1, float y1, Dist&& dist) {
    const int fromX = std::max(0, int(std::floor(x0)) - 1),
              toX = std::min(w, int(std::ceil(x1)) + 1);
    const int fromY = std::max(0, int(std::floor(y0)) - 1),
              toY = std::min(h, int(std::ceil(y1)) + 1);
    for (int y = fromY; y < toY; ++y)
      for (int x = fromX; x < toX; ++x) {
        const float d = dist(float(x) + 0.5f, float(y) + 0.5f);
        blend(x, y, c, 0.5f - d);
      }
  }

  // The same over the whole sprite, for shapes without a box of their own.
  template <class Dist>
  void fill(const Color& c, Dist&& dist) {
    fill(c, 0.f, 0.f, float(w), float(h), std::forward<Dist>(dist));
  }

  void roundRect(float x0, float y0, float x1, float y1, float r, const Color& c) {
    fill(c, x0, y0, x1, y1, [=](float x, float y) {
      const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
      const float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
      const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
      const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
      return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
    });
  }

  void circle(float cx, float cy, float r, const Color& c) {
    fill(c, cx - r, cy - r, cx + r, cy + r,
         [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; });
  }

  void ring(float cx, float cy, float r, float thick, const Color& c) {
    const float out = r + thick * 0.5f;
    fill(c, cx - out, cy - out, cx + out, cy + out,
         [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - thick * 0.5f; });
  }

  // A thick line segment with round ends.
  void line(float ax, float ay, float bx, float by, float thick, const Color& c) {
    const float half = thick * 0.5f;
    fill(c, std::min(ax, bx) - half, std::min(ay, by) - half, std::max(ax, bx) + half,
         std::max(ay, by) + half, [=](float x, float y) {
           const float dx = bx - ax, dy = by - ay;
           const float t =
               std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
           return std::hypot(x - (ax + dx * t), y - (ay + dy * t)) - thick * 0.5f;
         });
  }

  // A vertical gradient inside a rounded rectangle.
  void gradientRect(float x0, float y0, float x1, float y1, float r, const Color& top,
                    const Color& bottom) {
    const int fromX = std::max(0, int(std::floor(x0)) - 1),
              toX = std::min(w, int(std::ceil(x1)) + 1);
    const int fromY = std::max(0, int(std::floor(y0)) - 1),
              toY = std::min(h, int(std::ceil(y1)) + 1);
    for (int y = fromY; y < toY; ++y) {
      const float t = std::clamp((float(y) - y0) / std::max(1.f, y1 - y0), 0.f, 1.f);
      const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                    top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
      for (int x = fromX; x < toX; ++x) {
        const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
        const float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
        const float qx = std::abs(float(x) + 0.5f - cx) - hx,
                    qy = std::abs(float(y) + 0.5f - cy) - hy;
        const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
        const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
        blend(x, y, c, 0.5f - d);
      }
    }
  }

  // Text centred on (cx, cy), `height` pixels per line, from the built-in distance-field font.
  void text(const std::string& s, float cx, float cy, float height, const Color& c) {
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
      const int x1 = int(std::ceil(gx + float(g->w) * k)),
                y1 = int(std::ceil(gy + float(g->h) * k));
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const float sx = (float(x) + 0.5f - gx) / k - 0.5f,
                      sy = (float(y) + 0.5f - gy) / k - 0.5f;
          const float v = sample(font, *g, sx, sy);
          blend(x, y, c, (v - 128.f) / std::max(edge, 1e-3f) + 0.5f);
        }
      pen += g->advance * k;
    }
  }

  static float sample(const eng::render::FontAtlasData& f, const eng::render::GlyphInfo& g,
                      float sx, float sy) {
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

  std::vector<uint8_t> rgba() const {
    std::vector<uint8_t> out(px.size());
    // Nearest byte by adding a half and truncating (the value is never negative): as lround, but
    // without its library call per channel, which showed at start-up in the browser.
    // The clamp written out: at -Oz in the browser std::clamp stayed a call per channel.
    for (size_t i = 0; i < px.size(); ++i) {
      const float v = px[i] < 0.f ? 0.f : px[i] > 1.f ? 1.f : px[i];
      out[i] = uint8_t(v * 255.f + 0.5f);
    }
    return out;
  }
};

Color shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// A sprite painted when it is first drawn: headless play, which draws nothing, skips the painting.
eng::SpriteRef painted(const std::string& name, int w, int h, std::function<void(Painter&)> draw) {
  return eng::Sprite::painted(name, w, h, [w, h, draw = std::move(draw)] {
    Painter p(w, h);
    draw(p);
    return p.rgba();
  });
}

eng::SpriteRef bar(const char* name, const Color& top, const Color& bottom) {
  return painted(name, 256, 32, [=](Painter& p) {
    p.gradientRect(0, 0, 256, 32, 14, top, bottom);
    p.roundRect(6, 4, 250, 11, 4, Color{1, 1, 1, 0.35f});
  });
}

eng::SpriteRef tip(const std::string& name, const std::string& word, const Color& tone, int marks) {
  return painted(name, 420, 150, [=](Painter& p) {
    p.roundRect(4, 8, 416, 146, 40, Color{0, 0, 0, 0.35f});
    p.gradientRect(0, 0, 416, 138, 40, tone, shade(tone, 0.7f));
    p.roundRect(10, 6, 406, 22, 11, Color{1, 1, 1, 0.22f});  // a sheen above the word
    p.text(word, 208, 58, 62, Color{1, 1, 1, 1});
    const float spacing = 46.f, start = 208.f - spacing * float(marks - 1) * 0.5f;
    for (int i = 0; i < marks; ++i) {
      const float cx = start + spacing * float(i);
      // A chevron pointing the way the era runs.
      p.line(cx - 14, 96, cx, 112, 9, Color{1, 1, 1, 1});
      p.line(cx, 112, cx + 14, 96, 9, Color{1, 1, 1, 1});
    }
  });
}

eng::SpriteRef vibrator(bool on) {
  return painted(on ? "VibratorOn" : "VibratorOff", 128, 128, [=](Painter& p) {
    const Color face = on ? Color{0.20f, 0.75f, 0.45f, 1} : Color{0.45f, 0.47f, 0.52f, 1};
    p.circle(64, 64, 62, Color{0, 0, 0, 0.3f});
    p.circle(64, 62, 58, face);
    p.roundRect(46, 30, 82, 94, 8, Color{1, 1, 1, 1});
    p.roundRect(51, 37, 77, 82, 3, face);
    if (on) {
      for (float s : {-1.f, 1.f}) {
        const float x = 64 + s * 28;
        p.line(x, 40, x + s * 6, 52, 5, Color{1, 1, 1, 1});
        p.line(x + s * 6, 52, x, 64, 5, Color{1, 1, 1, 1});
        p.line(x, 64, x + s * 6, 76, 5, Color{1, 1, 1, 1});
      }
    } else {
      p.line(30, 30, 98, 98, 9, Color{0.95f, 0.25f, 0.25f, 1});
    }
  });
}

// The sound switch, in the haptics switch's look: a speaker with waves, or crossed out.
eng::SpriteRef speaker(bool on) {
  return painted(on ? "SoundOn" : "SoundOff", 128, 128, [=](Painter& p) {
    const Color face = on ? Color{0.20f, 0.75f, 0.45f, 1} : Color{0.45f, 0.47f, 0.52f, 1};
    const Color white{1, 1, 1, 1};
    p.circle(64, 64, 62, Color{0, 0, 0, 0.3f});
    p.circle(64, 62, 58, face);
    p.roundRect(30, 50, 48, 74, 3, white);
    p.fill(white, [](float x, float y) {
      // The cone: a trapezoid from the box (x 46) out to x 70, 24 to 100 high.
      const float t = std::clamp((x - 46.f) / 24.f, 0.f, 1.f);
      const float half = 12.f + 26.f * t;
      const float dx = std::max(46.f - x, x - 70.f);
      return std::max(dx, std::abs(y - 62.f) - half);
    });
    if (on) {
      for (float r : {14.f, 26.f}) {
        p.fill(white, [r](float x, float y) {
          const float d = std::abs(std::hypot(x - 70.f, y - 62.f) - r) - 2.8f;
          return std::max(d, 0.75f * std::abs(y - 62.f) - (x - 70.f));
        });
      }
    } else {
      p.line(30, 30, 98, 98, 9, Color{0.95f, 0.25f, 0.25f, 1});
    }
  });
}

eng::SpriteRef coin() {
  return painted("Coin", 96, 96, [=](Painter& p) {
    p.circle(48, 50, 44, Color{0.6f, 0.38f, 0.05f, 1});
    p.circle(48, 46, 44, Color{1.0f, 0.78f, 0.15f, 1});
    p.ring(48, 46, 33, 5, Color{0.85f, 0.55f, 0.08f, 1});
    p.roundRect(42, 24, 54, 68, 5, Color{0.85f, 0.55f, 0.08f, 1});
    p.circle(36, 32, 7, Color{1, 1, 1, 0.6f});
  });
}

eng::SpriteRef button(const char* name, const Color& tone) {
  return painted(name, 512, 160, [=](Painter& p) {
    p.roundRect(4, 12, 508, 158, 60, Color{0, 0, 0, 0.35f});
    p.gradientRect(0, 0, 504, 148, 60, shade(tone, 1.15f), shade(tone, 0.8f));
    p.roundRect(24, 10, 480, 50, 20, Color{1, 1, 1, 0.22f});
  });
}

eng::SpriteRef tapRing() {
  return painted("TapRing", 160, 160, [=](Painter& p) {
    p.ring(80, 80, 64, 10, Color{1, 1, 1, 0.9f});
    p.ring(80, 80, 44, 6, Color{1, 1, 1, 0.6f});
    p.circle(80, 80, 20, Color{1, 1, 1, 0.95f});
  });
}

eng::SpriteRef rounded(const char* name, int w, int h, float r, const Color& c) {
  return painted(name, w, h, [=](Painter& p) { p.roundRect(0, 0, float(w), float(h), r, c); });
}

}  // namespace

const Sprites& sprites() {
  static const Sprites s = [] {
    Sprites out;
    out.barBack = rounded("BarBack", 256, 40, 18, Color{0.05f, 0.07f, 0.12f, 0.75f});
    out.futureBar = bar("FutureBar", Color{0.45f, 0.9f, 1.f, 1}, Color{0.1f, 0.5f, 0.95f, 1});
    out.ancientBar = bar("AncientBar", Color{1.f, 0.8f, 0.4f, 1}, Color{0.9f, 0.45f, 0.1f, 1});
    // Deep enough that the tips' white word reads at 4.5:1 or better.
    const Color future{0.08f, 0.36f, 0.75f, 1}, ancient{0.72f, 0.33f, 0.05f, 1};
    for (int i = 0; i < 3; ++i) {
      out.chooseFuture[size_t(i)] =
          tip("ChooseFuture" + std::to_string(i), "FUTURE", future, i + 1);
      out.chooseAncient[size_t(i)] =
          tip("ChooseAncient" + std::to_string(i), "ANCIENT", ancient, i + 1);
    }
    out.vibratorOn = vibrator(true);
    out.vibratorOff = vibrator(false);
    out.soundOn = speaker(true);
    out.soundOff = speaker(false);
    out.coin = coin();
    out.hpBack = rounded("HpBack", 256, 36, 14, Color{0.05f, 0.05f, 0.08f, 0.8f});
    out.hpPlayer = bar("HpPlayer", Color{0.5f, 1.f, 0.45f, 1}, Color{0.15f, 0.75f, 0.2f, 1});
    out.hpBoss = bar("HpBoss", Color{1.f, 0.45f, 0.4f, 1}, Color{0.85f, 0.1f, 0.1f, 1});
    out.tapRing = tapRing();
    out.claimButton = button("ClaimButton", Color{0.1f, 0.52f, 0.22f, 1});
    out.retryButton = button("RetryButton", Color{0.8f, 0.36f, 0.05f, 1});
    out.panelBack = rounded("PanelBack", 450, 280, 34, Color{0.06f, 0.08f, 0.16f, 0.82f});
    // Cards of the title and end panels: near opaque, so nothing of the world reads through.
    out.cardBack = rounded("CardBack", 450, 280, 34, Color{0.06f, 0.08f, 0.16f, 0.97f});
    out.titleShade = eng::Sprite::gradient("TitleShade", 8, 64, Color{0.02f, 0.03f, 0.1f, 0.55f},
                                           Color{0.02f, 0.03f, 0.1f, 0.f});
    out.walletBack = rounded("WalletBack", 300, 100, 48, Color{0.05f, 0.07f, 0.14f, 0.88f});
    return out;
  }();
  return s;
}

}  // namespace content
