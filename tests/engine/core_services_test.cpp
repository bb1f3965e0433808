// Log colour tags, the seeded random source, input within a frame, resources.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/resources.h"

namespace {

// Tests the log, the random source and the resources, which keep their state for the whole
// program, and the input, which belongs to a world. Because that state outlives a test, the
// console categories, the resource root, the built-in file table and the added resource are put
// back or removed at the end of the test that changes them. Input events only queue up when sent;
// a world step makes them visible, so each check on them follows a step.
TEST(LogTest, ColourTagsBecomeTerminalCodesAndCaptureKeepsText) {
  EXPECT_EQ(eng::log::tagsToAnsi("<color=#FF0000>x</color>!"), "\x1b[38;2;255;0;0mx\x1b[0m!");
  EXPECT_EQ(eng::log::tagsToAnsi("<color=yellow>y</color>"), "\x1b[33my\x1b[0m");
  // A colour that cannot be read leaves the text as it stands, closing tag included; otherwise a
  // reset code would appear without a colour before it.
  EXPECT_EQ(eng::log::tagsToAnsi("<color=#ZZ>kept</color>"), "<color=#ZZ>kept</color>");
  eng::LogCapture cap;
  eng::log::info("<color=#FFEB04>切换游戏状态Walk</color>");
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].text, "<color=#FFEB04>切换游戏状态Walk</color>");
}

TEST(LogTest, ConsoleCategoriesFilterTheConsoleButNeverErrorsOrSinks) {
  using eng::LogCategory;
  using eng::LogLevel;
  std::string error;
  ASSERT_TRUE(eng::log::setConsoleCategories("game,render", error)) << error;
  struct Case {
    LogLevel level;
    LogCategory category;
    bool shown;
  };
  // The last case is the exception: its category is not in the list, yet an error is shown all the
  // same.
  const Case cases[] = {{LogLevel::Info, LogCategory::Game, true},
                        {LogLevel::Warning, LogCategory::Render, true},
                        {LogLevel::Info, LogCategory::Engine, false},
                        {LogLevel::Warning, LogCategory::Platform, false},
                        {LogLevel::Error, LogCategory::Platform, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(eng::log::consoleShows(c.level, c.category), c.shown)
        << eng::log::categoryName(c.category) << " level " << int(c.level);
  }
  {
    eng::LogCapture cap;  // a sink gets the lines the console leaves out
    eng::log::info(LogCategory::Engine, "engine line");
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].text, "engine line");
  }
  // A bad list changes nothing and names the culprit.
  EXPECT_FALSE(eng::log::setConsoleCategories("game,sound", error));
  EXPECT_NE(error.find("'sound'"), std::string::npos) << error;
  EXPECT_FALSE(eng::log::setConsoleCategories("", error)) << "an empty list names nothing";
  EXPECT_FALSE(eng::log::setConsoleCategories("game,", error));
  EXPECT_FALSE(eng::log::consoleShows(LogLevel::Info, LogCategory::Engine));
  // Shows all categories again; the filter would otherwise go on hiding lines in later tests.
  ASSERT_TRUE(eng::log::setConsoleCategories("all", error));
  EXPECT_TRUE(eng::log::consoleShows(LogLevel::Info, LogCategory::Platform));
}

TEST(RandomTest, RangesAndSeedsAreReproducible) {
  eng::random::seed(42);
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) first.push_back(eng::random::range(0, 3));
  eng::random::seed(42);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(eng::random::range(0, 3), first[i]);
  // Fifty draws from three values miss one of them with a chance of about 5 in a billion, and the
  // fixed seed gives the same draws on each run.
  std::set<int> seen(first.begin(), first.end());
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2})) << "half-open: 3 never drawn";
  for (int i = 0; i < 1000; ++i) {
    const float f = eng::random::range(-2.f, 2.f);
    EXPECT_GE(f, -2.f);
    // The float version may return its upper end, unlike the int version above.
    EXPECT_LE(f, 2.f);
  }
  // An empty range gives its lower end.
  EXPECT_EQ(eng::random::range(5, 5), 5);
}

TEST(RandomTest, UuidIsVersion4LowerCaseHyphenated) {
  const std::string u = eng::random::uuid();
  ASSERT_EQ(u.size(), 36u);
  // The groups have 8, 4, 4, 4 and 12 digits, 32 in all plus 4 hyphens. The version digit opens
  // the third group, at index 14, and the variant digit the fourth, at 19; its top two bits are
  // 10, which leaves 8, 9, a or b.
  for (int i : {8, 13, 18, 23}) EXPECT_EQ(u[i], '-');
  EXPECT_EQ(u[14], '4');
  EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos);
  for (char c : u) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  EXPECT_NE(eng::random::uuid(), u);
}

TEST(InputTest, EventsApplyAtFrameStart) {
  eng::World world;
  eng::Input& in = world.input();
  in.pointerDown(10, 20);
  EXPECT_FALSE(in.pointerPressed()) << "not before the frame starts";
  world.step(0.016f);
  EXPECT_TRUE(in.pointerPressed());
  EXPECT_TRUE(in.pointerHeld());
  in.pointerMove(30, 20);
  world.step(0.016f);
  EXPECT_FALSE(in.pointerPressed());
  EXPECT_TRUE(in.pointerHeld());
  EXPECT_EQ(in.pointerPosition().x, 30.f);
  // A quick tap inside one frame still counts as a press.
  in.pointerUp(30, 20);
  in.pointerDown(5, 5);
  in.pointerUp(5, 5);
  in.keyDown(eng::Key::Space);
  world.step(0.016f);
  EXPECT_TRUE(in.pointerPressed());
  EXPECT_TRUE(in.pointerReleased());
  EXPECT_FALSE(in.pointerHeld());
  EXPECT_TRUE(in.keyPressed(eng::Key::Space));
  world.step(0.016f);
  EXPECT_FALSE(in.keyPressed(eng::Key::Space)) << "held, not pressed again";
  EXPECT_TRUE(in.keyHeld(eng::Key::Space));
}

TEST(ResourcesTest, LoadByPathNoneAndWrongType) {
  eng::resources::add("Prefabs/Coin", 5);
  EXPECT_EQ(eng::resources::load<int>("Prefabs/Coin"), 5);
  // A missing path gives the type's empty value, here 0, so the caller cannot tell it from a
  // stored 0; a wrong type throws instead.
  EXPECT_EQ(eng::resources::load<int>("Prefabs/Missing"), 0);
  EXPECT_THROW(eng::resources::load<std::string>("Prefabs/Coin"), std::bad_any_cast);
  EXPECT_FALSE(eng::resources::readText("../etc/passwd"));
  EXPECT_FALSE(eng::resources::readText("/etc/passwd"));
  eng::resources::remove("Prefabs/Coin");
}

// Files come from the content folder, or from the program itself where it carries them (the web
// build): built-in files are read first, byte for byte (a NUL included), unsafe paths never.
TEST(ResourcesTest, ReadsFilesFromTheFolderOrBuiltIntoTheProgram) {
  // Remembered so that later tests find the same content folder again.
  const std::string root = eng::resources::root();
  const std::string dir = ::testing::TempDir() + "/velquin-resources";
  std::filesystem::create_directories(dir + "/levels");
  {
    // Binary mode keeps the bytes as given on every platform, so the text read back can be
    // compared exactly.
    std::FILE* f = std::fopen((dir + "/levels/a.json").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("{\"from\": \"disk\"}", f);
    std::fclose(f);
  }
  eng::resources::setRoot(dir);
  EXPECT_EQ(eng::resources::readText("levels/a.json"), "{\"from\": \"disk\"}");
  EXPECT_FALSE(eng::resources::readText("levels/missing.json"));
  EXPECT_FALSE(eng::resources::readText("levels")) << "a folder is not a file";

  // Seven bytes with a NUL after the fifth. The size is passed along with the pointer, because a
  // view made from the pointer alone would end at "built".
  static const char kBytes[] = {'b', 'u', 'i', 'l', 't', '\0', 'x'};
  static const eng::resources::BuiltinFile kFiles[] = {
      {"levels/a.json", std::string_view(kBytes, sizeof kBytes)},
      {"data/b.json", "{}"},
  };
  eng::resources::setBuiltinFiles(kFiles, std::size(kFiles));
  // The same path is still on disk with other text, so this shows that the table is asked first.
  EXPECT_EQ(eng::resources::readText("levels/a.json"), std::string(kBytes, sizeof kBytes));
  EXPECT_EQ(eng::resources::readText("data/b.json"), "{}");
  EXPECT_FALSE(eng::resources::readText("../levels/a.json"));
  EXPECT_FALSE(eng::resources::readText("levels/missing.json"));
  eng::resources::setBuiltinFiles(nullptr, 0);
  // With the table gone the disk text is back: it was only hidden, and the built-in bytes were not
  // kept.
  EXPECT_EQ(eng::resources::readText("levels/a.json"), "{\"from\": \"disk\"}");
  eng::resources::setRoot(root);
  std::filesystem::remove_all(dir);
}

}  // namespace
