// Whole levels played headless by the automatic player from a fresh preference store.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/run/game_manager.h"
#include "game/run/play_state_manager.h"
#include "game/world/scene_manager.h"
#include "tests/e2e/play_harness.h"

namespace e2e {
namespace {

namespace M = Velquin::Manager;
using Velquin::Enum::ChooseWay;

// The coins a won battle pays for a progress: |P| / (150 / 50), cut to a multiple of 5, at least 1.
int coinsFor(int progress) {
  const int raw = std::abs(progress) / (150 / 50);
  const int q = raw / 5;
  return q != 0 ? q * 5 : 1;
}

TEST(LevelRun, FiveLevelsFromAFreshStoreCycleTheTemplatesAndPayByTheBattleRule) {
  PlayConfig cfg;
  cfg.levels = 5;
  cfg.seed = 3;
  PlayHarness h(cfg);
  const PlayResult r = h.run();
  ASSERT_TRUE(r.finished) << "stopped after " << r.frames << " frames";
  EXPECT_EQ(r.claims, 5);

  // Each level: Wait (the start) -> Walk -> Battle -> AfterBattle -> Win -> Wait.
  const std::vector<std::string> perLevel{"Walk", "Battle", "AfterBattle", "Win", "Wait"};
  ASSERT_EQ(r.states.size(), 5 * perLevel.size());
  for (size_t i = 0; i < r.states.size(); ++i)
    EXPECT_EQ(r.states[i], perLevel[i % perLevel.size()]) << "state line " << i;

  // Four templates: levels 1..5 use templates 1, 2, 3, 4, 1, and level 6 is built after the claim.
  const auto& names = h.scene().levelNames;
  ASSERT_EQ(names.size(), 4u);
  ASSERT_EQ(r.levelsLoaded.size(), 6u);
  for (size_t i = 0; i < r.levelsLoaded.size(); ++i)
    EXPECT_EQ(r.levelsLoaded[i], names[i % names.size()]) << "level line " << i;

  ASSERT_EQ(r.runs.size(), 5u);
  int sum = 0;
  for (const RunRecord& run : r.runs) {
    EXPECT_FALSE(run.failed);
    EXPECT_NE(run.way, ChooseWay::None);
    // The progress points the chosen way, and the coins follow it.
    EXPECT_TRUE(run.way == ChooseWay::Future ? run.progress > 0 : run.progress < 0) << run.progress;
    EXPECT_EQ(run.hitCoin, coinsFor(run.progress)) << "progress " << run.progress;
    sum += run.hitCoin;
  }
  EXPECT_EQ(r.vlqLevel, 6);
  EXPECT_EQ(r.vlqCoin, sum);
  // The player collects: a level pays well above the minimum.
  EXPECT_GE(sum, 5 * 20);
}

// The way asked for is the way played, for both eras.
TEST(LevelRun, TheAskedWayIsPlayed) {
  for (auto [choice, way] : {std::pair{devtools::WayChoice::Future, ChooseWay::Future},
                             std::pair{devtools::WayChoice::Ancient, ChooseWay::Ancient}}) {
    PlayConfig cfg;
    cfg.way = choice;
    cfg.defaultWay = way == ChooseWay::Future ? ChooseWay::Ancient : ChooseWay::Future;
    PlayHarness h(cfg);
    const PlayResult r = h.run();
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0].way, way);
    EXPECT_GE(std::abs(r.runs[0].progress), 60);
  }
}

TEST(LevelRun, ALosingRunFailsOnATrapOrTheWrongSignAndTheRetryLaysTheFailedWaysRows) {
  PlayConfig cfg;
  cfg.way = devtools::WayChoice::Future;
  cfg.lose = true;
  cfg.defaultWay = ChooseWay::Ancient;
  // The rows at the first Wait after the failure: names of the items on "Item/More".
  std::vector<std::string> moreAfterRetry;
  bool sawFail = false, captured = false;
  cfg.afterFrame = [&](eng::World&) {
    const auto state = M::PlayStateManager::Instance()->curState();
    if (state == Velquin::Enum::PlayState::Fail) sawFail = true;
    if (sawFail && !captured && state == Velquin::Enum::PlayState::Wait) {
      captured = true;
      for (const auto& point : M::SceneManager::Instance()->MorePoints())
        if (point && point->childCount() == 1) moreAfterRetry.push_back(point->child(0)->name());
    }
  };
  PlayHarness h(cfg);
  const PlayResult r = h.run();
  ASSERT_TRUE(r.finished);
  ASSERT_GE(r.runs.size(), 2u);
  const RunRecord& lost = r.runs[0];
  ASSERT_TRUE(lost.failed);
  EXPECT_EQ(lost.way, ChooseWay::Future);
  const bool trap = lost.failPosition < 0.97f;
  const bool wrongSign = lost.progress <= 0;
  EXPECT_TRUE(trap || wrongSign) << "position " << lost.failPosition << " progress "
                                 << lost.progress;
  // Fail -> Wait, then the level is played again and won.
  ASSERT_GE(r.states.size(), 3u);
  EXPECT_EQ(r.states[0], "Walk");
  EXPECT_EQ(r.states[1], "Fail");
  EXPECT_EQ(r.states[2], "Wait");
  ASSERT_FALSE(moreAfterRetry.empty());
  for (const auto& name : moreAfterRetry) EXPECT_EQ(name, "FutureItem(copy)");
  EXPECT_FALSE(r.runs.back().failed);
  EXPECT_EQ(r.vlqLevel, 2);
}

}  // namespace
}  // namespace e2e
