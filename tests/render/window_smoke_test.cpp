// The desktop window under a virtual X server: the same demo frame drawn in a GLFW window and
// headless must give the same pixels (both render into our own framebuffer). The outer test runs
// this program again under `xvfb-run -a` with only the window case selected; the window case skips
// itself in ordinary runs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "backends/backend.h"
#include "engine/render/demo_scene.h"
#include "engine/render/screen_capture.h"
#include "gl_fixture.h"

#include <stb/stb_image.h>

namespace vqtest {
namespace {

const char* kChildEnv = "VELQUIN_WINDOW_CHILD_PNG";

std::filesystem::path childPng() {
  return std::filesystem::temp_directory_path() /
         ("velquin_window_" + std::to_string(::getpid()) + ".png");
}

bool haveXvfbRun() { return std::system("command -v xvfb-run > /dev/null 2>&1") == 0; }

TEST(WindowChild, DrawsTheDemoFrameInAWindowAndPresentsIt) {
  const char* out = std::getenv(kChildEnv);
  if (!out) GTEST_SKIP() << "runs inside WindowSmoke under xvfb-run only";
  auto backend = eng::backend::makeDesktopBackend();
  eng::backend::BackendConfig cfg;
  cfg.width = kWidth;
  cfg.height = kHeight;
  cfg.vsync = false;
  ASSERT_TRUE(backend->open(cfg));
  ASSERT_EQ(backend->width(), kWidth);
  ASSERT_EQ(backend->height(), kHeight);
  eng::render::Renderer renderer;
  ASSERT_TRUE(renderer.init(backend->isES()));
  eng::screen::setSize(kWidth, kHeight);
  eng::World world;
  eng::buildDemoScene(world);
  world.step(1.f / 60.f);
  world.service<eng::ScreenCapture>().capture(out);
  renderer.render(world, kWidth, kHeight);
  renderer.presentToScreen(kWidth, kHeight);
  backend->present();
  EXPECT_FALSE(backend->shouldClose());
  EXPECT_EQ(world.service<eng::ScreenCapture>().written(), 1);
  std::printf("window context: %s\n", backend->isES() ? "OpenGL ES" : "OpenGL core");
}

class WindowSmoke : public RenderTest {};

TEST_F(WindowSmoke, WindowAndHeadlessFramesMatch) {
  if (!haveXvfbRun()) GTEST_SKIP() << "xvfb-run not installed (package xvfb)";
  const std::string png = childPng().string();
  std::filesystem::remove(png);
  // The child's own path: /proc/<pid>/exe resolves to this test program.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string run = std::string(kChildEnv) + "='" + png +
                          "' xvfb-run -a -s '-screen 0 1280x1024x24' '" + exe +
                          "' --gtest_filter=WindowChild.* > /dev/null 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << run;

  eng::buildDemoScene(world);
  renderFrame();
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load(png.c_str(), &w, &h, &n, 4);
  ASSERT_NE(img, nullptr) << "window frame " << png << " missing";
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* a = &img[(size_t(h - 1 - y) * w + x) * 4];
      const uint8_t* b = &pixels_[(size_t(y) * w + x) * 4];
      for (int k = 0; k < 3; ++k)
        if (std::abs(int(a[k]) - int(b[k])) > 2) {
          ++differing;
          break;
        }
    }
  stbi_image_free(img);
  std::filesystem::remove(png);
  EXPECT_LE(differing, w * h / 1000) << "pixels differing between the window and headless frames";
}

}  // namespace
}  // namespace vqtest
