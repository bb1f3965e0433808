// The reference screenshots: every moment of tests/visual/scenes.h at 9:16, 9:19.5 and 9:21 on a
// phone 360 px wide, compared with the pictures kept in tests/visual/reference/ within a small
// tolerance, so that an unintended change to what the player sees fails here. A change meant to
// alter them is taken on purpose: scripts/update-reference-images.sh writes them again (then look
// at every picture). The same frames check that every interface text stands out from what lies
// behind it: at least 4.5:1, or 3:1 for large text, text colour against the mean of its backdrop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/render/gl_fixture.h"
#include "tests/visual/scenes.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace {

namespace fs = std::filesystem;

// A channel further off than this counts as a changed pixel; a picture may have a few (the
// rasteriser's rounding along edges), not more.
constexpr int kFar = 48;
constexpr double kMostFarShare = 0.002;
constexpr double kMostMeanDifference = 0.6;  // of 255, over every channel

// Large text, for the 3:1 contrast: lines of at least 24 CSS px on a phone 360 CSS px wide.
constexpr float kLargeLine = 24.f / 360.f;

std::string fileOf(const visual::Picture& p) {
  return p.name + "-" + std::to_string(p.width) + "x" + std::to_string(p.height) + ".png";
}

bool writePng(const fs::path& path, const visual::Picture& p, const std::vector<uint8_t>& px) {
  fs::create_directories(path.parent_path());
  // Our rows run bottom up, PNG rows top down.
  stbi_flip_vertically_on_write(1);
  const bool ok = stbi_write_png(path.c_str(), p.width, p.height, 4, px.data(), p.width * 4) != 0;
  stbi_flip_vertically_on_write(0);
  return ok;
}

double linear(double c) {
  c /= 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(double r, double g, double b) {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

class ReferenceScreens : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ReferenceScreens, MatchTheKeptPicturesAndEveryTextReads) {
  vqtest::GlContext* gl = vqtest::GlContext::get();
  if (!gl) GTEST_SKIP() << "no headless GL context (EGL surfaceless) on this machine";
  const auto [width, height] = GetParam();
  std::vector<std::string> problems;
  const auto pictures = visual::playReferenceScenes(*gl->renderer, width, height, problems);
  for (const auto& p : problems) ADD_FAILURE() << p;

  const bool update = std::getenv("VELQUIN_UPDATE_REFERENCES") != nullptr;
  const fs::path refDir = VELQUIN_REFERENCE_DIR, outDir = VELQUIN_VISUAL_OUT;
  for (const visual::Picture& p : pictures) {
    const fs::path ref = refDir / fileOf(p);
    if (update) {
      EXPECT_TRUE(writePng(ref, p, p.pixels)) << ref;
    } else {
      int w = 0, h = 0, n = 0;
      unsigned char* kept = stbi_load(ref.c_str(), &w, &h, &n, 4);
      if (!kept) {
        ADD_FAILURE() << "no reference picture " << ref
                      << " (scripts/update-reference-images.sh makes it)";
      } else if (w != p.width || h != p.height) {
        ADD_FAILURE() << ref << " is " << w << "x" << h;
      } else {
        size_t far = 0;
        double sum = 0;
        std::vector<uint8_t> diff(p.pixels.size(), 255);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const uint8_t* a = &p.pixels[(size_t(y) * w + x) * 4];
            const uint8_t* b = &kept[(size_t(h - 1 - y) * w + x) * 4];
            int most = 0;
            for (int k = 0; k < 3; ++k) {
              const int d = std::abs(int(a[k]) - int(b[k]));
              sum += d;
              most = std::max(most, d);
            }
            if (most > kFar) ++far;
            for (int k = 0; k < 3; ++k)
              diff[(size_t(y) * w + x) * 4 + k] = uint8_t(std::min(255, most * 4));
          }
        stbi_image_free(kept);
        const double share = double(far) / double(w * h);
        const double mean = sum / double(w * h * 3);
        if (share > kMostFarShare || mean > kMostMeanDifference) {
          writePng(outDir / fileOf(p), p, p.pixels);
          writePng(outDir / ("diff-" + fileOf(p)), p, diff);
          ADD_FAILURE() << fileOf(p) << " differs from its reference: " << 100.0 * share
                        << " % of the pixels changed, mean difference " << mean
                        << "; this frame and the difference are in " << outDir
                        << " (if the change is meant, run scripts/update-reference-images.sh)";
        }
      }
    }

    // Contrast of each text: its colour against the mean of what lies behind its glyphs.
    for (const visual::TextOnScreen& t : p.texts) {
      if (t.color.a < 0.5f) continue;  // fading out
      const int x0 = std::max(0, int(t.min.x)), x1 = std::min(p.width, int(t.max.x));
      const int y0 = std::max(0, int(t.min.y)), y1 = std::min(p.height, int(t.max.y));
      if (x1 - x0 < 2 || y1 - y0 < 2) continue;
      double r = 0, g = 0, b = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const uint8_t* q = &p.backdrop[(size_t(y) * p.width + x) * 4];
          r += q[0];
          g += q[1];
          b += q[2];
        }
      const double n = double((x1 - x0) * (y1 - y0));
      const double back = luminance(r / n, g / n, b / n);
      // What the glyphs show: their colour over the backdrop by their alpha.
      const double a = t.color.a;
      const double fr = a * t.color.r * 255 + (1 - a) * r / n;
      const double fg = a * t.color.g * 255 + (1 - a) * g / n;
      const double fb = a * t.color.b * 255 + (1 - a) * b / n;
      const double face = luminance(fr, fg, fb);
      const double ratio = (std::max(face, back) + 0.05) / (std::min(face, back) + 0.05);
      const bool large = t.lineHeight >= kLargeLine * float(p.width);
      EXPECT_GE(ratio, large ? 3.0 : 4.5)
          << "\"" << t.text << "\" on " << fileOf(p) << " (" << (large ? "large" : "small")
          << " text, " << t.lineHeight << " px lines) over a backdrop of (" << int(r / n) << ", "
          << int(g / n) << ", " << int(b / n) << ")";
    }
  }
  EXPECT_EQ(pictures.size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ReferenceScreens,
                         ::testing::Values(std::pair{360, 640}, std::pair{360, 780},
                                           std::pair{360, 840}),
                         [](const auto& info) {
                           return "At" + std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
