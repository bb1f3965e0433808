// Keyboard screenshots: folder per resolution beside the data path, unique names, running count
// in the log, freeze and resume keys, and a folder that cannot be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "engine/platform/screen.h"
#include "engine/render/screen_capture.h"
#include "game/devtools/jt.h"
#include "game/devtools/screen_shot.h"
#include "game/devtools/screenshot_capture.h"
#include "tests/game/ui_fixture.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary data path and a 1080x1920 screen, the size the expected folder
// and file names are built from.
class UiScreenShotTest : public uitest::WorldTest {
 protected:
  UiScreenShotTest() : env("VELQUIN_DATA_PATH", (tmp.path() / "velquin" / "Assets").string()) {
    eng::screen::setSize(1080, 1920);
  }
  // The screen size outlives the fixture, so later tests in the process must not inherit
  // 1080x1920.
  ~UiScreenShotTest() override { eng::screen::setSize(540, 960); }

  // One frame with the given keys pressed, then the renderer's end-of-frame capture.
  void frameWithKeys(std::initializer_list<eng::Key> keys) {
    for (eng::Key k : keys) world.input().keyDown(k);
    step();
    // Released before the next frame, so a repeated call counts as a new press.
    for (eng::Key k : keys) world.input().keyUp(k);
    // Four RGBA pixels: red, green, blue, white. The image is 2x2 while files are still named
    // 1080x1920, so the name follows the screen size and not the picture.
    const uint8_t pixels[2 * 2 * 4] = {255, 0, 0,   255, 0,   255, 0,   255,
                                       0,   0, 255, 255, 255, 255, 255, 255};
    // Without this call a requested capture stays pending and no file appears.
    world.service<eng::ScreenCapture>().fulfil(pixels, 2, 2);
  }
  std::vector<std::string> captureLines() const {
    std::vector<std::string> out;
    // rfind from position 0 can match only at the start of the text, which makes it a prefix test.
    for (const auto& l : logs.lines())
      if (l.text.rfind("***截图成功:", 0) == 0) out.push_back(l.text);
    return out;
  }
  // directory_iterator throws when the folder is missing, so a count of 0 also shows that the
  // folder exists.
  static int pngCount(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".png";
    return n;
  }

  // Must stay declared above env: members are built in declaration order, and env's value is made
  // from tmp.path().
  uitest::TempDir tmp;
  uitest::ScopedEnv env;
};

// Both Assets segments of the second path are replaced, not just the last. A path without one
// comes back unchanged, with no size folder added.
TEST(UiScreenshotFolder, ReplacesEveryAssetsSegment) {
  struct Case {
    const char* dataPath;
    const char* folder;
  } cases[] = {
      {"/home/a/.local/share/velquin/Assets",
       "/home/a/.local/share/velquin/Velquin_Screenshot/1080x1920"},
      {"/x/Assets/y/Assets", "/x/Velquin_Screenshot/1080x1920/y/Velquin_Screenshot/1080x1920"},
      {"/srv/data", "/srv/data"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(devtools::ScreenshotFolder(c.dataPath, "Velquin", "1080x1920"), c.folder)
        << c.dataPath;
}

// The override is returned exactly as given, while the other sources get a tail: velquin/Assets
// under XDG_DATA_HOME and TMPDIR, .local/share/velquin/Assets under HOME.
TEST(UiScreenshotDataPath, PerUserUnlessOverridden) {
  {
    uitest::ScopedEnv data("VELQUIN_DATA_PATH", "/tmp/elsewhere/Assets");
    EXPECT_EQ(devtools::ScreenshotDataPath(), "/tmp/elsewhere/Assets");
  }
  ::unsetenv("VELQUIN_DATA_PATH");
  {
    uitest::ScopedEnv xdg("XDG_DATA_HOME", "/home/dev/.data");
    EXPECT_EQ(devtools::ScreenshotDataPath(), "/home/dev/.data/velquin/Assets");
  }
  {
    uitest::ScopedEnv xdg("XDG_DATA_HOME", "");
    uitest::ScopedEnv home("HOME", "/home/dev");
    EXPECT_EQ(devtools::ScreenshotDataPath(), "/home/dev/.local/share/velquin/Assets");
  }
  {
    uitest::ScopedEnv xdg("XDG_DATA_HOME", "");
    uitest::ScopedEnv home("HOME", "");
    uitest::ScopedEnv tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(devtools::ScreenshotDataPath(), "/var/tmp/velquin/Assets");
  }
}

TEST_F(UiScreenShotTest, ThreeCapturesCountOneTwoThreeWithUniqueNames) {
  world.create("dev")->add<ScreenShot>();
  const fs::path folder = tmp.path() / "velquin" / "Velquin_Screenshot" / "1080x1920";
  // The first P already stops time, so the second and third captures also show that keys work
  // while frozen.
  for (int i = 0; i < 3; ++i) frameWithKeys({eng::Key::P});

  const auto lines = captureLines();
  ASSERT_EQ(lines.size(), 3u);
  // Group 1 is the file name, group 2 the folder and group 3 the running count for that size.
  const std::regex line(
      "\\*\\*\\*截图成功:(1080x1920_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
      "[0-9a-f]{12}\\.png)  \\|\\*\\*\\*存放路径(.*)  \\|\\*\\*\\*该尺寸数量([0-9]+)");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
    EXPECT_EQ(m[2].str(), folder.string());
    EXPECT_EQ(m[3].str(), std::to_string(i + 1));
    // Looks up the name taken from the log, which ties the logged line to a real file.
    EXPECT_TRUE(fs::is_regular_file(folder / m[1].str()));
    names.push_back(m[1].str());
  }
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
  // Covers the pair not compared above: if the first and third names were equal, one file would
  // overwrite the other and leave 2.
  EXPECT_EQ(pngCount(folder), 3);
}

TEST_F(UiScreenShotTest, TheSuccessLineWaitsForTheWrittenFileAndAGivenUpCaptureSaysSo) {
  world.create("dev")->add<ScreenShot>();
  // Pressed by hand because frameWithKeys would also deliver the pixels and complete the capture.
  world.input().keyDown(eng::Key::P);
  step();
  world.input().keyUp(eng::Key::P);
  step();
  EXPECT_TRUE(captureLines().empty()) << "no frame drawn, no file: no success line";
  auto& cap = world.service<eng::ScreenCapture>();
  ASSERT_TRUE(cap.hasPending());
  // Returns how many waiting captures were given up; the reason passed in ends up in the log line
  // checked below.
  EXPECT_EQ(cap.abandon("no GL context"), 1);
  EXPECT_TRUE(captureLines().empty());
  EXPECT_EQ(logs.count("not written: no GL context"), 1);
  EXPECT_EQ(pngCount(tmp.path() / "velquin" / "Velquin_Screenshot" / "1080x1920"), 0);
}

TEST_F(UiScreenShotTest, TwoResolutionsLandInSiblingFolders) {
  world.create("dev")->add<ScreenShot>();
  frameWithKeys({eng::Key::P});
  // Changed after the component exists, so the size has to be read at each capture and not once at
  // creation.
  eng::screen::setSize(720, 1280);
  frameWithKeys({eng::Key::P});

  const fs::path root = tmp.path() / "velquin" / "Velquin_Screenshot";
  EXPECT_EQ(pngCount(root / "1080x1920"), 1);
  EXPECT_EQ(pngCount(root / "720x1280"), 1);
  // Each size counts on its own; nothing lands beside the data path's own files.
  const auto lines = captureLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("该尺寸数量1"), std::string::npos);
  // The Assets path only serves to derive the folder name; capturing never creates it.
  EXPECT_FALSE(fs::exists(tmp.path() / "velquin" / "Assets"));
}

TEST_F(UiScreenShotTest, PFreezesAndOResumes) {
  world.create("dev")->add<ScreenShot>();
  frameWithKeys({eng::Key::P});
  EXPECT_EQ(world.timeScale(), 0.f);
  const double frozenAt = world.time();
  step(5);
  // Exact equality holds because a time scale of 0 adds nothing to the clock over the five steps.
  EXPECT_EQ(world.time(), frozenAt);
  frameWithKeys({eng::Key::O});
  EXPECT_EQ(world.timeScale(), 1.f);
  // P and O together capture and resume.
  frameWithKeys({eng::Key::P, eng::Key::O});
  EXPECT_EQ(world.timeScale(), 1.f);
  // One from P alone and one from P with O; O by itself takes no picture.
  EXPECT_EQ(captureLines().size(), 2u);
}

// Unlike ScreenShot, jt leaves the time scale at 0 when O is pressed.
TEST_F(UiScreenShotTest, JtFreezesForGood) {
  world.create("dev")->add<jt>();
  frameWithKeys({eng::Key::P});
  EXPECT_EQ(world.timeScale(), 0.f);
  frameWithKeys({eng::Key::O});
  EXPECT_EQ(world.timeScale(), 0.f);
  EXPECT_EQ(captureLines().size(), 1u);
}

TEST_F(UiScreenShotTest, UnmakeableFolderCapturesNothingAndStaysFrozen) {
  // A regular file where the product folder would go: the folder cannot be made.
  fs::create_directories(tmp.path() / "velquin");
  // The unnamed stream closes at the end of this statement, so the blocking file is in place
  // before the key press. Its parent folder is made first because ofstream creates none.
  std::ofstream(tmp.path() / "velquin" / "Velquin_Screenshot") << "not a folder";
  world.create("dev")->add<ScreenShot>();
  frameWithKeys({eng::Key::P});

  EXPECT_TRUE(captureLines().empty());
  EXPECT_EQ(logs.count(eng::LogLevel::Error), 1);
  EXPECT_EQ(world.timeScale(), 0.f);
  // Pixels were offered during that frame, so 0 shows that none of them reached a file.
  EXPECT_EQ(world.service<eng::ScreenCapture>().written(), 0);
}

}  // namespace
