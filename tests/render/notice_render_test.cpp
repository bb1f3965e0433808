// The pause notice drawn over the frame: the picture dimmed, the text white on a dark band in the
// middle, readable (contrast of 4.5:1 or more) over the brightest picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/demo_scene.h"
#include "gl_fixture.h"

namespace vqtest {
namespace {

double luminance(const Rgba& p) {
  const auto lin = [](int v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(p.r) + 0.7152 * lin(p.g) + 0.0722 * lin(p.b);
}

class NoticeRender : public RenderTest {};

TEST_F(NoticeRender, DimsThePictureAndShowsItsTextReadablyInTheMiddle) {
  // The worst backdrop: a white frame.
  eng::Object* cam = world.create("Camera");
  cam->setTag("MainCamera");
  cam->add<eng::Camera>()->background = eng::Color{1, 1, 1, 1};
  renderFrame();
  ASSERT_TRUE(near(at(10, 10), 1, 1, 1));
  renderer().setNotice("Paused, tap to go on");
  renderFrame();
  renderer().setNotice(nullptr);
  EXPECT_LT(luminance(at(10, 10)), 0.15);  // dimmed everywhere
  // In the middle band: the darkest pixel is the backdrop, the brightest the text.
  double dark = 1, bright = 0;
  int textPixels = 0;
  for (int y = kHeight / 2 - 30; y < kHeight / 2 + 30; ++y)
    for (int x = kWidth / 8; x < kWidth * 7 / 8; ++x) {
      const double l = luminance(at(x, y));
      dark = std::min(dark, l);
      bright = std::max(bright, l);
      if (l > 0.8) ++textPixels;
    }
  EXPECT_GE((bright + 0.05) / (dark + 0.05), 4.5);
  EXPECT_GT(textPixels, 200) << "the text is large";
  renderFrame();
  EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), 1, 1, 1));  // gone once cleared
}

}  // namespace
}  // namespace vqtest
