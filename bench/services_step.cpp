// One frame of the engine's animation services in a busy scene: 10,000 running tweens of every
// kind and 100 track followers (and, separately, 100 animators with clip events). Reports the
// time per frame (the benchmark's time) and the heap allocations per frame, which must be 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/common/alloc_counter.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_system.h"

namespace {

using namespace eng;

// A fixed step, so the simulated time depends only on the number of frames and not on the speed of
// the machine.
constexpr float kDt = 1.f / 60.f;

// Runs `state` over frames of `world`, reporting allocations per frame.
template <class Fn>
void runFrames(benchmark::State& state, World& world, Fn&& eachFrame) {
  for (int i = 0; i < 30; ++i) world.step(kDt);  // warm: every tween started, tables built
  // The counter and the clock are read after the warm-up, so building the scene and settling it
  // are not charged to the frames. The callback runs inside the measured span: its time and its
  // allocations count too, so it must not allocate.
  const uint64_t before = bench::allocationCount();
  const auto t0 = std::chrono::steady_clock::now();
  int64_t frames = 0;
  for (auto _ : state) {
    world.step(kDt);
    eachFrame();
    ++frames;
  }
  const auto t1 = std::chrono::steady_clock::now();
  const uint64_t allocs = bench::allocationCount() - before;
  // With no frames the divisor becomes 1, which avoids 0/0.
  const double n = frames ? static_cast<double>(frames) : 1.0;
  state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocs) / n);
  state.counters["frame_us"] =
      benchmark::Counter(std::chrono::duration<double, std::micro>(t1 - t0).count() / n);
}

void BM_TweensAndFollowers(benchmark::State& state) {
  LogCapture quiet;
  World world;
  // 2,500 objects times four tweens; this number has to follow if either of them changes.
  world.service<TweenSystem>().reserve(10000);
  // 2,500 objects, four endless tweens each: position, scale, a float and a colour's alpha.
  struct Values : Component {
    // floatTo and alphaTo below are given the addresses of these fields, so the component must
    // stay in place while its tweens run.
    float fill = 0.f;
    Color color{};
  };
  // The move lasts 1 s for object 0 and 3.499 s for object 2,499, so the turning points spread
  // over many frames instead of falling together.
  for (int i = 0; i < 2500; ++i) {
    Object* o = world.create("t");
    auto* v = o->add<Values>();
    tween::localMoveTo(o, {1.f, 2.f, 3.f}, 1.f + 0.001f * static_cast<float>(i))
        .loops(-1, LoopKind::PingPong);
    tween::scaleTo(o, Vec3(2.f), 0.7f).ease(Ease::OutBack).loops(-1, LoopKind::Restart);
    tween::floatTo(o, &v->fill, 1.f, 0.5f).ease(Ease::Linear).loops(-1, LoopKind::PingPong);
    tween::alphaTo(o, &v->color, 0.f, 0.9f).ease(Ease::InOutSine).loops(-1, LoopKind::PingPong);
  }
  // 100 riders on one long curved track (a minute and more of riding at speed 3).
  Object* level = world.create("Level");
  // Sixty points 10 apart reach z = 590, while x swings by up to 8 and y by up to 0.5, so the
  // riders cross bends and slopes.
  std::vector<Vec3> pts;
  for (int i = 0; i < 60; ++i)
    pts.push_back({8.f * std::sin(0.4f * static_cast<float>(i)),
                   0.5f * std::sin(0.2f * static_cast<float>(i)), 10.f * static_cast<float>(i)});
  auto* spline = level->add<TrackSpline>(pts);
  std::vector<TrackFollower*> followers;
  for (int i = 0; i < 100; ++i) {
    auto* f = world.create("rider")->add<TrackFollower>();
    f->setSpline(spline);
    // Speeds run from 3 to 3.99 and starting places from 0 to 0.495 of the track, so the riders
    // sit on different parts of the curve.
    f->setSpeed(3.f + 0.01f * static_cast<float>(i));
    f->setRelativePosition(0.005f * static_cast<float>(i));
    f->play();
    followers.push_back(f);
  }
  runFrames(state, world, [&] {
    for (TrackFollower* f : followers)
      if (!f->playing()) {
        // A rider that has stopped is put back at the start before it plays again, which keeps all
        // 100 riding however many frames the benchmark chooses to run.
        f->setRelativePosition(0.f);
        f->play();
      }
  });
  state.counters["tweens"] =
      benchmark::Counter(static_cast<double>(world.service<TweenSystem>().activeCount()));
  state.counters["followers"] = benchmark::Counter(static_cast<double>(followers.size()));
}
BENCHMARK(BM_TweensAndFollowers)->Unit(benchmark::kMicrosecond);

// Receives the clip events and adds up their integer arguments without looking at the name; both
// "Step" events carry 1, so a full walk cycle adds 2.
struct Sink : Behaviour, AnimationEventReceiver {
  int steps = 0;
  bool onAnimationEvent(std::string_view, const AnimationEventArg& a) override {
    steps += a.asInt();
    return true;
  }
};

void BM_Animators(benchmark::State& state) {
  LogCapture quiet;
  World world;
  // The first and last keys of each track are equal, so the loop closes without a jump. The legs
  // swing in opposition and the body rises twice per cycle, once per step.
  auto walk =
      ClipBuilder("walk", 1.f)
          .loop()
          .rotation("Body/LegL", {{0.f, {30, 0, 0}}, {0.5f, {-30, 0, 0}}, {1.f, {30, 0, 0}}})
          .rotation("Body/LegR", {{0.f, {-30, 0, 0}}, {0.5f, {30, 0, 0}}, {1.f, {-30, 0, 0}}})
          .position("Body", {{0.f, {0, 1, 0}},
                             {0.25f, {0, 1.1f, 0}},
                             {0.5f, {0, 1, 0}},
                             {0.75f, {0, 1.1f, 0}},
                             {1.f, {0, 1, 0}}})
          .event(0.f, "Step", AnimationEventArg::ofInt(1))
          .event(0.5f, "Step", AnimationEventArg::ofInt(1))
          .build();
  auto idle = ClipBuilder("idle", 2.f)
                  .loop()
                  .position("Body", {{0.f, {0, 1, 0}}, {2.f, {0, 1, 0}}})
                  .build();
  // One controller serves all 100 animators; what differs between them is the "walk" bool that
  // each one holds.
  auto ctl = ControllerBuilder("walker")
                 .boolean("walk")
                 .state("idle", idle)
                 .state("walk", walk)
                 .transition("idle", "walk")
                 .whenBool("walk", true)
                 .blend(0.2f)
                 .transition("walk", "idle")
                 .whenBool("walk", false)
                 .blend(0.2f)
                 .build();
  std::vector<Animator*> animators;
  for (int i = 0; i < 100; ++i) {
    // The names and nesting have to match the track paths in the clips: "Body/LegL" is looked up
    // from the model that carries the animator.
    Object* m = world.create("Model");
    Object* body = world.create("Body", m);
    world.create("LegL", body);
    world.create("LegR", body);
    m->add<Sink>();
    animators.push_back(m->add<Animator>(ctl));
  }
  // Counts measured frames only, so the first switch comes at the 30th. The even-numbered 50 are
  // toggled every 0.5 s, which leaves room for the 0.2 s blend to finish; the others never have
  // their bool changed.
  int frame = 0;
  runFrames(state, world, [&] {
    // Every 30 frames half of them change their mind (transitions and blends in the loop).
    if (++frame % 30 == 0)
      for (size_t i = 0; i < animators.size(); i += 2)
        animators[i]->setBool("walk", !animators[i]->getBool("walk"));
  });
  state.counters["animators"] = benchmark::Counter(static_cast<double>(animators.size()));
}
BENCHMARK(BM_Animators)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
