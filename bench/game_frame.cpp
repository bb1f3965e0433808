// Game frames of a running level and of the boss battle, with the play test scene: time per frame
// and heap allocations per frame (0 in the steady state). The running frame has the runner
// steering, 60 track items updating their looks and year labels, the era environment's blending
// routines, the camera anchor and the light; the battle frame has taps, attacks, blows and hurt
// reactions raised by the clips, with a boss that does not fall. The displayed frame runs the
// running level by the game clock at 120, 60 and 30 Hz.
#include <benchmark/benchmark.h>

#include "bench/common/alloc_counter.h"
#include "engine/core/fixed_clock.h"
#include "engine/platform/haptics.h"
#include "engine/spline/track_follower.h"
#include "game/player/battle_manager.h"
#include "game/player/emeny_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/world/environment_manager.h"

// The play test scene is compiled into this benchmark (it has no library of its own).
#include "tests/game/play_fixture.cpp"
#include "tests/game/play_scene.cpp"

namespace {

namespace M = Velquin::Manager;
using playtest::PlayScene;

// Haptics that do nothing (the default backend records every pulse).
class SilentHaptics : public eng::HapticsBackend {
 public:
  void pulse(eng::HapticKind) override {}
  void startContinuous(float, float, float) override {}
  void stopContinuous() override {}
  std::string deviceModel() const override { return "bench"; }
};

void report(benchmark::State& state, uint64_t allocs, uint64_t frames) {
  state.counters["allocs_per_frame"] =
      benchmark::Counter(frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0);
}

void BM_RunningFrame(benchmark::State& state) {
  eng::haptics::setBackend(std::make_shared<SilentHaptics>());
  // 30 items a row, out of the runner's reach so that the rows stay as they are.
  PlayScene s({.rowPoints = 30, .widthLimit = 0.3f, .rowX = 3.f});
  s.start();
  s.jumpTo(0.15f);  // past the gates
  eng::Object* follow = s.world.findByName("Follow");
  s.world.input().pointerDown(270.f, 400.f);
  float finger = 270.f, turn = 0.f;
  uint64_t frames = 0, allocs = 0;
  int n = 0;
  auto oneFrame = [&] {
    finger += (n / 20) % 2 ? -6.f : 6.f;  // a drag left and right
    s.world.input().pointerMove(finger, 400.f);
    turn += 0.5f;
    follow->setEulerAngles({0.f, turn, 0.f});
    s.frame();
    ++n;
  };
  for (int i = 0; i < 240; ++i) oneFrame();  // warm up: capacities settle
  for (auto _ : state) {
    if (n % 120 == 0 || s.runner.track->relativePosition() > 0.9f) {
      state.PauseTiming();  // keep the run going: blends restarted, the runner back on the track
      M::EnvironmentManager::Instance()->SetEnvironment((n / 120) % 2 ? 80.f : -80.f);
      if (s.runner.track->relativePosition() > 0.9f) s.jumpTo(0.15f);
      state.ResumeTiming();
    }
    const uint64_t before = bench::allocationCount();
    oneFrame();
    allocs += bench::allocationCount() - before;
    ++frames;
  }
  report(state, allocs, frames);
  state.counters["items"] = 60;
  eng::haptics::setBackend(nullptr);
}
BENCHMARK(BM_RunningFrame)->Unit(benchmark::kMicrosecond);

// One displayed frame of a running level at a display rate (the argument, in Hz): a pointer sample,
// the game clock's steps for 1/rate s of real time (none or one at 120 Hz, two at 30 Hz), as a
// window or the browser runs them. Drawing is bench_render_frame's.
void BM_DisplayedFrame(benchmark::State& state) {
  eng::haptics::setBackend(std::make_shared<SilentHaptics>());
  PlayScene s({.rowPoints = 30, .widthLimit = 0.3f, .rowX = 3.f});
  s.start();
  s.jumpTo(0.15f);
  const double rate = double(state.range(0));
  eng::FixedClock clock;
  s.world.input().pointerDown(270.f, 400.f);
  float finger = 270.f;
  uint64_t frames = 0, allocs = 0, steps = 0;
  int n = 0;
  auto oneFrame = [&] {
    finger += (n / 20) % 2 ? -3.f : 3.f;
    s.world.input().pointerMove(finger, 400.f);
    const int k = clock.advance(1.0 / rate);
    for (int i = 0; i < k; ++i) s.world.step(float(eng::FixedClock::kStep));
    ++n;
    return k;
  };
  for (int i = 0; i < 240; ++i) oneFrame();
  for (auto _ : state) {
    if (n % 240 == 0 || s.runner.track->relativePosition() > 0.9f) {
      state.PauseTiming();
      M::EnvironmentManager::Instance()->SetEnvironment((n / 240) % 2 ? 80.f : -80.f);
      if (s.runner.track->relativePosition() > 0.9f) s.jumpTo(0.15f);
      state.ResumeTiming();
    }
    const uint64_t before = bench::allocationCount();
    steps += uint64_t(oneFrame());
    allocs += bench::allocationCount() - before;
    ++frames;
  }
  report(state, allocs, frames);
  state.counters["steps_per_frame"] =
      benchmark::Counter(frames ? double(steps) / double(frames) : 0.0);
  eng::haptics::setBackend(nullptr);
}
BENCHMARK(BM_DisplayedFrame)->Arg(120)->Arg(60)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_BattleFrame(benchmark::State& state) {
  eng::haptics::setBackend(std::make_shared<SilentHaptics>());
  PlayScene s({.rowPoints = 30, .rowX = 3.f});
  s.start();
  s.setProgress(60);  // stage 1
  s.frame();
  s.reachEnd();
  M::BattleManager* battle = M::BattleManager::Instance();
  battle->emenyBehaviour()->HP = 1e9f;  // the fight goes on for ever
  uint64_t frames = 0, allocs = 0;
  auto oneFrame = [&] {
    if (!battle->IsAnimation) s.tap();
    s.frame();
  };
  for (int i = 0; i < 600; ++i) oneFrame();  // the end door, then a few exchanges
  const size_t logLines = s.logs.lines().size();
  for (auto _ : state) {
    const uint64_t before = bench::allocationCount();
    oneFrame();
    allocs += bench::allocationCount() - before;
    ++frames;
  }
  report(state, allocs, frames);
  state.counters["boss_hp"] = battle->emenyBehaviour()->HP;
  state.counters["log_lines"] = static_cast<double>(s.logs.lines().size() - logLines);
  eng::haptics::setBackend(nullptr);
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
