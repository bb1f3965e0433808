// The automatic players' own cost: the reading and planning each does before a frame while the
// runner rides (the game's own frame is not counted), for the perfect player and the human-like
// one side by side, with heap allocations per frame. The playtest's whole cost (16 levels x 50
// runs on two cores) is measured by running it: `taskset -c 0,1 velquin --playtest --jobs 2`.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/common/alloc_counter.h"
#include "content/scene.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "game/devtools/autoplay.h"
#include "game/foundation/config.h"
#include "game/run/play_state_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
using Velquin::Enum::PlayState;

// One iteration = the ride of one level (levels 1..16 in turn), timing only the player's part.
void playerFrames(benchmark::State& state, devtools::Skill skill) {
  double playerSeconds = 0.0;
  uint64_t frames = 0, allocs = 0;
  int level = 0;
  for (auto _ : state) {
    state.PauseTiming();
    eng::log::setConsoleEnabled(false);
    eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
    eng::Prefs::get().setInt("VLQLevel", 1 + level++ % 16);
    eng::random::seed(uint64_t(level));
    eng::screen::setSize(540, 960);
    auto world = std::make_unique<eng::World>();
    std::string err;
    if (!content::buildScene(*world, err)) {
      state.SkipWithError(err.c_str());
      return;
    }
    devtools::AutoPlayOptions o;
    o.seed = uint64_t(level);
    o.maxClaims = 1;
    o.skill = skill;
    devtools::AutoPlayer player(o);
    state.ResumeTiming();
    for (int n = 0; n < 60 * 60; ++n) {
      const bool walking =
          Velquin::Manager::PlayStateManager::Instance()->curState() == PlayState::Walk;
      const auto t0 = Clock::now();
      const uint64_t before = bench::allocationCount();
      player.beforeFrame(*world);
      if (walking) {
        playerSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        allocs += bench::allocationCount() - before;
        ++frames;
      }
      world->step(1.f / 60.f);
      const PlayState s = Velquin::Manager::PlayStateManager::Instance()->curState();
      if (walking && s != PlayState::Walk) break;
    }
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["us_per_frame"] = frames ? playerSeconds * 1e6 / double(frames) : 0.0;
  state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0.0;
  state.counters["ride_frames"] = double(frames);
}

void BM_PerfectPlayerFrame(benchmark::State& s) { playerFrames(s, devtools::Skill::Perfect); }
void BM_HumanLikePlayerFrame(benchmark::State& s) { playerFrames(s, devtools::Skill::HumanLike); }

}  // namespace

BENCHMARK(BM_PerfectPlayerFrame)->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(BM_HumanLikePlayerFrame)->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK_MAIN();
