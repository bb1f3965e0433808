// Rendering cost on the headless backend (EGL surfaceless; llvmpipe without a GPU): a frame of a
// scene like a running level (curved track, 60 signs with labels, the runner, sky, water, the
// interface) against a frame that only clears, at 1080x1920 and 540x960, in the same run. Each
// scene benchmark measures its own clear-only baseline first and reports the ratio (goal <= 2),
// plus draw calls and heap allocations per frame (goal 0). Start-up to the first rendered frame is
// measured from backend creation to a finished frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "backends/backend.h"
#include "bench/common/alloc_counter.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/demo_scene.h"
#include "engine/render/gl_renderer.h"

namespace {

struct Gl {
  std::unique_ptr<eng::backend::Backend> backend;
  std::unique_ptr<eng::render::Renderer> renderer;
};

Gl& gl() {
  static Gl g = [] {
    Gl x;
    x.backend = eng::backend::makeHeadlessBackend();
    eng::backend::BackendConfig cfg;
    cfg.width = 1080;
    cfg.height = 1920;
    if (x.backend->open(cfg)) {
      x.renderer = std::make_unique<eng::render::Renderer>();
      if (!x.renderer->init(x.backend->isES())) x.renderer.reset();
    }
    return x;
  }();
  return g;
}

double clearFrameSeconds(eng::render::Renderer& r, int w, int h, int frames) {
  r.renderClearOnly(w, h, eng::Color{0.5f, 0.7f, 0.9f, 1});
  r.finish();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    r.renderClearOnly(w, h, eng::Color{0.5f, 0.7f, 0.9f, 1});
    r.finish();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / frames;
}

void BM_ClearOnly(benchmark::State& state) {
  auto* r = gl().renderer.get();
  if (!r) return state.SkipWithError("no headless GL context");
  const int w = int(state.range(0)), h = int(state.range(1));
  for (auto _ : state) {
    r->renderClearOnly(w, h, eng::Color{0.5f, 0.7f, 0.9f, 1});
    r->finish();
  }
}

void BM_RunningScene(benchmark::State& state) {
  auto* r = gl().renderer.get();
  if (!r) return state.SkipWithError("no headless GL context");
  const int w = int(state.range(0)), h = int(state.range(1));
  // Fourth argument: samples per pixel (anti-aliasing); without it, the renderer's own choice.
  const int asked = state.range(3);
  const int chosen = r->samples();
  if (asked > 0) r->setSamples(asked);
  eng::screen::setSize(w, h);
  eng::World world;
  eng::DemoSceneDesc desc;
  const int parts = int(state.range(2));  // bit 0 sky, 1 water, 2 items, 3 labels, 4 interface
  desc.sky = parts & 1;
  desc.water = parts & 2;
  desc.items = (parts & 4) ? 60 : 0;
  desc.labels = parts & 8;
  desc.interface = parts & 16;
  eng::DemoScene scene = eng::buildDemoScene(world, desc);
  r->setOverlayVisible(parts & 16);  // the frame-time overlay too: more interface text
  // Warm up: meshes uploaded, buffers grown to their steady size.
  for (int i = 0; i < 30; ++i) {
    world.step(1.f / 60.f);
    r->render(world, w, h);
  }
  r->finish();
  const double clear = clearFrameSeconds(*r, w, h, 60);
  const uint64_t allocsBefore = bench::allocationCount();
  double sceneSeconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    // The runner moves on, as in a level.
    scene.runner->translateWorld(eng::Vec3(0.f, 0.f, 0.05f));
    scene.camera->translateWorld(eng::Vec3(0.f, 0.f, 0.05f));
    const auto t0 = std::chrono::steady_clock::now();
    r->render(world, w, h);
    r->finish();
    sceneSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
  }
  const uint64_t allocs = bench::allocationCount() - allocsBefore;
  r->setOverlayVisible(false);
  state.counters["samples"] = r->samples();
  if (asked > 0) r->setSamples(chosen);
  state.counters["clear_ms"] = clear * 1e3;
  state.counters["scene_ms"] = sceneSeconds / double(frames) * 1e3;
  state.counters["ratio_vs_clear"] = (sceneSeconds / double(frames)) / clear;
  state.counters["draws"] = r->stats().drawCalls;
  state.counters["allocs_per_frame"] = double(allocs) / double(frames);
}

void BM_StartupToFirstFrame(benchmark::State& state) {
  // Uses its own backend: the full cost a headless run pays before its first picture.
  for (auto _ : state) {
    auto backend = eng::backend::makeHeadlessBackend();
    eng::backend::BackendConfig cfg;
    if (!backend->open(cfg)) return state.SkipWithError("no headless GL context");
    eng::render::Renderer renderer;
    if (!renderer.init(backend->isES())) return state.SkipWithError("renderer init failed");
    eng::screen::setSize(cfg.width, cfg.height);
    eng::World world;
    eng::buildDemoScene(world);
    world.step(1.f / 60.f);
    renderer.render(world, cfg.width, cfg.height);
    renderer.finish();
  }
}

}  // namespace

BENCHMARK(BM_ClearOnly)->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMillisecond);
// Third argument: the parts drawn (31 = everything; 0 = track and runner only, for comparison);
// fourth: samples per pixel (0 = the renderer's choice: 1 on a software rasteriser, 4 on a GPU;
// 1 and 4 show what anti-aliasing costs by itself).
BENCHMARK(BM_RunningScene)
    ->Args({1080, 1920, 31, 0})
    ->Args({540, 960, 31, 0})
    ->Args({1080, 1920, 31, 1})
    ->Args({1080, 1920, 31, 4})
    ->Args({540, 960, 31, 1})
    ->Args({540, 960, 31, 4})
    ->Args({1080, 1920, 0, 0})
    ->Args({1080, 1920, 1, 0})
    ->Args({1080, 1920, 2, 0})
    ->Args({1080, 1920, 4, 0})
    ->Args({1080, 1920, 8, 0})
    ->Args({1080, 1920, 16, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupToFirstFrame)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
