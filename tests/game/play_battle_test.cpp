// The boss battle: blows to fall and coins won by progress, the boss's landing marker, the attack
// triggers by stage, the hurt reactions, and the reset of the runner's fight values.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/rig.h"
#include "engine/fx/particle_effect.h"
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

namespace {

// ---- attack and hurt triggers ------------------------------------------------------------------

TEST(TriggerHistoryTest, KeepsTheLatestNamesOnTopAndStaysBounded) {
  Velquin::Behaviour::TriggerStack history;
  const size_t total = Velquin::Behaviour::TriggerStack::kKept + 10;
  for (size_t i = 0; i < total; ++i) history.push("quan" + std::to_string(i));
  EXPECT_EQ(history.size(), Velquin::Behaviour::TriggerStack::kKept);
  EXPECT_EQ(history.top(), "quan" + std::to_string(total - 1));
  history.emplace("gethurt2");
  EXPECT_EQ(history.top(), "gethurt2");
  EXPECT_EQ(history.size(), Velquin::Behaviour::TriggerStack::kKept);
}

TEST(AttackTriggerTest, NamesByStageAndEveryNumberOccurs) {
  struct Case {
    int stage;
    std::set<std::string> names;
  };
  const Case cases[] = {{2, {"qiang1"}},
                        {3, {"jian1", "jian2"}},
                        {-2, {"jian1", "jian2"}},
                        {-3, {"zhang1", "zhang2"}},
                        {-1, {"quan1", "quan2", "quan3"}},
                        {0, {"quan1", "quan2", "quan3"}},
                        {1, {"quan1", "quan2", "quan3"}}};
  PlayScene s;
  Velquin::Behaviour::PlayerBehaviour* runner = s.runner.player;
  eng::Animator* animator = s.modelAnimator();
  for (const Case& c : cases) {
    runner->lastLevel = c.stage;
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
      runner->object().setLocalEulerAngles({0.f, 25.f, 0.f});
      bool called = false;
      runner->Attack([&] { called = true; });
      EXPECT_TRUE(called);
      EXPECT_NEAR(runner->object().localEulerAngles().y, 0.f, 1e-4f);  // faces forward
      s.frame();
      seen.insert(animator->currentState());
      animator->play("battleidle");
    }
    EXPECT_EQ(seen, c.names) << "stage " << c.stage;
  }
}

TEST(HurtTest, TheRunnersBarEmptiesAndTheFightGoesOn) {
  PlayScene s;
  M::BattleManager* battle = M::BattleManager::Instance();
  eng::Animator* animator = s.modelAnimator();
  animator->setBool("battleidle", true);
  std::set<std::string> hurts;
  const float expected[] = {0.8f, 0.6f, 0.4f, 0.2f, 0.f, -0.2f};
  for (float want : expected) {
    battle->GetDamager("player");
    EXPECT_NEAR(battle->playerPercent, want, 1e-5f);
    animator->play("battleidle");  // hurts follow from the battle stance
    s.frame();
    hurts.insert(animator->currentState());
  }
  for (int i = 0; i < 30; ++i) {
    battle->GetDamager("player");
    animator->play("battleidle");
    s.frame();
    hurts.insert(animator->currentState());
  }
  EXPECT_EQ(hurts, (std::set<std::string>{"gethurt1", "gethurt2", "gethurt3"}));
  EXPECT_TRUE(s.runner.hitFX->isPlaying());
  EXPECT_FLOAT_EQ(battle->emenyPercent, 1.f);  // only "player" hits the runner
  // Any other name, the empty one included, hits the boss.
  battle->GetDamager("");
  battle->GetDamager("Player");
  EXPECT_NEAR(battle->emenyPercent, 0.6f, 1e-5f);
}

TEST(HurtTest, TheBossFallsOnceAndLaterBlowsChangeNothing) {
  PlayScene s;
  s.start();
  s.setProgress(150);
  s.frame();
  s.reachEnd();
  ASSERT_EQ(s.fight(), 3);
  M::BattleManager* battle = M::BattleManager::Instance();
  Velquin::Behaviour::EmenyBehaviour* boss = battle->emenyBehaviour();
  EXPECT_TRUE(boss->Fallen());
  EXPECT_NEAR(battle->emenyPercent, -0.05f, 1e-5f);
  const eng::Vec3 flyingFrom = boss->object().localPosition();
  s.frame(10);
  const eng::Vec3 flown = boss->object().localPosition();
  ASSERT_NE(flown, flyingFrom);  // on its way to the marker
  // Blows from clips already under way, and the boss's own strike back.
  const float runnerHP = s.runner.player->HP;
  battle->GetDamager("late blow");
  battle->GetDamager("emeny");
  battle->EmenyAttack();
  s.frame(30);  // a strike would land within its clip's 0.4 s
  EXPECT_NEAR(battle->emenyPercent, -0.05f, 1e-5f);
  EXPECT_FLOAT_EQ(boss->HP, -5.f);
  EXPECT_FLOAT_EQ(s.runner.player->HP, runnerHP);
  EXPECT_EQ(s.logs.count("切换游戏状态AfterBattle"), 1);
  ASSERT_TRUE(s.waitFor(PlayState::Win, 400));
  s.frame(60);
  EXPECT_EQ(s.logs.count("切换游戏状态Win"), 1);
  EXPECT_EQ(s.running->notifications, 1);
}

TEST(EndDoorTest, ClearsAFlagLeftSetByAnEarlierBattle) {
  PlayScene s;
  s.start();
  M::BattleManager::Instance()->IsAnimation = true;  // an interrupted animation of the last fight
  s.reachEnd();
  s.frame(185);  // the end door's 3 s
  EXPECT_FALSE(M::BattleManager::Instance()->IsAnimation);
  EXPECT_TRUE(s.modelAnimator()->getBool("battleidle"));
  EXPECT_FALSE(s.modelAnimator()->getBool("walk"));
  EXPECT_EQ(s.fight(), 5);
}

TEST(EndDoorTest, BattleStanceShowsTheStagesWeaponAndRaisesTheAttackOnce) {
  struct Case {
    int progress;
    int weapon;  // entry of the weapon list shown, -1 none
    float atk;
  };
  for (const Case c : {Case{-150, 1, 35.f}, Case{-100, 0, 30.f}, Case{-60, -1, 25.f},
                       Case{20, -1, 20.f}, Case{120, 2, 30.f}, Case{150, 3, 35.f}}) {
    PlayScene s;
    s.start();
    s.setProgress(c.progress);
    s.frame();
    s.reachEnd();
    s.frame(200);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(s.runner.weapons[static_cast<size_t>(i)]->activeSelf(), i == c.weapon)
          << "progress " << c.progress << " weapon " << i;
    EXPECT_FLOAT_EQ(s.runner.player->ATK, c.atk) << "progress " << c.progress;
  }
}

}  // namespace

namespace {

TEST(CoinRuleTest, ACoinTotalOutsideTheDesignDoesNotDivideByZero) {
  // With more coins than progress points (or none) the points per coin would be 0.
  for (int total : {0, 200}) {
    PlayScene s;
    M::SceneManager::Instance()->EndTotalCoin = total;
    s.start();
    s.setProgress(60);
    s.frame();
    s.reachEnd();
    s.fight();
    ASSERT_EQ(s.state(), PlayState::AfterBattle) << total;
    EXPECT_EQ(M::BattleManager::Instance()->HitCoin, 60) << total;  // one point per coin
    EXPECT_TRUE(s.waitFor(PlayState::Win, 400)) << total;           // lands on the last marker
  }
}

}  // namespace
