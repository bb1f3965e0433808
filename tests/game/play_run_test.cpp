// Whole runs played headless on the real track: steer onto the ancient gate and items, reach the
// end, fight, watch the boss fly onto its marker, win and complete the level; and a run that a
// trap ends, followed by retries that meet the trap again.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/platform/prefs.h"
#include "engine/spline/track_follower.h"
#include "game/player/battle_manager.h"
#include "game/player/emeny_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/world/scene_manager.h"
#include "tests/game/play_scene.h"

namespace {

using playtest::PlayScene;
using Velquin::Enum::ChooseWay;
using Velquin::Enum::ItemType;
using Velquin::Enum::PlayState;
namespace M = Velquin::Manager;

// Drags the finger left for a few frames and keeps it down: the runner steers to the left limit.
void steerLeft(PlayScene& s) {
  float x = 300.f;
  s.world.input().pointerDown(x, 400.f);
  s.frame();
  for (int i = 0; i < 20; ++i) {
    x -= 25.f;
    s.world.input().pointerMove(x, 400.f);
    s.frame();
  }
}

TEST(WholeRunTest, AncientWayFromTheStartTapToTheNextLevel) {
  PlayScene s({.defaultWay = ChooseWay::Future, .itemPoints = 20});
  M::GameManager* game = M::GameManager::Instance();
  s.start();
  steerLeft(s);
  EXPECT_NEAR(s.runner.object->localPosition().x, -1.f, 0.2f);

  // The ancient gate chooses the way; the rows are laid out again for it.
  ASSERT_TRUE(s.frameUntil([&] { return game->chooseWay() != ChooseWay::None; }, 400));
  EXPECT_EQ(game->chooseWay(), ChooseWay::Ancient);
  EXPECT_EQ(game->Progress, -20);
  EXPECT_FALSE(M::SceneManager::Instance()->Doors()->child(0)->activeSelf());

  // Three ancient items on the left row: -80, stage -1.
  ASSERT_TRUE(s.waitFor(PlayState::Battle, 2400));
  EXPECT_EQ(game->Progress, -80);
  EXPECT_EQ(s.runner.player->lastLevel, -1);
  EXPECT_TRUE(s.runner.models[2]->activeSelf());
  s.world.input().pointerUp(0.f, 400.f);

  const int blows = s.fight();
  EXPECT_EQ(blows, 4);  // 25 a blow at stage -1
  EXPECT_EQ(s.state(), PlayState::AfterBattle);
  EXPECT_EQ(M::BattleManager::Instance()->HitCoin, 25);  // 80 / 3 = 26, cut to 25
  ASSERT_TRUE(s.waitFor(PlayState::Win, 400));
  EXPECT_EQ(s.running->notifications, 1);

  // The claim completes the level: the next one is built around the reset runner.
  M::LevelManager::Instance()->Completed();
  s.frame();
  EXPECT_EQ(s.state(), PlayState::Wait);
  EXPECT_EQ(eng::Prefs::get().getInt("VLQLevel"), 2);
  EXPECT_FLOAT_EQ(s.runner.player->ATK, 20.f);
  EXPECT_FLOAT_EQ(M::BattleManager::Instance()->emenyPercent, 1.f);
  EXPECT_FLOAT_EQ(M::BattleManager::Instance()->emenyBehaviour()->HP, 100.f);
  EXPECT_EQ(s.runner.object->localPosition(), eng::Vec3(0.f));
  EXPECT_EQ(s.logs.count(eng::LogLevel::Error), 0);

  // And the next run starts as the first did.
  s.start();
  EXPECT_EQ(s.state(), PlayState::Walk);
  s.frame(30);
  EXPECT_GT(s.runner.track->relativePosition(), 0.02f);
}

TEST(WholeRunTest, ATrapEndsTheRunAndTheRetryMeetsItAgain) {
  PlayScene s({.itemPoints = 20});
  M::GameManager* game = M::GameManager::Instance();
  s.start();
  // A trap in the runner's lane, beyond the gates.
  eng::Object* trap = s.spawnItem(ItemType::Trap, 0, {0.f, 0.f, 20.f});
  ASSERT_TRUE(s.waitFor(PlayState::Fail, 600));
  EXPECT_EQ(game->Progress, 0);  // the trap changes no progress
  EXPECT_FLOAT_EQ(game->follower()->speed(), 0.f);
  EXPECT_TRUE(s.modelAnimator()->getBool("fail"));
  EXPECT_FALSE(trap->activeSelf());
  const float stopped = game->follower()->relativePosition();
  s.frame(60);
  EXPECT_FLOAT_EQ(game->follower()->relativePosition(), stopped);

  // The retry lays the trap again where it stood, and the runner meets it at the same place.
  game->Restart();
  s.frame();
  EXPECT_EQ(s.state(), PlayState::Wait);
  EXPECT_FALSE(s.modelAnimator()->getBool("fail"));
  EXPECT_TRUE(trap->activeSelf());
  EXPECT_EQ(trap->position(), eng::Vec3(0.f, 0.f, 20.f));
  s.start();
  ASSERT_TRUE(s.waitFor(PlayState::Fail, 600));
  EXPECT_FLOAT_EQ(game->follower()->relativePosition(), stopped);

  // With the trap taken off the track the run reaches the end with no way chosen: it still
  // fights.
  game->Restart();
  s.world.destroy(trap);
  s.frame();
  s.start();
  ASSERT_TRUE(s.waitFor(PlayState::Battle, 2400));
  EXPECT_EQ(s.fight(), 5);
  ASSERT_TRUE(s.waitFor(PlayState::Win, 400));
  EXPECT_EQ(M::BattleManager::Instance()->HitCoin, 1);
}

}  // namespace
