// Foundation: tuning tables, enumeration names, the typed preference store and the text helpers.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "engine/platform/resources.h"
#include "engine/platform/screen.h"
#include "game/foundation/config.h"
#include "game/foundation/extend.h"
#include "game/foundation/save_extend.h"

using Util::Tools::Extend;
using Util::Tools::SaveExtend;
using Velquin::Data::Config;
using namespace Velquin::Enum;

namespace {

// Checks the year tables, enumeration names, text helpers, resource loading and typed preferences,
// largely against fixed pairs of input and result. Tests of plain functions need no fixture, while
// the preference tests open a fresh in-memory store each, so keys saved by one are not seen by the
// next. Some tests change state shared by the whole process: the shown year and the added resource
// are put back by hand before the test ends.
class CorePrefsTest : public ::testing::Test {
 protected:
  // googletest makes a new fixture object for each test, so this runs before every body that uses
  // it. The store takes over the backend through the unique_ptr.
  CorePrefsTest() { eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>()); }
  eng::LogCapture logs;
};

}  // namespace

TEST(CoreConfigTest, YearTablesTruncateTowardZero) {
  // Flooring would give -9 for the first ancient rate and 9 would stay 9: the ancient side shows
  // it.
  EXPECT_EQ(Config::SubYear, (std::vector<int32_t>{-8, -60, -172}));
  // Later rates are the gap between neighbouring years divided by 50: (3200 - 2500) / 50 = 14 and
  // (4000 - 3200) / 50 = 16. On the ancient side (-1400 - 1600) / 50 = -60 and (-10000 + 1400) /
  // 50 = -172. The first rate of each table starts from the shown year instead.
  EXPECT_EQ(Config::AddYear, (std::vector<int32_t>{9, 14, 16}));
  EXPECT_EQ(Config::AncientYear, (std::vector<int32_t>{1600, -1400, -10000}));
  EXPECT_EQ(Config::FutureYear, (std::vector<int32_t>{2500, 3200, 4000}));
  EXPECT_EQ(Config::TotalProgress, 150);
  // 150 / 50 makes three steps, as many as each table has entries.
  EXPECT_EQ(Config::StepProgress, 50);
  EXPECT_FLOAT_EQ(Config::BaseATK, 20.f);
  EXPECT_FLOAT_EQ(Config::BaseHP, 100.f);
}

TEST(CoreConfigTest, TablesKeepTheStartYearWhenTheShownYearChanges) {
  // The year is a global, so it is restored at the end. Keep to EXPECT checks in between: a
  // failing ASSERT would return early and leave 3000 behind for later tests.
  const int32_t saved = Config::curYear;
  Config::curYear = 3000;
  // These are the values from before the change; with 3000 the first future rate would be -500 /
  // 50 = -10.
  EXPECT_EQ(Config::SubYear[0], -8);
  EXPECT_EQ(Config::AddYear[0], 9);
  // A fresh computation reads the year as it is now; the stored tables do not follow.
  EXPECT_EQ(Config::InitAddYear()[0], (2500 - 3000) / 50);
  Config::curYear = saved;
}

TEST(CoreConfigTest, DefaultWayIsNeverNoneAndTakesBothValues) {
  EXPECT_NE(Config::DefaultWay, ChooseWay::None);
  int future = 0;
  // With even odds, 400 draws give about 200 with a standard deviation of 10, so the bounds of 120
  // and 280 lie eight deviations away and chance will practically not break them.
  for (int i = 0; i < 400; ++i) {
    const ChooseWay w = Config::InitDefaultWay();
    ASSERT_NE(w, ChooseWay::None);
    future += w == ChooseWay::Future;
  }
  EXPECT_GT(future, 120);
  EXPECT_LT(future, 280);
}

TEST(CoreEnumTest, ValuesPrintAsMemberNames) {
  const std::pair<PlayState, const char*> cases[] = {{PlayState::Wait, "Wait"},
                                                     {PlayState::Walk, "Walk"},
                                                     {PlayState::Fail, "Fail"},
                                                     {PlayState::Battle, "Battle"},
                                                     {PlayState::AfterBattle, "AfterBattle"},
                                                     {PlayState::Win, "Win"}};
  for (auto [state, name] : cases) {
    EXPECT_EQ(fmt::format("{0}", state), name);
    // Formatting and streaming are separate paths to the name, so both are checked.
    std::ostringstream os;
    os << state;
    EXPECT_EQ(os.str(), name);
  }
  EXPECT_EQ(fmt::format("{0}", UIState::Completed), "Completed");
  EXPECT_EQ(fmt::format("{0}", ChooseWay::None), "None");
  EXPECT_EQ(fmt::format("{0}", ItemType::Trap), "Trap");
  // A value without a member prints as its number.
  EXPECT_EQ(fmt::format("{0}", static_cast<PlayState>(9)), "9");
}

TEST(CoreExtendTest, ShortNumStrByTable) {
  // Digits are cut, not rounded: 123456 gives 123.4K, not 123.5K, and 1234567 gives 1.234M. At
  // most four digits remain and trailing zeros are dropped, so 1050 reads 1.05K. The input is
  // text, which lets the last entry be far longer than a 64-bit integer could hold.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"7", "7"},
      {"100", "100"},
      {"999", "999"},
      {"1000", "1K"},
      {"1001", "1.001K"},
      {"1050", "1.05K"},
      {"1200", "1.2K"},
      {"1234", "1.234K"},
      {"12300", "12.3K"},
      {"12340", "12.34K"},
      {"120000", "120K"},
      {"123456", "123.4K"},
      {"1000000", "1M"},
      {"1234567", "1.234M"},
      {"10500000", "10.5M"},
      {"1000000000", "1B"},
      {"1000000000000000000000000000000000000000000000", "1Qd"}};
  for (auto [in, out] : cases) EXPECT_EQ(Extend::ShortNumStr(in), out) << in;
  // Group 23 is the last named one; beyond it every group reads "E".
  EXPECT_EQ(Extend::ShortNumStr("1" + std::string(69, '0')), "1Af");
  // 72 zeros are 72 / 3 = 24 groups, one past the last name; the 69 zeros above are 23.
  EXPECT_EQ(Extend::ShortNumStr("1" + std::string(72, '0')), "1E");
}

TEST(CoreExtendTest, StringColorTags) {
  // Channels are scaled to 255 and written as two hex digits: 235 becomes EB, 4 becomes 04, and
  // 0.5 gives 127.5, rounded up to 80.
  EXPECT_EQ(Extend::StringColor("x", eng::Color(1.f, 0.f, 0.f)), "<color=#FF0000>x</color>");
  EXPECT_EQ(Extend::StringColor("切换", eng::Color(1.f, 235.f / 255.f, 4.f / 255.f, 0.2f)),
            "<color=#FFEB04>切换</color>");
  // Out-of-range channels clamp; alpha is ignored.
  EXPECT_EQ(Extend::StringColor("", eng::Color(2.f, -1.f, 0.5f, 0.f)), "<color=#FF0080></color>");
  // The overload taking text puts the colour name into the tag as it is, with no # before it.
  EXPECT_EQ(Extend::StringColor("a", "red"), "<color=red>a</color>");
}

TEST(CoreExtendTest, RangeUIPosScattersByHalfTheCanvasWidthMinus50WhateverTheScreen) {
  eng::World world;
  // A fixed seed draws the same points on each run, so the lower bounds below cannot fail now and
  // then.
  eng::random::seed(7);
  struct Case {
    int screenWidth;
    // Largest expected offset in x: 1080 / 2 - 50 = 490 and 600 / 2 - 50 = 250. For 80 the result
    // would be -10, and no scatter at all is expected.
    float canvasWidth, half;
  };
  // The scatter follows the canvas alone: the screen's pixels play no part.
  const Case cases[] = {
      {360, 1080.f, 490.f}, {1440, 1080.f, 490.f}, {1440, 600.f, 250.f}, {540, 80.f, 0.f}};
  for (const Case& c : cases) {
    eng::screen::setSize(c.screenWidth, c.screenWidth * 16 / 9);
    float maxX = 0.f, maxY = 0.f;
    for (int i = 0; i < 2000; ++i) {
      const eng::Vec2 p = Extend::RangeUIPos({100.f, 200.f, 55.f}, c.canvasWidth);
      maxX = std::max(maxX, std::abs(p.x - 100.f));
      maxY = std::max(maxY, std::abs(p.y - 200.f));
    }
    EXPECT_LE(maxX, c.half) << c.screenWidth << " " << c.canvasWidth;
    // The vertical reach is half the horizontal one, 245 for a half of 490.
    EXPECT_LE(maxY, c.half / 2.f) << c.screenWidth << " " << c.canvasWidth;
    EXPECT_GE(maxX, c.half * 0.95f) << "it does scatter";
    EXPECT_GE(maxY, c.half / 2.f * 0.95f) << "it does scatter";
  }
}

TEST(CoreExtendTest, SetParentKeepsTheWorldPosition) {
  eng::World world;
  eng::Object* parent = world.create("P");
  parent->setLocalPosition({5.f, 0.f, 0.f});
  eng::Object* child = world.create("C");
  child->setLocalPosition({1.f, 2.f, 3.f});
  EXPECT_EQ(Extend::SetParent(child, parent), child);
  EXPECT_EQ(child->parent(), parent);
  // The parent stands at x = 5, so keeping the world position means a local x of 1 - 5 = -4.
  EXPECT_TRUE(eng::approxEqual(child->position(), {1.f, 2.f, 3.f}));
  EXPECT_EQ(Extend::DontDestory(child), child);
  EXPECT_TRUE(child->keptAcrossLoads());
}

TEST_F(CorePrefsTest, AbsentKeysGiveTheCodeDefaults) {
  // The second argument is a type code that has to agree with the template type: 1 for int, 2 for
  // string, 3 for float. It also decides the value given for an absent key.
  EXPECT_EQ(SaveExtend::Get<int>("VLQLevel", 1), 1);  // level 1, not 0
  EXPECT_EQ(SaveExtend::Get<std::string>("Name", 2), "");
  EXPECT_EQ(SaveExtend::Get<float>("F", 3), 0.f);
  // Save takes the value first and the key second, the reverse of Get.
  SaveExtend::Save<int>(4, "VLQLevel");
  SaveExtend::Save<float>(2.5f, "F");
  SaveExtend::Save<std::string>("abc", "Name");
  EXPECT_EQ(SaveExtend::Get<int>("VLQLevel", 1), 4);
  EXPECT_EQ(SaveExtend::Get<float>("F", 3), 2.5f);
  EXPECT_EQ(SaveExtend::Get<std::string>("Name", 2), "abc");
  SaveExtend::DeleteKey("VLQLevel");
  EXPECT_EQ(SaveExtend::Get<int>("VLQLevel", 1), 1);
  SaveExtend::DeleteAll();
  EXPECT_TRUE(eng::Prefs::get().values().empty());
}

TEST_F(CorePrefsTest, WrongCodeOrTypeIsAnError) {
  // 0 and 4 lie just outside the valid codes 1 to 3.
  for (int code : {0, 4, -1}) {
    // The message is compared too, so the exception is caught by hand; the line after the call
    // reports a failure if nothing was thrown.
    try {
      SaveExtend::Get<int>("VLQLevel", code);
      ADD_FAILURE() << "code " << code << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "type not right");
    }
  }
  // These codes are valid but name another type than the one asked for, which is a different error
  // from an unknown code. Even double is refused for the float code.
  EXPECT_THROW(SaveExtend::Get<int>("VLQLevel", 2), std::bad_cast);
  EXPECT_THROW(SaveExtend::Get<std::string>("VLQLevel", 1), std::bad_cast);
  EXPECT_THROW(SaveExtend::Get<double>("VLQLevel", 3), std::bad_cast);
}

TEST_F(CorePrefsTest, SavingAnUnsupportedTypeLogsAndStoresNothing) {
  SaveExtend::Save<double>(1.5, "D");
  SaveExtend::Save<bool>(true, "B");
  // Unlike Get, Save does not throw. Counting by level as well shows that these two lines are the
  // only errors.
  EXPECT_EQ(logs.count("type not right"), 2);
  EXPECT_EQ(logs.count(eng::LogLevel::Error), 2);
  EXPECT_TRUE(eng::Prefs::get().values().empty());
}

TEST(CoreExtendTest, LoadGivesTheResourceNoneOrAnInvalidCast) {
  eng::resources::add("tests/answer", 42);
  // A present key gives its value, an absent one the type's empty value (0 or a null pointer), and
  // a present key of another type throws.
  EXPECT_EQ(Extend::Load<int>("tests/answer"), 42);
  EXPECT_EQ(Extend::Load<int>("tests/nothing"), 0);
  EXPECT_EQ(Extend::Load<std::shared_ptr<int>>("tests/nothing"), nullptr);
  EXPECT_THROW(Extend::Load<std::string>("tests/answer"), std::bad_any_cast);
  eng::resources::remove("tests/answer");
}
