// The in-run display: the year walk of each way with its pop-up texts and colours, the bar's fill
// and picture by magnitude, the tip entry by band, the first refresh after the choice, the reset
// after a run, and the battle layout following the fighters.
#include <gtest/gtest.h>

#include "engine/ui/ui_rect.h"
#include "game/foundation/config.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/run/play_state_manager.h"
#include "game/ui/ui_manager.h"
#include "tests/game/ui_panel_scene.h"

using Velquin::Data::Config;
using Velquin::Enum::PlayState;

namespace {

struct YearStep {
  Velquin::Enum::ItemType type;
  int point;
  int progress;       // after the touch
  const char* popup;  // the pop-up text
  bool green;         // green: the years moved the chosen way
  int year;
  bool futureOutline;
};

class RunningPanelTest : public uitest::PanelSceneTest {
 protected:
  void SetUp() override { build(); }
  eng::Text& popup() { return text(UIState::Running, "ProgressImage/Text"); }
  eng::Text& year() { return text(UIState::Running, "ProgressImage/Year"); }
  eng::Image& bar() { return image(UIState::Running, "ProgressImage/Progress"); }
  eng::Image& tip() { return image(UIState::Running, "ChooseTip/Image"); }
  eng::Object& tipRoot() { return at(UIState::Running, "ChooseTip"); }
  int progress() const { return s->game->Progress; }
  PlayState state() const { return s->states->curState(); }

  void walk(std::initializer_list<YearStep> steps) {
    for (const YearStep& st : steps) {
      SCOPED_TRACE(st.popup);
      touch(st.type, st.point);
      EXPECT_EQ(progress(), st.progress);
      EXPECT_EQ(popup().text, st.popup);
      EXPECT_EQ(popup().color, st.green ? eng::Color::green() : eng::Color::red());
      EXPECT_EQ(Config::curYear, st.year);
      EXPECT_EQ(year().text, "AGE:" + std::to_string(st.year));
      EXPECT_EQ(year().outlineColor(), st.futureOutline ? fYear : aYear);
      EXPECT_TRUE(popup().object().activeSelf());
      EXPECT_EQ(popup().object().localScale(), eng::Vec3(0.9f));
      s->step(5);
    }
  }
};

TEST_F(RunningPanelTest, FutureWayYearWalk) {
  start();
  touch(ItemType::Future, 0);  // chooses the way; that refresh only grows the tip in
  EXPECT_EQ(Config::curYear, 2021);
  walk({
      {ItemType::Future, 10, 10, "+90", true, 2111, true},
      {ItemType::Future, 45, 55, "+630", true, 2741, true},
      {ItemType::Ancient, 20, 35, "-180", false, 2561, true},
      {ItemType::Future, 115, 150, "+1439", true, 4000, true},
      {ItemType::Ancient, 150, 0, "-1979", false, 2021, true},
  });
}

TEST_F(RunningPanelTest, AncientWayYearWalk) {
  start();
  touch(ItemType::Ancient, 0);
  walk({
      {ItemType::Ancient, 20, -20, "-160", true, 1861, false},
      {ItemType::Future, 10, -10, "+80", false, 1941, false},
      {ItemType::Ancient, 50, -60, "-3000", true, -1059, false},
      {ItemType::Ancient, 90, -150, "-8941", true, -10000, false},
      {ItemType::Future, 150, 0, "+12021", false, 2021, true},
  });
}

TEST_F(RunningPanelTest, ZeroChangeReadsByWay) {
  start();
  touch(ItemType::Future, 0);
  touch(ItemType::Future, 0);  // progress 0 again: a change of 0 years
  EXPECT_EQ(popup().text, "+0");
  EXPECT_EQ(popup().color, eng::Color::green());
}

TEST_F(RunningPanelTest, PopUpGrowsThenFadesAndHidesAndANewOneCutsTheOldShort) {
  start();
  touch(ItemType::Future, 0);
  touch(ItemType::Future, 10);
  s->stepSeconds(0.1f);
  EXPECT_GT(popup().object().localScale().x, 0.9f);  // growing
  EXPECT_EQ(popup().alpha(), 1.f);
  s->stepSeconds(1.25f);
  EXPECT_FALSE(popup().object().activeSelf());
  EXPECT_EQ(popup().alpha(), 0.f);

  touch(ItemType::Future, 10);
  s->stepSeconds(0.6f);  // halfway through the fade
  EXPECT_LT(popup().alpha(), 1.f);
  touch(ItemType::Future, 10);  // the new pop-up kills the old tweens: their hiding never runs
  EXPECT_EQ(popup().alpha(), 1.f);
  EXPECT_EQ(popup().object().localScale(), eng::Vec3(0.9f));
  s->stepSeconds(0.7f);
  EXPECT_TRUE(popup().object().activeSelf());
  s->stepSeconds(0.6f);
  EXPECT_FALSE(popup().object().activeSelf());
}

TEST_F(RunningPanelTest, BarFillAndPictureByMagnitude) {
  start();
  touch(ItemType::Future, 0);
  struct Case {
    ItemType type;
    int point;
    int magnitude;
    float fill;
    bool future;
  } cases[] = {
      {ItemType::Future, 10, 10, 0.2f, true},   {ItemType::Future, 39, 49, 0.98f, true},
      {ItemType::Future, 1, 50, 0.f, true},     {ItemType::Future, 5, 55, 0.1f, true},
      {ItemType::Future, 94, 149, 0.98f, true}, {ItemType::Future, 1, 150, 1.f, true},
      {ItemType::Ancient, 150, 0, 0.f, false},  {ItemType::Ancient, 10, 10, 0.2f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magnitude);
    touch(c.type, c.point);
    EXPECT_EQ(std::abs(progress()), c.magnitude);
    EXPECT_EQ(bar().sprite, c.future ? futureBar : ancientBar);
    // A band boundary empties the bar at once; other fills take 0.2 s.
    if (c.fill == 0.f) {
      EXPECT_EQ(bar().fillAmount(), 0.f);
    }
    s->stepSeconds(0.25f);
    EXPECT_NEAR(bar().fillAmount(), c.fill, 1e-6f);
  }
}

TEST_F(RunningPanelTest, TipEntryByBand) {
  start();
  touch(ItemType::Ancient, 0);
  EXPECT_EQ(tip().sprite, ancientTips[0]);  // the choice shows entry 0 and grows the tip in
  EXPECT_EQ(tipRoot().localScale(), eng::Vec3(0.f));
  s->stepSeconds(1.05f);
  EXPECT_EQ(tipRoot().localScale(), eng::Vec3(1.f));
  struct Case {
    int point;
    int magnitude;
    int entry;
  } cases[] = {{49, 49, 0}, {1, 50, 1}, {49, 99, 1}, {1, 100, 2}, {50, 150, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magnitude);
    touch(ItemType::Ancient, c.point);
    EXPECT_EQ(-progress(), c.magnitude);
    EXPECT_EQ(tip().sprite, ancientTips[c.entry]);
    EXPECT_EQ(tip().object().get<eng::UIRect>()->size(), ancientTips[c.entry]->size());
  }
}

TEST_F(RunningPanelTest, ChoiceRefreshOnlyGrowsTheTipThenTheNextPopUpCatchesUp) {
  start();
  EXPECT_EQ(year().text, "AGE:2021");  // before the choice: the start year, future outline
  EXPECT_EQ(year().outlineColor(), fYear);
  EXPECT_EQ(bar().sprite, ancientBar);
  touch(ItemType::Future, 30);
  EXPECT_EQ(progress(), 30);
  EXPECT_EQ(year().text, "AGE:2021");
  EXPECT_EQ(popup().text, "");  // no pop-up yet
  touch(ItemType::Future, 10);
  EXPECT_EQ(popup().text, "+360");  // 9 years per point over the whole 40 points
  EXPECT_EQ(Config::curYear, 2381);
}

TEST_F(RunningPanelTest, ATrapResetsTheDisplayAndTheNextRunStartsClean) {
  start();
  touch(ItemType::Future, 0);
  touch(ItemType::Future, 55);
  s->stepSeconds(1.1f);
  ASSERT_EQ(Config::curYear, 2791);  // 14 years per point in band 1, over all 55 points
  touch(ItemType::Trap, 0);
  EXPECT_EQ(state(), PlayState::Fail);
  EXPECT_EQ(Config::curYear, 2021);
  EXPECT_EQ(tipRoot().localScale(), eng::Vec3(0.f));
  EXPECT_EQ(bar().fillAmount(), 0.f);
  EXPECT_EQ(image(UIState::Running, "EmenyHP/Image").fillAmount(), 1.f);
  EXPECT_EQ(image(UIState::Running, "PlayerHP/Image").fillAmount(), 1.f);
  EXPECT_EQ(s->ui->curState, UIState::Failed);
  s->step();
  EXPECT_TRUE(panel(UIState::Failed).activeSelf());
  EXPECT_FALSE(panel(UIState::Running).activeSelf());

  s->step();  // the failed panel's first frame adds its listener
  click(UIState::Failed, "RetryBtn");
  s->step();
  EXPECT_TRUE(panel(UIState::Main).activeSelf());
  start();
  EXPECT_EQ(year().text, "AGE:2021");
  EXPECT_EQ(bar().fillAmount(), 0.f);
  // The next run's choice only grows the tip; the first pop-up counts from 2021 and progress 0.
  touch(ItemType::Future, 10);
  EXPECT_EQ(year().text, "AGE:2021");
  touch(ItemType::Future, 10);
  EXPECT_EQ(popup().text, "+180");
  EXPECT_EQ(Config::curYear, 2201);
}

TEST_F(RunningPanelTest, BattleLayoutFollowsTheFightersAndHidesAfterIt) {
  start();
  touch(ItemType::Future, 0);
  touch(ItemType::Future, 60);
  eng::Object& barGroup = at(UIState::Running, "ProgressImage");
  eng::Object& playerGroup = at(UIState::Running, "PlayerHP");
  eng::Object& bossGroup = at(UIState::Running, "EmenyHP");
  eng::Object& tap = at(UIState::Running, "Tap");
  EXPECT_TRUE(barGroup.activeSelf());
  EXPECT_FALSE(tap.activeSelf());

  s->game->ReachEnd();
  ASSERT_EQ(state(), PlayState::Battle);
  EXPECT_FALSE(barGroup.activeSelf());
  EXPECT_TRUE(tap.activeSelf());
  EXPECT_TRUE(playerGroup.activeSelf());
  EXPECT_TRUE(bossGroup.activeSelf());

  s->stepSeconds(3.2f);  // the runner has reached its fight position and repositions each frame
  const eng::Vec3 p = s->runner->position();
  const eng::Object* boss = s->world.findWithTag("Emeny");
  ASSERT_NE(boss, nullptr);
  const eng::Vec3 e = boss->position();
  const auto near2 = [](eng::Vec2 a, eng::Vec2 b) { return glm::length(a - b) < 1e-3f; };
  EXPECT_TRUE(near2(playerGroup.get<eng::UIRect>()->anchoredPosition(),
                    s->ui->WorldToUGUI({p.x, p.y + 1.5f, p.z})));
  EXPECT_TRUE(near2(bossGroup.get<eng::UIRect>()->anchoredPosition(),
                    s->ui->WorldToUGUI({e.x, e.y + 2.f, e.z})));

  s->battle->GetDamager("emeny");
  s->ui->UpdateUIData(UIState::Running);
  EXPECT_EQ(image(UIState::Running, "EmenyHP/Image").fillAmount(), s->battle->emenyPercent);
  EXPECT_LT(s->battle->emenyPercent, 1.f);

  for (int i = 0; i < 20 && state() == PlayState::Battle; ++i) s->battle->GetDamager("emeny");
  ASSERT_EQ(state(), PlayState::AfterBattle);
  s->step();
  EXPECT_FALSE(tap.activeSelf());
  EXPECT_FALSE(playerGroup.activeSelf());
  EXPECT_FALSE(bossGroup.activeSelf());
}

}  // namespace
