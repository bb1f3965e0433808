// Whole runs through the panels: start tap, the in-run display over the walking runner, the
// battle, the completed panel's claim into the next level's title (also after blows that land
// once the boss has fallen); a lost run retried from the
// failed panel (once, however fast the taps); taps on the start button during a run; the title's
// breathing hint.
#include <gtest/gtest.h>

#include "engine/platform/haptics.h"
#include "engine/platform/prefs.h"
#include "engine/spline/track_follower.h"
#include "engine/ui/ui_rect.h"
#include "game/foundation/config.h"
#include "game/haptics/pulsewright.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/run/play_state_manager.h"
#include "game/ui/ui_manager.h"
#include "tests/game/ui_panel_scene.h"

using Velquin::Data::Config;
using Velquin::Enum::PlayState;

namespace {

class PanelRunTest : public uitest::PanelSceneTest {
 protected:
  PlayState state() const { return s->states->curState(); }
  bool shown(UIState key) const { return panel(key).activeSelf(); }
  // The runner carried on from just before the end of the track (past the gates and items).
  void rideToTheEnd() {
    s->follower()->setRelativePosition(0.95f);
    s->follower()->setSpeed(3.f);
  }
  // Frames until `done` holds; false when `seconds` of frames pass first.
  template <class Fn>
  bool stepUntil(Fn done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i) {
      if (done()) return true;
      s->step();
    }
    return done();
  }
};

TEST_F(PanelRunTest, FromTheStartButtonThroughTheClaimToTheNextLevelsTitle) {
  eng::Prefs::get().setInt("VLQCoin", 7);
  build();
  EXPECT_TRUE(shown(UIState::Main));
  EXPECT_TRUE(shown(UIState::Global));
  EXPECT_FALSE(shown(UIState::Running));
  EXPECT_EQ(text(UIState::Main, "LevelTxt").text, "Level1");
  EXPECT_EQ(text(UIState::Global, "CoinBg/Value").text, "7");

  start();
  EXPECT_EQ(state(), PlayState::Walk);
  EXPECT_FALSE(shown(UIState::Main));
  EXPECT_TRUE(shown(UIState::Running));
  EXPECT_EQ(text(UIState::Running, "LevelTxt").text, "Level1");

  touch(ItemType::Future, 10);  // chooses the way
  touch(ItemType::Future, 20);
  touch(ItemType::Future, 30);
  EXPECT_EQ(s->game->Progress, 60);
  EXPECT_EQ(text(UIState::Running, "ProgressImage/Year").text,
            "AGE:2711");  // +9 x 30, then +14 x 30
  s->step(30);
  // The bar group floats over the walking runner.
  const eng::Vec3 p = s->runner->position();
  const eng::Vec2 over = s->ui->WorldToUGUI({p.x, p.y + 1.5f, p.z});
  EXPECT_LT(
      glm::length(at(UIState::Running, "ProgressImage").get<eng::UIRect>()->anchoredPosition() -
                  over),
      1e-3f);

  rideToTheEnd();
  ASSERT_TRUE(stepUntil([&] { return state() == PlayState::Battle; }, 5.f));
  EXPECT_TRUE(at(UIState::Running, "Tap").activeSelf());
  s->stepSeconds(3.5f);
  for (int i = 0; i < 20 && state() == PlayState::Battle; ++i) {
    s->battle->GetDamager("emeny");  // the blows the attack clips deliver
    s->step();
  }
  ASSERT_EQ(state(), PlayState::AfterBattle);
  const int won = s->battle->HitCoin;
  EXPECT_EQ(won, 20);
  ASSERT_TRUE(stepUntil([&] { return state() == PlayState::Win; }, 10.f));
  EXPECT_EQ(s->ui->curState, UIState::Completed);
  EXPECT_EQ(Config::curYear, 2021);
  EXPECT_EQ(text(UIState::Global, "Claim").text, "x20");
  EXPECT_TRUE(at(UIState::Global, "Claim").activeSelf());
  s->step(2);  // the completed panel shows, then adds its listener
  EXPECT_TRUE(shown(UIState::Completed));
  EXPECT_FALSE(shown(UIState::Running));

  click(UIState::Completed, "ClaimBtn");
  click(UIState::Completed, "ClaimBtn");  // a double tap before the panel hides claims once
  EXPECT_EQ(s->ui->curState, UIState::Main);
  EXPECT_EQ(s->level->curLevel(), 2);
  EXPECT_EQ(eng::Prefs::get().getInt("VLQLevel", 0), 2);
  EXPECT_EQ(state(), PlayState::Wait);
  EXPECT_EQ(text(UIState::Main, "LevelTxt").text, "Level2");
  // Saved with the level step at the claim; the label counts up as the coins fly in.
  EXPECT_EQ(s->player()->Coin, 7 + won);
  EXPECT_EQ(eng::Prefs::get().getInt("VLQCoin", 0), 27);
  EXPECT_EQ(text(UIState::Global, "CoinBg/Value").text, "7");
  EXPECT_FALSE(at(UIState::Global, "Claim").activeSelf());
  s->step();
  EXPECT_TRUE(shown(UIState::Main));
  EXPECT_FALSE(shown(UIState::Completed));

  ASSERT_TRUE(stepUntil([&] { return text(UIState::Global, "CoinBg/Value").text == "27"; }, 3.f));

  // The next level starts from its title like the first.
  start();
  EXPECT_EQ(state(), PlayState::Walk);
  EXPECT_EQ(text(UIState::Running, "LevelTxt").text, "Level2");
  EXPECT_EQ(text(UIState::Running, "ProgressImage/Year").text, "AGE:2021");
}

TEST_F(PanelRunTest, BlowsAfterTheBossFellLeaveTheNextLevelToPlayNormally) {
  build();
  start();
  touch(ItemType::Future, 30);
  rideToTheEnd();
  ASSERT_TRUE(stepUntil([&] { return state() == PlayState::Battle; }, 5.f));
  s->stepSeconds(3.5f);
  while (state() == PlayState::Battle) s->battle->GetDamager("emeny");
  for (int i = 0; i < 3; ++i) {  // late blows of clips already under way
    s->step(10);
    s->battle->GetDamager("emeny");
  }
  ASSERT_TRUE(stepUntil([&] { return state() == PlayState::Win; }, 10.f));
  s->step(2);
  click(UIState::Completed, "ClaimBtn");
  s->step();
  EXPECT_EQ(logs.count("切换游戏状态AfterBattle"), 1);
  EXPECT_EQ(logs.count("切换游戏状态Win"), 1);

  // Level 2 runs under the in-run display alone, to its end and into its own battle.
  start();
  for (int i = 0; i < 120; ++i) {
    s->step();
    ASSERT_TRUE(shown(UIState::Running)) << "frame " << i;
    ASSERT_FALSE(shown(UIState::Completed)) << "frame " << i;
  }
  EXPECT_EQ(s->ui->curState, UIState::Running);
  ASSERT_EQ(state(), PlayState::Walk);
  touch(ItemType::Future, 30);
  rideToTheEnd();
  ASSERT_TRUE(stepUntil([&] { return state() == PlayState::Battle; }, 5.f));
  EXPECT_TRUE(shown(UIState::Running));
  EXPECT_FALSE(shown(UIState::Completed));
  EXPECT_FLOAT_EQ(s->battle->emenyPercent, 1.f);
}

TEST_F(PanelRunTest, ALostRunIsRetriedFromTheFailedPanel) {
  build();
  start();
  touch(ItemType::Ancient, 10);
  touch(ItemType::Future, 20);  // progress +10 on the ancient way: the end fails the run
  rideToTheEnd();
  ASSERT_TRUE(stepUntil([&] { return state() == PlayState::Fail; }, 5.f));
  EXPECT_EQ(s->ui->curState, UIState::Failed);
  s->step(2);
  EXPECT_TRUE(shown(UIState::Failed));
  EXPECT_FALSE(shown(UIState::Running));
  EXPECT_EQ(text(UIState::Failed, "Card/Note").text, "Your year points the wrong way");

  click(UIState::Failed, "RetryBtn");
  EXPECT_EQ(state(), PlayState::Wait);
  EXPECT_EQ(s->ui->curState, UIState::Main);
  s->step();
  EXPECT_TRUE(shown(UIState::Main));
  EXPECT_FALSE(shown(UIState::Failed));
  EXPECT_EQ(text(UIState::Main, "LevelTxt").text, "Level1");
  EXPECT_EQ(s->level->curLevel(), 1);

  // The next run ends in a trap: the panel, shown again, names the new cause from its first
  // shown frame on.
  start();
  touch(ItemType::Future, 10);
  touch(ItemType::Trap, 0);
  for (int i = 0; i < 3 && !shown(UIState::Failed); ++i) s->step();
  ASSERT_TRUE(shown(UIState::Failed));
  EXPECT_EQ(text(UIState::Failed, "Card/Note").text, "A trap stopped you");
}

TEST_F(PanelRunTest, RetryTappedInTwoFramesInARowRetriesOnce) {
  build();
  auto lose = [&] {
    start();
    touch(ItemType::Trap, 0);
    s->step(2);  // the failed panel shows, then adds its listener
  };
  lose();
  ASSERT_TRUE(shown(UIState::Failed));
  const int waits = logs.count("切换游戏状态Wait");
  for (int i = 0; i < 2; ++i) {                  // the panel is still shown in the second frame
    s->world.input().pointerDown(270.f, 480.f);  // on the retry button
    s->world.input().pointerUp(270.f, 480.f);
    s->step();
  }
  EXPECT_EQ(logs.count("切换游戏状态Wait"), waits + 1);
  EXPECT_TRUE(shown(UIState::Main));
  EXPECT_FALSE(shown(UIState::Failed));
  // The next lost run shows the failed panel alone: no switch was left waiting.
  lose();
  s->step(5);
  EXPECT_TRUE(shown(UIState::Failed));
  EXPECT_FALSE(shown(UIState::Main));
  EXPECT_EQ(s->ui->curState, UIState::Failed);
}

TEST_F(PanelRunTest, StartTapsDuringARunOrOnAResultPanelChangeNothing) {
  build();
  start();
  const int switches = logs.count("切换游戏状态");
  click(UIState::Main, "Mask");
  s->step(2);
  EXPECT_EQ(state(), PlayState::Walk);
  EXPECT_EQ(s->ui->curState, UIState::Running);
  EXPECT_TRUE(shown(UIState::Running));
  touch(ItemType::Trap, 0);
  s->step(2);
  click(UIState::Main, "Mask");
  s->step(2);
  EXPECT_EQ(state(), PlayState::Fail);
  EXPECT_TRUE(shown(UIState::Failed));
  EXPECT_EQ(logs.count("切换游戏状态"), switches + 1);  // only the trap's
}

TEST_F(PanelRunTest, ItemTouchesPulseUntilThePlayerSwitchesHapticsOff) {
  Velquin::Haptics::Pulsewright::ResetForNewLaunch();
  eng::haptics::setBackend(nullptr);
  auto& rec = eng::haptics::defaultRecorder();
  build();
  start();
  touch(ItemType::Future, 10);  // the choice: a medium pulse
  touch(ItemType::Ancient, 5);  // later items: light pulses
  touch(ItemType::Trap, 0);     // traps: none
  EXPECT_EQ(rec.pulseCount(eng::HapticKind::MediumImpact), 1);
  EXPECT_EQ(rec.pulseCount(eng::HapticKind::LightImpact), 1);
  EXPECT_EQ(rec.pulseCount(), 2);

  Velquin::Haptics::Pulsewright::Switch();  // off, as the button does
  s->step(2);
  click(UIState::Failed, "RetryBtn");
  s->step();
  start();
  touch(ItemType::Future, 10);
  touch(ItemType::Future, 10);
  EXPECT_EQ(rec.pulseCount(), 2);
  Velquin::Haptics::Pulsewright::ResetForNewLaunch();
}

TEST_F(PanelRunTest, TheTitleHintBreathesBetweenItsAuthoredLookAndTheBreathEnds) {
  build([](gametest::TestScene& scene) {
    eng::Object* tip = scene.panels[0]->find("Tip");
    tip->get<eng::Text>()->setOutlineWidth(0.3f);
    tip->setLocalScale(eng::Vec3(0.8f));
  });
  eng::Text& tip = text(UIState::Main, "Tip");
  const auto width = [&] { return tip.getFloat("_OutlineWidth"); };
  const auto scale = [&] { return tip.object().localScale().x; };
  // One leg each second: authored -> (0, 1.1) -> authored -> ...
  s->step(59);
  EXPECT_NEAR(width(), 0.f, 1e-3f);
  EXPECT_NEAR(scale(), 1.1f, 1e-3f);
  s->step(60);
  EXPECT_NEAR(width(), 0.3f, 1e-3f);
  EXPECT_NEAR(scale(), 0.8f, 1e-3f);
  // It keeps breathing while the title is hidden.
  start();
  s->step(60);
  EXPECT_NEAR(width(), 0.f, 2e-2f);
}

}  // namespace
