// The painter's blocks (whole blocks inside or outside a shape skip the distance per pixel) and its
// bands of rows must give exactly the pixels of asking every pixel of the whole picture: shapes
// with edges at odd offsets, partly off the picture, smaller than a block, translucent over
// translucent, with a steep distance, text across a band's edge.
#include "content/painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using content::Painter;
using eng::Color;

struct Picture {
  const char* name;
  int w, h;
  std::function<void(Painter&)> draw;
};

const Color kRed{0.9f, 0.2f, 0.1f, 1.f}, kGlass{0.3f, 0.6f, 0.9f, 0.45f},
    kShadow{0.f, 0.f, 0.f, 0.35f}, kClear{1.f, 1.f, 1.f, 0.f};

const std::vector<Picture>& pictures() {
  static const std::vector<Picture> all = {
      {"round rect at odd offsets", 97, 61,
       [](Painter& p) { p.roundRect(3.3f, 5.7f, 90.1f, 57.9f, 13.4f, kRed); }},
      {"radius past half the height", 70, 20,
       [](Painter& p) { p.roundRect(6.f, 4.f, 64.f, 11.f, 4.f, kGlass); }},
      {"shapes over the picture's edges", 50, 45,
       [](Painter& p) {
         p.roundRect(-20.5f, -9.25f, 30.75f, 60.f, 9.f, kShadow);
         p.circle(47.6f, 3.1f, 21.3f, kGlass);
         p.line(-10.f, 50.f, 60.f, -5.f, 7.5f, kRed);
       }},
      {"smaller than a block", 16, 16,
       [](Painter& p) {
         p.circle(7.5f, 8.25f, 4.6f, kRed);
         p.roundRect(9.1f, 9.1f, 14.9f, 13.3f, 1.f, kGlass);
         p.line(2.f, 12.f, 2.5f, 15.f, 1.f, kShadow);
       }},
      {"translucent layers and a clear colour", 130, 90,
       [](Painter& p) {
         p.roundRect(4.f, 8.f, 126.f, 86.f, 30.f, kShadow);
         p.gradientRect(0.5f, 0.f, 121.5f, 80.3f, 30.f, kGlass, Color{0.1f, 0.9f, 0.2f, 0.9f});
         p.ring(61.7f, 39.2f, 27.f, 6.3f, kGlass);
         p.circle(61.7f, 39.2f, 33.f, kClear);
         p.roundRect(10.f, 6.f, 110.f, 22.f, 11.f, Color{1.f, 1.f, 1.f, 0.22f});
       }},
      {"gradient to opaque", 83, 77,
       [](Painter& p) { p.gradientRect(1.25f, 2.5f, 80.f, 75.5f, 20.f, kRed, kGlass); }},
      {"a steep distance over the whole picture", 64, 64,
       [](Painter& p) {
         p.circle(32.f, 32.f, 30.f, kShadow);
         // Changes by up to 1.48 per pixel moved (a trapezoid's slanted sides).
         p.fill(kGlass, 1.5f, [](float x, float y, float) {
           const float t = content::clampOf((x - 23.f) / 12.f, 0.f, 1.f);
           return content::maxOf(content::maxOf(23.f - x, x - 35.f),
                                 std::abs(y - 31.f) - (6.f + 13.f * t));
         });
       }},
      {"text over a band's edge", 150, 70,
       [](Painter& p) {
         p.roundRect(2.f, 2.f, 148.f, 68.f, 20.f, kGlass);
         p.text("WAY", 75.f, 33.f, 44.f, Color{1.f, 1.f, 1.f, 1.f});
       }},
  };
  return all;
}

TEST(Painter, BlocksAndBandsGiveThePixelsOfAskingEveryPixel) {
  for (const Picture& pic : pictures()) {
    SCOPED_TRACE(pic.name);
    Painter blocks(pic.w, pic.h), each(pic.w, pic.h);
    each.blocks = false;
    pic.draw(blocks);
    pic.draw(each);
    const size_t n = size_t(pic.w) * size_t(pic.h) * 4;
    size_t painted = 0;
    for (size_t i = 0; i < n; ++i) painted += each.pixels()[i] != 0.f;
    EXPECT_GT(painted, n / 10) << "the picture paints little: it shows no fault";
    // Bit for bit, so that a rounding difference shows too.
    for (size_t i = 0; i < n; i += 4) {
      if (std::memcmp(blocks.pixels() + i, each.pixels() + i, 4 * sizeof(float)) != 0) {
        const size_t px = i / 4;
        ADD_FAILURE() << "pixel (" << px % size_t(pic.w) << ", " << px / size_t(pic.w)
                      << ") differs: " << blocks.pixels()[i + 3] << " against "
                      << each.pixels()[i + 3];
        break;
      }
    }
    const std::vector<uint8_t> bytes = each.rgba();
    EXPECT_EQ(blocks.rgba(), bytes);
    EXPECT_EQ(Painter::paint(pic.w, pic.h, pic.draw), bytes);
  }
}

TEST(Painter, CoversInsideBlendsTheEdgeAndLeavesTheRest) {
  Painter p(40, 20);
  p.roundRect(4.5f, 4.f, 36.f, 16.f, 3.f, kRed);
  p.roundRect(4.5f, 4.f, 36.f, 16.f, 3.f, kGlass);
  const std::vector<uint8_t> px = p.rgba();
  auto at = [&](int x, int y, int c) { return int(px[size_t((y * 40 + x) * 4 + c)]); };
  // Inside: glass over opaque red.
  EXPECT_NEAR(at(20, 10, 0), (0.3f * 0.45f + 0.9f * 0.55f) * 255.f, 1.f);
  EXPECT_NEAR(at(20, 10, 2), (0.9f * 0.45f + 0.1f * 0.55f) * 255.f, 1.f);
  EXPECT_EQ(at(20, 10, 3), 255);
  // The edge runs through the middle of column 4: half covered, twice.
  EXPECT_NEAR(at(4, 10, 3), (1.f - 0.5f * (1.f - 0.5f * 0.45f)) * 255.f, 1.f);
  // The rounded corner, the column beside the edge and the rows below are left clear.
  EXPECT_EQ(at(4, 4, 3), 0);
  EXPECT_EQ(at(3, 10, 3), 0);
  EXPECT_EQ(at(20, 17, 3), 0);
}

}  // namespace
