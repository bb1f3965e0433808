// The game in a real window under a virtual X server: it keeps a centred portrait play area at
// three window shapes (the last frame saved as the whole window: the game's picture fills exactly
// the play area, the bars around it are black), and a run recorded in the window, which steps by
// the game clock at the display's rate, replays headless to the same log and saved values.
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

// Runs `cmd`; its stdout and stderr, or "" when it failed.
std::string output(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

// The game's own lines (colour-tagged state and level lines) and the summary's figures.
std::string gameLines(const std::string& out) {
  std::string lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    if (line.find("<color=") != std::string::npos) lines += line + "\n";
    const size_t at = line.find("summary: levels played");
    if (at != std::string::npos) lines += line.substr(at, line.find(", level ") - at) + "\n";
    start = end + 1;
  }
  return lines;
}

std::string readFile(const fs::path& p) {
  std::string s;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) s.append(buf.data(), n);
    std::fclose(f);
  }
  return s;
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

TEST(WindowRecording, ARunRecordedInTheWindowReplaysHeadlessToTheSameLogAndValues) {
  if (runQuiet("command -v xvfb-run") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const fs::path dir = fs::temp_directory_path() / ("velquin-winrec-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string bin = VELQUIN_BINARY;
  const std::string window =
      output("LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1280x1024x24' " + bin +
             " --window --autoplay --levels 1 --seed 11 --record " + (dir / "run.txt").string() +
             " --prefs " + (dir / "window.json").string());
  ASSERT_NE(window, "") << "the window run failed";
  const std::string replay = output(bin + " --replay " + (dir / "run.txt").string() + " --prefs " +
                                    (dir / "replay.json").string());
  ASSERT_NE(replay, "") << "the replay failed";
  const std::string lines = gameLines(window);
  EXPECT_NE(lines.find("levels played 1"), std::string::npos) << window;  // a whole level
  EXPECT_EQ(gameLines(replay), lines);
  EXPECT_NE(readFile(dir / "window.json"), "");
  EXPECT_EQ(readFile(dir / "replay.json"), readFile(dir / "window.json"));
  fs::remove_all(dir);
}

}  // namespace
