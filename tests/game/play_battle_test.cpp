// The boss battle: blows to fall and coins won by progress, the boss's landing marker, the attack
// triggers by stage, the hurt reactions, and the reset of the runner's fight values.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/rig.h"
#include "game/player/battle_manager.h"
#include "game/player/emeny_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/world/scene_manager.h"
#include "tests/game/play_scene.h"

namespace {

using playtest::PlayScene;
using Velquin::Enum::ChooseWay;
using Velquin::Enum::PlayState;
namespace M = Velquin::Manager;

struct FightCase {
  int progress;
  int stage;
  int blows;
  int coins;
};

void PrintTo(const FightCase& c, std::ostream* os) {
  *os << "progress " << c.progress << ", stage " << c.stage;
}

class FightTest : public ::testing::TestWithParam<FightCase> {};

TEST_P(FightTest, BlowsToFallCoinsWonAndTheLandingMarker) {
  const FightCase c = GetParam();
  PlayScene s({.defaultWay = c.progress < 0 ? ChooseWay::Ancient : ChooseWay::Future});
  s.start();
  s.setProgress(c.progress);
  s.frame();  // the stage follows the progress while walking
  ASSERT_EQ(s.runner.player->lastLevel, c.stage);
  s.reachEnd();
  ASSERT_EQ(s.state(), PlayState::Battle);

  M::BattleManager* battle = M::BattleManager::Instance();
  Velquin::Behaviour::EmenyBehaviour* boss = battle->emenyBehaviour();
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(s.fight(), c.blows);
  EXPECT_FLOAT_EQ(s.runner.player->ATK, 20.f + 5.f * static_cast<float>(std::abs(c.stage)));
  EXPECT_EQ(s.state(), PlayState::AfterBattle);
  EXPECT_LE(boss->HP, 0.f);
  EXPECT_GT(boss->master->mappingWeight, 0.99f);  // the rig took over
  EXPECT_FLOAT_EQ(boss->master->pinWeight, 0.35f);
  EXPECT_EQ(battle->HitCoin, c.coins);
  // The win pose at once, the weapon hidden.
  EXPECT_TRUE(s.modelAnimator()->getBool("win"));
  EXPECT_FALSE(s.modelAnimator()->getBool("battleidle"));
  for (auto* w : s.runner.weapons) EXPECT_FALSE(w->activeSelf());

  ASSERT_TRUE(s.waitFor(PlayState::Win, 400));
  eng::Object* end = M::SceneManager::Instance()->EndPoint();
  const size_t marker = static_cast<size_t>(c.coins / 5);
  const eng::Vec3 expected = end->child(marker)->localPosition() + end->localPosition();
  EXPECT_NEAR(glm::distance(boss->object().localPosition(), expected), 0.f, 1e-3f);
  EXPECT_EQ(s.running->notifications, 1);  // the win callback hands over to the completed panel

  // The restart brings the fight values back.
  M::GameManager::Instance()->Restart();
  s.frame();
  EXPECT_FLOAT_EQ(s.runner.player->ATK, 20.f);
  EXPECT_FLOAT_EQ(s.runner.player->HP, 100.f);
  EXPECT_EQ(s.runner.player->lastLevel, 0);
  EXPECT_TRUE(s.runner.models[3]->activeSelf());
  EXPECT_EQ(s.logs.count(eng::LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(ByProgress, FightTest,
                         ::testing::Values(FightCase{0, 0, 5, 1}, FightCase{14, 0, 5, 1},
                                           FightCase{60, 1, 4, 20}, FightCase{-100, -2, 4, 30},
                                           FightCase{149, 2, 4, 45}, FightCase{150, 3, 3, 50},
                                           FightCase{-150, -3, 3, 50}));

}  // namespace
