// Whole levels played headless by the automatic player from a fresh preference store.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/render/camera.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"
#include "game/run/game_manager.h"
#include "game/run/play_state_manager.h"
#include "game/world/object_behaviour.h"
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

// Every template once and the first again: the level after the last starts the cycle over.
TEST(LevelRun, EveryLevelFromAFreshStoreThenTheCycleAgainPaysByTheBattleRule) {
  PlayConfig cfg;
  cfg.seed = 3;
  PlayHarness h(cfg);
  const auto& names = h.scene().levelNames;
  ASSERT_FALSE(names.empty());
  const int levels = int(names.size()) + 1;
  h.config().levels = levels;
  h.config().maxFrames = uint64_t(levels) * 60 * 60 * 2;
  const PlayResult r = h.run();
  ASSERT_TRUE(r.finished) << "stopped after " << r.frames << " frames";
  EXPECT_EQ(r.claims, levels);

  // Each level: Wait (the start) -> Walk -> Battle -> AfterBattle -> Win -> Wait.
  const std::vector<std::string> perLevel{"Walk", "Battle", "AfterBattle", "Win", "Wait"};
  ASSERT_EQ(r.states.size(), levels * perLevel.size());
  for (size_t i = 0; i < r.states.size(); ++i)
    EXPECT_EQ(r.states[i], perLevel[i % perLevel.size()]) << "state line " << i;

  // Levels 1..n use templates 1..n, level n + 1 the first again, and level n + 2 is built after
  // the last claim.
  ASSERT_EQ(r.levelsLoaded.size(), size_t(levels) + 1);
  for (size_t i = 0; i < r.levelsLoaded.size(); ++i)
    EXPECT_EQ(r.levelsLoaded[i], names[i % names.size()]) << "level line " << i;

  ASSERT_EQ(r.runs.size(), size_t(levels));
  int sum = 0;
  for (const RunRecord& run : r.runs) {
    EXPECT_FALSE(run.failed);
    EXPECT_NE(run.way, ChooseWay::None);
    // The progress points the chosen way, and the coins follow it.
    EXPECT_TRUE(run.way == ChooseWay::Future ? run.progress > 0 : run.progress < 0) << run.progress;
    EXPECT_EQ(run.hitCoin, coinsFor(run.progress)) << "progress " << run.progress;
    sum += run.hitCoin;
  }
  EXPECT_EQ(r.vlqLevel, levels + 1);
  EXPECT_EQ(r.vlqCoin, sum);
  // The player collects: a level pays well above the minimum.
  EXPECT_GE(sum, levels * 20);
}

// The automatic player, which sees everything and steers exactly, wins the first run of every
// shipped level on either way and several seeds. A level it cannot win (a trap across every lane,
// too few signs to point the year the right way) fails here with its name, not only as a silent
// Fail line in a log.
TEST(LevelRun, ThePerfectPlayerWinsEveryLevelsFirstRun) {
  std::vector<std::string> names;
  {
    PlayHarness probe(PlayConfig{});
    names = probe.scene().levelNames;
  }
  ASSERT_FALSE(names.empty());
  const std::pair<devtools::WayChoice, uint64_t> plays[] = {{devtools::WayChoice::Future, 1},
                                                            {devtools::WayChoice::Ancient, 2},
                                                            {devtools::WayChoice::Random, 3},
                                                            {devtools::WayChoice::Random, 4}};
  for (size_t level = 0; level < names.size(); ++level) {
    for (auto [way, seed] : plays) {
      PlayConfig cfg;
      cfg.startLevel = int(level) + 1;
      cfg.way = way;
      cfg.seed = seed;
      cfg.maxFrames = 60 * 60 * 2;
      PlayHarness h(cfg);
      const PlayResult r = h.run();
      ASSERT_FALSE(r.levelsLoaded.empty());
      EXPECT_EQ(r.levelsLoaded[0], names[level]);
      ASSERT_FALSE(r.runs.empty()) << names[level] << ": seed " << seed << ": no run ended";
      const RunRecord& run = r.runs[0];
      EXPECT_FALSE(run.failed) << names[level] << " (level " << level + 1 << "), seed " << seed
                               << ", way " << Velquin::Enum::ToString(run.way) << ": lost at "
                               << int(run.failPosition * 100.f) << " % of the track ("
                               << (run.failPosition < 0.97f ? "a trap" : "the wrong year")
                               << "), progress " << run.progress;
    }
  }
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

// The human-like player's hand follows its plan a reaction time (0.25 s, 15 frames) late and a
// little off; the perfect player's hand is its plan.
TEST(LevelRun, TheHumanLikePlayerSteersForWhatItSawAQuarterSecondAgo) {
  for (auto skill : {devtools::Skill::Perfect, devtools::Skill::HumanLike}) {
    PlayConfig cfg;
    cfg.skill = skill;
    cfg.seed = 5;
    cfg.way = devtools::WayChoice::Future;
    std::vector<float> plan, aim;
    PlayHarness* harness = nullptr;
    cfg.afterFrame = [&](eng::World&) {
      if (M::PlayStateManager::Instance()->curState() != Velquin::Enum::PlayState::Walk) return;
      plan.push_back(harness->player()->steerTarget());
      aim.push_back(harness->player()->aimTarget());
    };
    PlayHarness h(cfg);
    harness = &h;
    h.run();
    ASSERT_GT(plan.size(), 600u);
    // How far the hand is from the plan of `lag` frames before, on average.
    auto apart = [&](size_t lag) {
      double sum = 0.0;
      for (size_t i = lag; i < plan.size(); ++i) sum += std::abs(aim[i] - plan[i - lag]);
      return sum / double(plan.size() - lag);
    };
    if (skill == devtools::Skill::Perfect) {
      EXPECT_EQ(apart(0), 0.0);
      continue;
    }
    // Closest to the plan of a quarter of a second before, and off it by its aim error.
    const double late = apart(15);
    EXPECT_LT(late, apart(0) * 0.8);
    EXPECT_LT(late, apart(30) * 0.8);
    EXPECT_GT(late, 0.03);
    EXPECT_LT(late, 0.4);
  }
}

// The human-like player plans only with what the camera shows; the perfect player also with items
// beyond the screen's edges (round a bend, or just passed), which a person cannot see.
TEST(LevelRun, TheHumanLikePlayerPlansOnlyWithWhatIsOnScreen) {
  for (auto skill : {devtools::Skill::Perfect, devtools::Skill::HumanLike}) {
    PlayConfig cfg;
    cfg.skill = skill;
    cfg.seed = 2;
    cfg.startLevel = 8;  // a hairpin: much of the track ahead is off screen
    int frames = 0, beyond = 0;
    size_t shownBefore = SIZE_MAX;  // items on screen when the player last read the scene
    PlayHarness* harness = nullptr;
    std::vector<Velquin::Behaviour::ObjectBehaviour*> items;
    cfg.afterFrame = [&](eng::World&) {
      if (M::PlayStateManager::Instance()->curState() != Velquin::Enum::PlayState::Walk) {
        shownBefore = SIZE_MAX;
        return;
      }
      // The plan read the scene as the last frame left it: compare with what was shown then.
      if (shownBefore != SIZE_MAX) {
        ++frames;
        if (harness->player()->itemsConsidered() > shownBefore) ++beyond;
      }
      const eng::Camera* cam = eng::Camera::main();
      ASSERT_NE(cam, nullptr);
      items.clear();
      M::GameManager::Instance()->follower()->spline()->object().getAllInChildren(items, false);
      size_t shown = 0;
      for (auto* ob : items) {
        const eng::Vec3 s = cam->worldToScreenPoint(ob->object().position() + eng::Vec3(0, 1, 0));
        if (s.z > cam->nearPlane && s.x >= 0.f && s.x <= float(cam->pixelWidth()) && s.y >= 0.f &&
            s.y <= float(cam->pixelHeight()))
          ++shown;
      }
      shownBefore = shown;
    };
    PlayHarness h(cfg);
    harness = &h;
    h.run();
    ASSERT_GT(frames, 600);
    if (skill == devtools::Skill::HumanLike)
      EXPECT_EQ(beyond, 0) << "frames where the plan used an item off screen";
    else
      EXPECT_GT(beyond, 0) << "the perfect player should see round the bend";
  }
}

}  // namespace
}  // namespace e2e
