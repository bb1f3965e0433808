// The runner: start-up, the end of the track, battle taps, item contacts and avatar stages.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/spline/track_follower.h"
#include "game/player/battle_manager.h"
#include "game/player/emeny_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_manager.h"
#include "game/run/game_manager.h"
#include "game/world/object_behaviour.h"
#include "tests/game/play_scene.h"

namespace {

using playtest::PlayScene;
using Velquin::Enum::ChooseWay;
using Velquin::Enum::ItemType;
using Velquin::Enum::PlayState;
namespace M = Velquin::Manager;

int activeModels(const playtest::Runner& r) {
  int n = 0;
  for (auto* m : r.models) n += m->activeSelf() ? 1 : 0;
  return n;
}

TEST(RunnerStartTest, StageZeroModelOnlyAndNoErrors) {
  PlayScene s;
  EXPECT_EQ(s.state(), PlayState::Wait);
  EXPECT_EQ(activeModels(s.runner), 1);
  EXPECT_TRUE(s.runner.models[3]->activeSelf());
  EXPECT_EQ(M::PlayerManager::Instance()->curPlayerIndex(), 3);
  EXPECT_EQ(s.runner.player->Coin, 0);
  EXPECT_EQ(s.logs.count(eng::LogLevel::Error), 0);
  for (auto& l : s.logs.lines())
    if (l.level != eng::LogLevel::Info) ADD_FAILURE() << l.text;
}

}  // namespace

namespace {

// ---- the end of the track ----------------------------------------------------------------------

class EndOfTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.start();
    s.runner.track->stop();  // the runner stands where the test puts it
  }
  int reachEnds() const { return s.logs.count("切换游戏状态Battle"); }
  PlayScene s;
};

TEST_F(EndOfTrackTest, ReportedOnceAtPointNineSevenAndReArmedBelow) {
  s.jumpTo(0.9699f);
  s.frame(3);
  EXPECT_EQ(reachEnds(), 0);
  EXPECT_EQ(s.state(), PlayState::Walk);
  s.jumpTo(0.97f);
  s.frame();
  EXPECT_EQ(reachEnds(), 1);  // no way chosen: the battle starts
  s.jumpTo(1.f);
  s.frame(30);
  EXPECT_EQ(reachEnds(), 1);  // staying at the end, in Battle, does not report again
  s.jumpTo(0.5f);
  s.frame();
  s.jumpTo(0.98f);
  s.frame();
  EXPECT_EQ(reachEnds(), 2);
}

TEST_F(EndOfTrackTest, WrongSignFailsWithTheFailPose) {
  s.world.instantiate(*s.levelTemplate);  // a second level does not disturb the runner
  M::GameManager::Instance()->TriggerItem(ItemType::Future, 10, nullptr, true);
  s.setProgress(0);
  s.jumpTo(0.99f);
  s.frame();
  EXPECT_EQ(s.state(), PlayState::Fail);
}

}  // namespace
