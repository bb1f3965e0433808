// The same demo frame from other contexts must give the same pixels as headless ES (everything is
// drawn into our own framebuffer): a GLFW window under a virtual X server, and a desktop GL 3.3
// core context (the "#version 330 core" shaders). The outer tests run this program again (under
// `xvfb-run -a` for the window) with only the child case selected; child cases skip themselves in
// ordinary runs.
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "backends/backend.h"
#include "engine/render/demo_scene.h"
#include "engine/render/screen_capture.h"
#include "gl_fixture.h"

namespace vqtest {
namespace {

const char* kChildEnv = "VELQUIN_WINDOW_CHILD_PNG";
const char* kCoreChildEnv = "VELQUIN_CORE_CHILD_PNG";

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
  // The window shows the frame: its back buffer holds what our framebuffer holds.
  std::vector<uint8_t> frame, screen;
  renderer.readPixels(frame);
  renderer.readScreen(screen, kWidth, kHeight);
  ASSERT_EQ(frame.size(), screen.size());
  int differing = 0;
  for (size_t i = 0; i < frame.size(); i += 4)
    for (size_t k = 0; k < 3; ++k)
      if (std::abs(int(frame[i + k]) - int(screen[i + k])) > 2) {
        ++differing;
        break;
      }
  EXPECT_LE(differing, kWidth * kHeight / 1000) << "the window's picture differs from the frame";
  backend->present();
  EXPECT_FALSE(backend->shouldClose());
  EXPECT_EQ(world.service<eng::ScreenCapture>().written(), 1);
  std::printf("window context: %s\n", backend->isES() ? "OpenGL ES" : "OpenGL core");
}

TEST(CoreProfileChild, DrawsTheDemoFrameOnADesktopCoreContext) {
  const char* out = std::getenv(kCoreChildEnv);
  if (!out) GTEST_SKIP() << "runs inside CoreProfile only";
  auto backend = eng::backend::makeHeadlessBackend();
  eng::backend::BackendConfig cfg;
  cfg.width = kWidth;
  cfg.height = kHeight;
  cfg.desktopGl = true;
  ASSERT_TRUE(backend->open(cfg));
  ASSERT_FALSE(backend->isES());
  eng::render::Renderer renderer;
  ASSERT_TRUE(renderer.init(false)) << "shaders do not build as #version 330 core";
  eng::screen::setSize(kWidth, kHeight);
  eng::World world;
  eng::buildDemoScene(world);
  world.step(1.f / 60.f);
  world.service<eng::ScreenCapture>().capture(out);
  renderer.render(world, kWidth, kHeight);
  EXPECT_EQ(world.service<eng::ScreenCapture>().written(), 1);
}

// Pixels differing by more than 2 in any channel between a PNG (rows top down) and our frame.
int differingPixels(const std::string& png, const std::vector<uint8_t>& frame) {
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load(png.c_str(), &w, &h, &n, 4);
  if (!img) return -1;
  if (w != kWidth || h != kHeight) {
    stbi_image_free(img);
    return -2;
  }
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* a = &img[(size_t(h - 1 - y) * w + x) * 4];
      const uint8_t* b = &frame[(size_t(y) * w + x) * 4];
      for (int k = 0; k < 3; ++k)
        if (std::abs(int(a[k]) - int(b[k])) > 2) {
          ++differing;
          break;
        }
    }
  stbi_image_free(img);
  return differing;
}

// Runs this test program again with only `filter`, `env` pointing at the PNG it must write.
int runChild(const std::string& prefix, const char* env, const std::string& png,
             const std::string& filter) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string cmd = std::string(env) + "='" + png + "' " + prefix + "'" + exe +
                          "' --gtest_filter=" + filter + " > /dev/null 2>&1";
  return std::system(cmd.c_str());
}

class CoreProfile : public RenderTest {};

TEST_F(CoreProfile, DesktopCoreContextGivesTheSameFrameAsES) {
  const std::string png = (std::filesystem::temp_directory_path() /
                           ("velquin_core_" + std::to_string(::getpid()) + ".png"))
                              .string();
  std::filesystem::remove(png);
  ASSERT_EQ(runChild("", kCoreChildEnv, png, "CoreProfileChild.*"), 0);
  eng::buildDemoScene(world);
  renderFrame();
  const int differing = differingPixels(png, pixels_);
  std::filesystem::remove(png);
  ASSERT_GE(differing, 0) << "core-profile frame missing or of the wrong size";
  EXPECT_LE(differing, kWidth * kHeight / 1000);
}

class WindowSmoke : public RenderTest {};

TEST_F(WindowSmoke, WindowAndHeadlessFramesMatch) {
  if (!haveXvfbRun()) GTEST_SKIP() << "xvfb-run not installed (package xvfb)";
  const std::string png = childPng().string();
  std::filesystem::remove(png);
  ASSERT_EQ(runChild("xvfb-run -a -s '-screen 0 1280x1024x24' ", kChildEnv, png, "WindowChild.*"),
            0);
  eng::buildDemoScene(world);
  renderFrame();
  const int differing = differingPixels(png, pixels_);
  std::filesystem::remove(png);
  ASSERT_GE(differing, 0) << "window frame missing or of the wrong size";
  EXPECT_LE(differing, kWidth * kHeight / 1000) << "pixels differ between window and headless";
}

}  // namespace
}  // namespace vqtest
