// The runner: start-up, the end of the track, battle taps, item contacts and avatar stages.
#include <gtest/gtest.h>

#include <string>
#include <utility>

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

TEST(RunnerStartTest, CoinBalanceFromTheStore) {
  EXPECT_EQ(PlayScene({.storedCoin = 120}).runner.player->Coin, 120);
}

TEST(RunnerStartTest, StageZeroModelOnlyAndNoErrors) {
  PlayScene s;
  EXPECT_EQ(s.state(), PlayState::Wait);
  EXPECT_EQ(activeModels(s.runner), 1);
  EXPECT_TRUE(s.runner.models[3]->activeSelf());
  EXPECT_EQ(M::PlayerManager::Instance()->curPlayerIndex(), 3);
  EXPECT_EQ(s.runner.player->Coin, 0);
  EXPECT_EQ(s.logs.count(eng::LogLevel::Error), 0);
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

TEST_F(EndOfTrackTest, WrongSignFailsWithTheFailPoseUntilTheRestart) {
  s.touchGate(ChooseWay::Future);
  ASSERT_EQ(M::GameManager::Instance()->chooseWay(), ChooseWay::Future);
  s.setProgress(0);  // zero is the wrong sign for both ways
  s.reachEnd();
  EXPECT_EQ(s.state(), PlayState::Fail);
  EXPECT_TRUE(s.modelAnimator()->getBool("fail"));
  M::GameManager::Instance()->Restart();
  s.frame();
  EXPECT_EQ(s.state(), PlayState::Wait);
  EXPECT_FALSE(s.modelAnimator()->getBool("fail"));
}

}  // namespace

namespace {

// ---- battle taps -------------------------------------------------------------------------------

bool attacking(const PlayScene& s) {
  const std::string& st = s.modelAnimator()->currentState();
  for (const char* t : playtest::kAttackTriggers)
    if (st == t) return true;
  return false;
}

class BattleTapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.start();
    s.reachEnd();  // the battle timer starts counting in this frame
  }
  // Frames (with no input) until the battle timer has passed `seconds`.
  void waitBattle(float seconds) {
    while (battleTime_ < seconds) frame();
  }
  void frame() {
    s.frame();
    battleTime_ += playtest::kDt;
  }
  float bossHP() const { return M::BattleManager::Instance()->emenyBehaviour()->HP; }
  PlayScene s;
  float battleTime_ = playtest::kDt;
};

TEST_F(BattleTapTest, TapsBeforeThreeSecondsAreLostNotDeferred) {
  // Tap in every frame: the first attack comes in the first frame whose timer, before that
  // frame's time is added, has reached 3 s.
  float timer = playtest::kDt;  // after the frame that started the battle
  int expected = 1;
  while (timer < 3.0f) timer += playtest::kDt, ++expected;
  int first = 0;
  for (int k = 1; k <= expected + 5 && first == 0; ++k) {
    s.tap();
    s.frame();
    if (attacking(s)) first = k;
  }
  EXPECT_EQ(first, expected);
}

TEST_F(BattleTapTest, AnEarlyTapIsNotRemembered) {
  waitBattle(2.5f);
  s.tap();
  frame();
  waitBattle(3.5f);
  EXPECT_FALSE(attacking(s));
  EXPECT_FLOAT_EQ(bossHP(), 100.f);
  s.space();
  frame();
  EXPECT_TRUE(attacking(s));
}

TEST_F(BattleTapTest, TapAndSpaceInOneFrameGiveOneAttack) {
  waitBattle(3.5f);
  s.tap();
  s.space();
  frame();
  EXPECT_TRUE(attacking(s));
  waitBattle(6.f);
  EXPECT_FLOAT_EQ(bossHP(), 80.f);  // one blow of 20
}

TEST_F(BattleTapTest, TapsDuringAnAttackAnimationAreIgnored) {
  waitBattle(3.5f);
  M::BattleManager::Instance()->IsAnimation = true;
  for (int i = 0; i < 30; ++i) {
    s.tap();
    frame();
  }
  EXPECT_FALSE(attacking(s));
  EXPECT_FLOAT_EQ(bossHP(), 100.f);
  M::BattleManager::Instance()->IsAnimation = false;
  s.tap();
  frame();
  EXPECT_TRUE(attacking(s));
  EXPECT_TRUE(M::BattleManager::Instance()->IsAnimation);  // raised by the clip's IsAnim(1)
}

// ---- item contacts -----------------------------------------------------------------------------

class ContactTest : public ::testing::Test {
 protected:
  eng::Vec3 runnerAt() const { return s.runner.object->position(); }
  PlayScene s;
};

TEST_F(ContactTest, OutsideWalkNothingChanges) {
  eng::Object* item = s.spawnItem(ItemType::Future, 10, runnerAt());  // in Wait
  s.frame(2);
  EXPECT_EQ(M::GameManager::Instance()->Progress, 0);
  EXPECT_TRUE(item->activeSelf());
  EXPECT_EQ(item->parent(), nullptr);  // not taken back by the pool

  s.start();
  s.reachEnd();  // Battle: the end sequence may carry the runner through items
  eng::Object* late = s.spawnItem(ItemType::Ancient, 10, runnerAt());
  s.frame(2);
  EXPECT_EQ(M::GameManager::Instance()->Progress, 0);
  EXPECT_EQ(M::GameManager::Instance()->chooseWay(), ChooseWay::None);
  EXPECT_TRUE(late->activeSelf());
}

TEST_F(ContactTest, AnItemTouchedWhileWalkingIsApplied) {
  s.start();
  s.touchGate(ChooseWay::Future);  // +10, the rows are laid out again for the future way
  eng::Object* item = s.spawnItem(ItemType::Ancient, 12, runnerAt());
  s.frame();
  EXPECT_EQ(M::GameManager::Instance()->Progress, -2);
  EXPECT_EQ(M::GameManager::Instance()->chooseWay(), ChooseWay::Future);
  EXPECT_FALSE(item->activeSelf());  // back in the pool
}

TEST_F(ContactTest, AVolumeWithoutAnItemLogsOneRedLine) {
  s.start();
  s.runner.track->stop();
  eng::Object* stray = s.world.create("Stray");
  stray->add<eng::Collider>()->setBox({0.5f, 1.f, 0.5f}, {0.f, 1.f, 0.f});
  stray->setPosition(runnerAt());
  s.logs.clear();
  s.frame(3);
  EXPECT_EQ(s.logs.count("<color=#FF0000>"), 1);
  EXPECT_EQ(s.logs.count("Stray"), 1);
  EXPECT_EQ(s.logs.count(eng::LogLevel::Error), 0);  // an information line, not an error
  EXPECT_EQ(s.state(), PlayState::Walk);
  EXPECT_EQ(M::GameManager::Instance()->Progress, 0);
}

// ---- avatar stages -----------------------------------------------------------------------------

struct StageStep {
  int progress;
  int stage;
  int colour;  // +1 PlusColor, -1 SubColor, 0 no stage effect
};

TEST(StageTest, ThresholdsModelsAndEffectColourOnRiseAndFall) {
  PlayScene s;
  s.start();
  s.runner.track->stop();
  auto* glow = s.runner.levelFX->object().find("CenterGlow")->get<eng::ParticleEffect>();
  const eng::Color sentinel{0.3f, 0.3f, 0.3f, 0.75f};
  const StageStep steps[] = {{49, 0, 0},     {50, 1, 1},    {99, 1, 0},   {100, 2, 1},
                             {149, 2, 0},    {150, 3, 1},   {149, 2, -1}, {45, 0, -1},
                             {-49, 0, 0},    {-50, -1, -1}, {-99, -1, 0}, {-100, -2, -1},
                             {-150, -3, -1}, {-149, -2, 1}, {-45, 0, 1},  {0, 0, 0}};
  for (const StageStep& st : steps) {
    SCOPED_TRACE(st.progress);
    glow->setStartColor(sentinel);
    s.setProgress(st.progress);
    s.frame();
    EXPECT_EQ(s.runner.player->lastLevel, st.stage);
    EXPECT_EQ(M::PlayerManager::Instance()->curPlayerIndex(), st.stage + 3);
    EXPECT_EQ(activeModels(s.runner), 1);
    EXPECT_TRUE(s.runner.models[static_cast<size_t>(st.stage + 3)]->activeSelf());
    const eng::Color want = st.colour > 0   ? s.runner.player->PlusColor
                            : st.colour < 0 ? s.runner.player->SubColor
                                            : sentinel;
    const eng::Color got = glow->startColor();
    EXPECT_EQ(eng::Color(got.r, got.g, got.b, 1.f), eng::Color(want.r, want.g, want.b, 1.f));
    EXPECT_FLOAT_EQ(got.a, 0.75f);  // the alpha is kept
    if (st.colour != 0) {
      EXPECT_TRUE(s.modelAnimator()->getBool("walk"));
    }
  }
}

TEST(StageTest, ItemEffectColourKeepsEachChildsAlpha) {
  PlayScene s;
  const eng::Color plus = s.runner.player->PlusColor, sub = s.runner.player->SubColor;
  for (auto [id, want] : {std::pair{1, plus}, std::pair{0, sub}, std::pair{7, sub}}) {
    s.runner.player->PlayItemFX(id);
    const auto& kids = s.runner.itemFX->object().children();
    const float alphas[2] = {0.5f, 0.25f};
    for (size_t i = 0; i < 2; ++i) {
      const eng::Color c = kids[i]->get<eng::ParticleEffect>()->startColor();
      EXPECT_EQ(c, eng::Color(want.r, want.g, want.b, alphas[i])) << "id " << id;
    }
    EXPECT_TRUE(s.runner.itemFX->isPlaying());
  }
}

}  // namespace
