// The desktop window keeps a centred portrait play area: `velquin --window` under a virtual X
// server at three window shapes, its last frame saved as the whole window. The game's picture
// fills exactly the play area (the title panel inside it) and the bars around it are black.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

int runQuiet(const std::string& cmd) {
  const int status = std::system((cmd + " > /dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowPlayArea, ThePictureKeepsAPortraitAreaWithBlackBarsAtAnyWindowShape) {
  if (runQuiet("command -v xvfb-run") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const fs::path dir = fs::temp_directory_path() / ("velquin-area-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const struct {
    int w, h;
    int ax, ay, aw, ah;  // the play area, pixels from the top-left
  } cases[] = {
      {540, 960, 0, 0, 540, 960}, {960, 540, 328, 0, 304, 540}, {360, 960, 0, 60, 360, 840}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    const fs::path png =
        dir / ("window-" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
    const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1280x1024x24' " +
                            std::string(VELQUIN_BINARY) + " --window --size " +
                            std::to_string(c.w) + "x" + std::to_string(c.h) +
                            " --frames 30 --screenshot " + png.string() + " --prefs " +
                            (dir / "prefs.json").string();
    ASSERT_EQ(runQuiet(cmd), 0) << cmd;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    auto lit = [&](int x, int y) {
      const unsigned char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
      return p[0] + p[1] + p[2] > 24;
    };
    int outside = 0, barPixels = 0, inside = 0, insidePixels = 0;
    for (int y = 0; y < h; y += 2)
      for (int x = 0; x < w; x += 2) {
        const bool in = x >= c.ax && x < c.ax + c.aw && y >= c.ay && y < c.ay + c.ah;
        (in ? insidePixels : barPixels) += 1;
        if (in && lit(x, y)) ++inside;
        if (!in && lit(x, y)) ++outside;
      }
    EXPECT_EQ(outside, 0) << "of " << barPixels << " bar pixels";
    EXPECT_GT(inside, insidePixels * 9 / 10) << "the game fills its area";
    // The picture reaches the area's edges: its top and bottom rows and its side columns are lit.
    EXPECT_TRUE(lit(c.ax + c.aw / 2, c.ay + 2) && lit(c.ax + c.aw / 2, c.ay + c.ah - 3));
    EXPECT_TRUE(lit(c.ax + 2, c.ay + c.ah / 2) && lit(c.ax + c.aw - 3, c.ay + c.ah / 2));
    stbi_image_free(px);
  }
  fs::remove_all(dir);
}

}  // namespace
