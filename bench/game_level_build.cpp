// Level building with the game-core test scene: a level template with 60 item points (two rows
// of 28 points and one group of two) and 10 coin markers.
// - BM_LevelBuild: one InitScene (the old level's removal at the end of the frame excluded):
//   time per build (goal < 2 ms), objects made per build.
// - BM_RowRefill: the refill after the choice of way (DestoryItem + BuildItem) with a warm pool:
//   time per refill, objects made (goal 0) and heap allocations per refill.
#include <benchmark/benchmark.h>

#include "bench/common/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/prefs.h"
#include "game/world/object_pool.h"
#include "game/world/scene_manager.h"

// The test scene is compiled into this benchmark (it has no library of its own).
#define GAMETEST_SCENE_ONLY
#include "tests/game/test_scene.cpp"

namespace {

using Velquin::Enum::ChooseWay;

gametest::TestSceneOptions LevelOptions() {
  gametest::TestSceneOptions o;
  o.levels = 2;
  o.plainPoints = 28;
  o.groups = true;
  return o;
}

// Everything the scene needs outside the world: a memory store and a quiet log.
struct Quiet {
  Quiet() {
    eng::random::seed(1);
    eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
    eng::log::setConsoleEnabled(false);
  }
  ~Quiet() { eng::log::setConsoleEnabled(true); }
};

void BM_LevelBuild(benchmark::State& state) {
  Quiet quiet;
  eng::World world;
  gametest::TestScene scene(world, LevelOptions());
  scene.wake();
  Velquin::Manager::SceneManager* sm = scene.scene;
  Velquin::Manager::ObjectPool* pool = scene.pool;
  if (sm->MorePoints().size() + sm->LessPoints().size() != 2 * (1 + 28 + 3)) {
    state.SkipWithError("unexpected row size");
    return;
  }
  const size_t created = pool->createdCount();
  uint64_t builds = 0;
  for (auto _ : state) {
    sm->InitScene();
    state.PauseTiming();
    world.step(gametest::kDt);  // the replaced level goes at the end of the frame
    state.ResumeTiming();
    ++builds;
  }
  state.counters["objects_made_per_build"] =
      static_cast<double>(pool->createdCount() - created) / static_cast<double>(builds);
  state.counters["markers"] = static_cast<double>(sm->EndPoint()->childCount() - 1);
}
BENCHMARK(BM_LevelBuild)->Unit(benchmark::kMicrosecond);

void BM_RowRefill(benchmark::State& state) {
  Quiet quiet;
  eng::World world;
  gametest::TestScene scene(world, LevelOptions());
  scene.wake();
  Velquin::Manager::SceneManager* sm = scene.scene;
  Velquin::Manager::ObjectPool* pool = scene.pool;
  // Warm: one refill of each way has put enough items of both kinds through the pool.
  sm->DestoryItem();
  sm->BuildItem(ChooseWay::Future);
  sm->DestoryItem();
  sm->BuildItem(ChooseWay::Ancient);
  const size_t created = pool->createdCount();
  const uint64_t allocs = bench::allocationCount();
  uint64_t refills = 0;
  for (auto _ : state) {
    sm->DestoryItem();
    sm->BuildItem((refills & 1) ? ChooseWay::Ancient : ChooseWay::Future);
    ++refills;
  }
  state.counters["objects_made"] = static_cast<double>(pool->createdCount() - created);
  state.counters["allocs_per_refill"] =
      static_cast<double>(bench::allocationCount() - allocs) / static_cast<double>(refills);
}
BENCHMARK(BM_RowRefill)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
