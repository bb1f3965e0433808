/*
 * Describes each picture as a closure of painter calls in pixel coordinates, where a smaller y is
 * higher and a later shape covers an earlier one. The small builders hand their closures to
 * painted(), which wraps them for the engine, and sprites() gathers the resulting references in
 * one static table that every caller shares. As a closure can run long after its builder has
 * returned, it holds copies of its colours, sizes and words.
 */
#include "content/sprites.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "content/painter.h"

namespace content {
namespace {

using eng::Color;

// Scales the colour but not the alpha, so a shaded tone stays as opaque as it was. A factor above
// 1 brightens: button() uses 1.15, which takes a red of 0.8 to 0.92. The result is not clamped, so
// keep the products at 1 or below.
Color shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// A sprite painted when it is first drawn: headless play, which draws nothing, skips the painting.
eng::SpriteRef painted(const std::string& name, int w, int h, std::function<void(Painter&)> draw) {
  // The closure owns the size and the drawing function, because the parameters are gone by the
  // time it runs.
  return eng::Sprite::painted(
      name, w, h, [w, h, draw = std::move(draw)] { return Painter::paint(w, h, draw); });
}

eng::SpriteRef bar(const char* name, const Color& top, const Color& bottom) {
  // Copying by [=] also copies the colours behind the reference parameters. The callers pass
  // temporaries, so capturing by reference would leave the closure with dead colours.
  return painted(name, 256, 32, [=](Painter& p) {
    p.gradientRect(0, 0, 256, 32, 14, top, bottom);
    p.roundRect(6, 4, 250, 11, 4, Color{1, 1, 1, 0.35f});
  });
}

eng::SpriteRef tip(const std::string& name, const std::string& word, const Color& tone, int marks) {
  return painted(name, 420, 150, [=](Painter& p) {
    // The shadow comes first and ends 8 pixels below the face (146 against 138), so only its lower
    // edge shows.
    p.roundRect(4, 8, 416, 146, 40, Color{0, 0, 0, 0.35f});
    p.gradientRect(0, 0, 416, 138, 40, tone, shade(tone, 0.7f));
    p.roundRect(10, 6, 406, 22, 11, Color{1, 1, 1, 0.22f});  // a sheen above the word
    p.text(word, 208, 58, 62, Color{1, 1, 1, 1});
    // Centres the row of marks on x 208, the middle of the 416 wide face. One mark stands at 208,
    // two at 185 and 231, three at 162, 208 and 254.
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
    // Painting the face colour over the white body leaves a frame 5 pixels wide at the sides, 7 at
    // the top and 12 at the bottom.
    p.roundRect(51, 37, 77, 82, 3, face);
    if (on) {
      for (float s : {-1.f, 1.f}) {
        // The sign mirrors one zigzag to both sides: it runs from x 36 out to 30 on the left and
        // from 92 out to 98 on the right.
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
    // The cone: a trapezoid from the box (x 46) out to x 70, 24 to 100 high; its slanted sides
    // change the distance by up to 1.48 per pixel, the waves' cut by 1.25.
    p.fill(white, 1.5f, [](float x, float y, float) {
      const float t = clampOf((x - 46.f) / 24.f, 0.f, 1.f);
      const float half = 12.f + 26.f * t;
      const float dx = maxOf(46.f - x, x - 70.f);
      // The larger of two signed distances is negative only inside both shapes, which cuts the
      // cone to its width and its height at once. At (58, 62) they are -12 and -25, so -12:
      // inside.
      return maxOf(dx, std::abs(y - 62.f) - half);
    });
    if (on) {
      for (float r : {14.f, 26.f}) {
        // The radius goes in as the last argument of fill and comes back as the lambda's third
        // parameter, so the lambda needs no capture.
        p.fill(
            white, 1.5f,
            [](float x, float y, float radius) {
              const float d = std::abs(std::hypot(x - 70.f, y - 62.f) - radius) - 2.8f;
              // Keeps the part of the ring that opens to the right of (70, 62). For radius 14, the
              // point (84, 62) gives -2.8 and is painted; (70, 76) gives 10.5 and is not.
              return maxOf(d, 0.75f * std::abs(y - 62.f) - (x - 70.f));
            },
            r);
      }
    } else {
      p.line(30, 30, 98, 98, 9, Color{0.95f, 0.25f, 0.25f, 1});
    }
  });
}

eng::SpriteRef coin() {
  return painted("Coin", 96, 96, [=](Painter& p) {
    // The darker disc lies 4 pixels lower than the face and shows below it as the coin's edge.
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

// The static is filled by the first call and its reference stays valid until the program ends.
// Building it in a lambda lets the table be const.
const Sprites& sprites() {
  static const Sprites s = [] {
    Sprites out;
    out.barBack = rounded("BarBack", 256, 40, 18, Color{0.05f, 0.07f, 0.12f, 0.75f});
    out.futureBar = bar("FutureBar", Color{0.45f, 0.9f, 1.f, 1}, Color{0.1f, 0.5f, 0.95f, 1});
    out.ancientBar = bar("AncientBar", Color{1.f, 0.8f, 0.4f, 1}, Color{0.9f, 0.45f, 0.1f, 1});
    // Deep enough that the tips' white word reads at 4.5:1 or better.
    const Color future{0.08f, 0.36f, 0.75f, 1}, ancient{0.72f, 0.33f, 0.05f, 1};
    // The index runs from 0 and the marks from 1, so entry 0 carries one chevron. The index also
    // goes into the name, which keeps the sprite names distinct.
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
    // Both ends have the same colour and differ only in alpha, so the shade fades out without
    // changing its hue.
    out.titleShade = eng::Sprite::gradient("TitleShade", 8, 64, Color{0.02f, 0.03f, 0.1f, 0.55f},
                                           Color{0.02f, 0.03f, 0.1f, 0.f});
    out.walletBack = rounded("WalletBack", 300, 100, 48, Color{0.05f, 0.07f, 0.14f, 0.88f});
    return out;
  }();
  return s;
}

}  // namespace content
