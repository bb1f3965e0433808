// A frame of 1,000 objects, each with one small per-frame behaviour and one running routine:
// time per frame and heap allocations per frame (must be 0 in the steady state).
#include <benchmark/benchmark.h>

#include "bench/common/alloc_counter.h"
#include "engine/core/world.h"

namespace {

struct Spinner : eng::Behaviour {
  float angle = 0.f;
  int ticks = 0;
  void onUpdate() override {
    angle += 90.f * eng::time::delta();
    object().setLocalEulerAngles({0.f, angle, 0.f});
  }
  eng::Routine pulse() {
    for (;;) {
      ++ticks;
      co_await eng::nextFrame();
      co_await eng::waitSeconds(0.05f);
    }
  }
};

void BM_CoreFrame1000(benchmark::State& state) {
  eng::World world;
  eng::Object* root = world.create("root");
  for (int i = 0; i < 1000; ++i) {
    auto* s = world.create("o" + std::to_string(i), root)->add<Spinner>();
    s->startRoutine(s->pulse());
  }
  for (int i = 0; i < 120; ++i) world.step(1.f / 60.f);  // warm up: capacities settle
  const uint64_t before = bench::allocationCount();
  uint64_t frames = 0;
  for (auto _ : state) {
    world.step(1.f / 60.f);
    ++frames;
  }
  const uint64_t allocs = bench::allocationCount() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0);
  state.counters["objects"] = 1000;
}
BENCHMARK(BM_CoreFrame1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
