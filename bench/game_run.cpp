// The whole game, timed: a level played headless by the automatic player without rendering (wall
// time against the game time it covers, and heap allocations per frame), rendered frames of a run
// at 540x960 (frames per second), and start-up (scene built and woken, first frame rendered).
#include <benchmark/benchmark.h>

// Native builds link the renderer and the headless backend into every benchmark.
#ifndef __EMSCRIPTEN__
#define VELQUIN_BENCH_RENDER 1
#endif

#include <chrono>
#include <memory>
#include <optional>

#include "bench/common/alloc_counter.h"
#include "content/scene.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "game/devtools/autoplay.h"
#include "game/foundation/config.h"
#include "game/run/play_state_manager.h"
#ifdef VELQUIN_BENCH_RENDER
#include "backends/backend.h"
#include "engine/render/gl_renderer.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Velquin::Enum::PlayState;
constexpr float kStep = 1.f / 60.f;

struct Game {
  std::unique_ptr<eng::World> world;
  std::unique_ptr<devtools::AutoPlayer> player;

  explicit Game(uint64_t seed, int w = 540, int h = 960) {
    eng::log::setConsoleEnabled(false);
    eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
    eng::random::seed(seed);
    Velquin::Data::Config::DefaultWay = Velquin::Enum::ChooseWay::Future;
    eng::screen::setSize(w, h);
    world = std::make_unique<eng::World>();
    std::string err;
    if (!content::buildScene(*world, err)) throw std::runtime_error(err);
    devtools::AutoPlayOptions o;
    o.seed = seed;
    o.maxClaims = 1;
    player = std::make_unique<devtools::AutoPlayer>(o);
  }
  void frame() {
    player->beforeFrame(*world);
    world->step(kStep);
  }
  PlayState state() const { return Velquin::Manager::PlayStateManager::Instance()->curState(); }
};

// One iteration = one whole level, from the title to the claim.
void BM_LevelHeadless(benchmark::State& state) {
  double wall = 0.0, game = 0.0;
  uint64_t frames = 0, allocs = 0, walkFrames = 0, walkAllocs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Game g(uint64_t(state.iterations()) + 1);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    uint64_t n = 0;
    while (g.player->claims() < 1 && n < 60 * 180) {
      const bool walking = g.state() == PlayState::Walk && n > 0;
      const uint64_t before = bench::allocationCount();
      g.frame();
      const uint64_t used = bench::allocationCount() - before;
      allocs += used;
      if (walking && g.state() == PlayState::Walk) {
        ++walkFrames;
        walkAllocs += used;
      }
      ++n;
    }
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    game += double(n) * kStep;
    frames += n;
    state.PauseTiming();
    g.world.reset();
    state.ResumeTiming();
  }
  state.counters["game_s_per_level"] = game / double(state.iterations());
  state.counters["wall_per_game_time"] = wall / game;
  state.counters["us_per_frame"] = wall * 1e6 / double(frames);
  state.counters["allocs_per_frame"] = double(allocs) / double(frames);
  state.counters["allocs_per_walk_frame"] =
      walkFrames ? double(walkAllocs) / double(walkFrames) : 0.0;
}
BENCHMARK(BM_LevelHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef VELQUIN_BENCH_RENDER
struct Gl {
  std::unique_ptr<eng::backend::Backend> backend;
  eng::render::Renderer renderer;
  bool ok = false;
  Gl() {
    backend = eng::backend::makeHeadlessBackend();
    eng::backend::BackendConfig cfg;
    cfg.width = 540;
    cfg.height = 960;
    ok = backend->open(cfg) && renderer.init(backend->isES());
  }
};
Gl& gl() {
  static Gl g;
  return g;
}

// Frames of a run (walking, then the battle), each stepped and rendered at 540x960.
void BM_RenderedRunFrame540x960(benchmark::State& state) {
  if (!gl().ok) {
    state.SkipWithError("no GL context");
    return;
  }
  Game g(5);
  while (g.state() != PlayState::Walk) g.frame();
  for (int i = 0; i < 300; ++i) g.frame();  // into the item rows
  const auto t0 = Clock::now();
  uint64_t frames = 0;
  for (auto _ : state) {
    g.frame();
    gl().renderer.render(*g.world, 540, 960);
    gl().renderer.finish();
    ++frames;
  }
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  state.counters["fps"] = double(frames) / s;
  state.counters["draw_calls"] = gl().renderer.stats().drawCalls;
}
BENCHMARK(BM_RenderedRunFrame540x960)->Unit(benchmark::kMillisecond)->Iterations(600);

// Scene built from the data files, woken, one frame stepped and rendered (GL context made before).
void BM_StartupToFirstFrame(benchmark::State& state) {
  if (!gl().ok) {
    state.SkipWithError("no GL context");
    return;
  }
  for (auto _ : state) {
    Game g(9);
    g.frame();
    gl().renderer.render(*g.world, 540, 960);
    gl().renderer.finish();
    state.PauseTiming();
    g.world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
#endif

}  // namespace

BENCHMARK_MAIN();
