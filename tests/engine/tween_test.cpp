// Tweens: easing curves, kill, loops, start order, path tweens, owner lifetime, chaining.
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween_system.h"

namespace {

using namespace eng;

// 1/16 s is exact in binary, so leg ends fall exactly on frame boundaries.
constexpr float kDt = 1.f / 16.f;

struct UpdateHook : Behaviour {
  std::function<void()> update;
  void onUpdate() override {
    if (update) update();
  }
};

struct TweenWorld : ::testing::Test {
  World world;
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(kDt);
  }
};

// ---- easing ------------------------------------------------------------------------------------

TEST(TweenEase, EndValuesAndShapeByTable) {
  struct Case {
    Ease ease;
    bool monotonic;
    bool overshoots;  // leaves 0..1 somewhere inside
  };
  const Case cases[] = {
      {Ease::Linear, true, false},     {Ease::InQuad, true, false},
      {Ease::OutQuad, true, false},    {Ease::InOutQuad, true, false},
      {Ease::InCubic, true, false},    {Ease::OutCubic, true, false},
      {Ease::InOutCubic, true, false}, {Ease::InSine, true, false},
      {Ease::OutSine, true, false},    {Ease::InOutSine, true, false},
      {Ease::InBack, false, true},     {Ease::OutBack, false, true},
      {Ease::InOutBack, false, true},  {Ease::InBounce, false, false},
      {Ease::OutBounce, false, false}, {Ease::InOutBounce, false, false},
  };
  ASSERT_EQ(std::size(cases), static_cast<size_t>(Ease::Count));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(easeName(c.ease)));
    EXPECT_EQ(evaluateEase(c.ease, 0.f), 0.f);
    EXPECT_EQ(evaluateEase(c.ease, 1.f), 1.f);
    EXPECT_EQ(evaluateEase(c.ease, -3.f), 0.f);
    EXPECT_EQ(evaluateEase(c.ease, 7.f), 1.f);
    bool rising = true, outside = false;
    float prev = 0.f;
    for (int i = 1; i <= 1000; ++i) {
      const float v = evaluateEase(c.ease, i / 1000.f);
      if (v < prev - 1e-6f) rising = false;
      if (v < -1e-4f || v > 1.f + 1e-4f) outside = true;
      prev = v;
    }
    EXPECT_EQ(rising, c.monotonic);
    EXPECT_EQ(outside, c.overshoots);
    Ease back;
    ASSERT_TRUE(easeFromName(easeName(c.ease), back));
    EXPECT_EQ(back, c.ease);
  }
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
  // The classic shapes at a few points.
  EXPECT_FLOAT_EQ(evaluateEase(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(evaluateEase(Ease::InQuad, 0.5f), 0.25f);
  EXPECT_GT(evaluateEase(Ease::OutBack, 0.7f), 1.f);
  EXPECT_LT(evaluateEase(Ease::InBack, 0.2f), 0.f);
}

TEST_F(TweenWorld, DefaultEaseAppliesWhenNoneIsChosen) {
  Object* o = world.create("o");
  tween::localMoveXTo(o, 10.f, 1.f);
  frames(8);  // half way in time
  EXPECT_NEAR(o->localPosition().x, 7.5f, 1e-4f);
}

// ---- kill --------------------------------------------------------------------------------------

TEST_F(TweenWorld, KilledTweenNeverCompletesAndStaysPut) {
  Object* o = world.create("o");
  int played = 0, completed = 0;
  TweenHandle h = tween::localMoveTo(o, {8.f, 0.f, 0.f}, 1.f)
                      .ease(Ease::Linear)
                      .onPlay([&] { ++played; })
                      .onComplete([&] { ++completed; });
  frames(4);
  EXPECT_TRUE(h.active());
  const float at = o->localPosition().x;
  EXPECT_NEAR(at, 2.f, 1e-4f);
  h.kill();
  EXPECT_FALSE(h.active());
  frames(40);
  EXPECT_EQ(o->localPosition().x, at);
  EXPECT_EQ(played, 1);
  EXPECT_EQ(completed, 0);
  h.kill();  // again: nothing happens
  TweenHandle empty;
  empty.kill();
  EXPECT_FALSE(empty.active());
  EXPECT_FALSE(empty.valid());

  // Killed before it ever started: neither callback runs.
  TweenHandle early =
      tween::scaleTo(o, Vec3(2.f), 0.5f).onPlay([&] { ++played; }).onComplete([&] { ++completed; });
  early.kill();
  frames(20);
  EXPECT_EQ(played, 1);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(o->localScale(), Vec3(1.f));
  EXPECT_EQ(world.service<TweenSystem>().activeCount(), 0u);
}

TEST_F(TweenWorld, FinishedHandleIsInactiveAndSafeToKill) {
  Object* o = world.create("o");
  int completed = 0;
  TweenHandle h = tween::localMoveYTo(o, 3.f, 0.25f).onComplete([&] { ++completed; });
  frames(4);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(o->localPosition().y, 3.f);
  EXPECT_FALSE(h.active());
  // The record is reused by a new tween; the old handle must not reach it.
  TweenHandle next = tween::localMoveYTo(o, 0.f, 1.f);
  h.kill();
  EXPECT_TRUE(next.active());
}

// ---- loops -------------------------------------------------------------------------------------

TEST_F(TweenWorld, PingPongLegsGoToTheEndAndBack) {
  Object* o = world.create("o");
  float v = 2.f;
  int completed = 0;
  tween::floatTo(o, &v, 6.f, 1.f).ease(Ease::Linear).loops(4, LoopKind::PingPong).onComplete([&] {
    ++completed;
  });
  struct Probe {
    int frames;  // total frames stepped so far
    float value;
  };
  // Leg 1 up (0..1 s), leg 2 down, leg 3 up, leg 4 down.
  const Probe probes[] = {{8, 4.f},  {16, 6.f}, {24, 4.f}, {32, 2.f},
                          {36, 3.f}, {48, 6.f}, {56, 4.f}};
  int stepped = 0;
  for (const Probe& p : probes) {
    frames(p.frames - stepped);
    stepped = p.frames;
    EXPECT_NEAR(v, p.value, 1e-4f) << "after " << p.frames << " frames";
    EXPECT_EQ(completed, 0);
  }
  frames(64 - stepped);
  EXPECT_EQ(v, 2.f);  // exactly back at the start
  EXPECT_EQ(completed, 1);
  frames(16);
  EXPECT_EQ(v, 2.f);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenWorld, EndlessPingPongAndRestartLoops) {
  Object* o = world.create("o");
  float ping = 0.f, restart = 0.f;
  TweenHandle endless =
      tween::floatTo(o, &ping, 1.f, 0.5f).ease(Ease::Linear).loops(-1, LoopKind::PingPong);
  tween::floatTo(o, &restart, 1.f, 0.5f).ease(Ease::Linear).loops(3, LoopKind::Restart);
  frames(4);  // 0.25 s: first legs half way
  EXPECT_NEAR(ping, 0.5f, 1e-5f);
  EXPECT_NEAR(restart, 0.5f, 1e-5f);
  frames(8);  // 0.75 s: ping-pong on its way back, restart on its second rise
  EXPECT_NEAR(ping, 0.5f, 1e-5f);
  EXPECT_NEAR(restart, 0.5f, 1e-5f);
  frames(2);  // 0.875 s
  EXPECT_NEAR(ping, 0.25f, 1e-5f);
  EXPECT_NEAR(restart, 0.75f, 1e-5f);
  frames(16 * 60);  // a minute later the endless one still runs
  EXPECT_TRUE(endless.active());
  EXPECT_EQ(restart, 1.f);
}

// ---- start order and delay ---------------------------------------------------------------------

TEST_F(TweenWorld, OnPlayRunsBeforeTheFirstStep) {
  Object* o = world.create("o");
  auto* hook = o->add<UpdateHook>();
  std::vector<std::string> order;
  float seenAtPlay = -1.f;
  bool made = false;
  hook->update = [&] {
    if (made) return;
    made = true;
    tween::localMoveXTo(o, 4.f, 1.f)
        .onPlay([&] {
          seenAtPlay = o->localPosition().x;
          order.push_back("play");
        })
        .onComplete([&] { order.push_back("complete"); });
    order.push_back("made");
  };
  world.step(kDt);
  // Made in an update, started in the same frame's tween phase, on-play first, then one step.
  ASSERT_EQ(order, (std::vector<std::string>{"made", "play"}));
  EXPECT_EQ(seenAtPlay, 0.f);
  EXPECT_GT(o->localPosition().x, 0.f);
}

TEST_F(TweenWorld, DelayPostponesPlayAndTheStartValueIsReadAtPlay) {
  Object* o = world.create("o");
  int played = 0;
  TweenHandle h =
      tween::localMoveXTo(o, 10.f, 0.5f).ease(Ease::Linear).delay(0.5f).onPlay([&] { ++played; });
  frames(4);
  EXPECT_EQ(played, 0);
  EXPECT_TRUE(h.active());
  EXPECT_FALSE(h.playing());
  o->setLocalPosition({6.f, 0.f, 0.f});  // moved during the delay: the tween starts from here
  frames(4);
  EXPECT_EQ(played, 1);
  EXPECT_TRUE(h.playing());
  EXPECT_FLOAT_EQ(o->localPosition().x, 6.f);  // started exactly at the end of the delay
  frames(4);
  EXPECT_NEAR(o->localPosition().x, 8.f, 1e-4f);
  frames(4);
  EXPECT_EQ(o->localPosition().x, 10.f);
}

TEST_F(TweenWorld, TweensMadeInCallbacksRunAndLaterTweensWriteLast) {
  Object* o = world.create("o");
  std::vector<std::string> order;
  // A chain like the pop-up: grow, then on completion shrink and fade.
  float alpha = 1.f;
  tween::scaleTo(o, Vec3(1.f), 0.25f).ease(Ease::OutBack).onComplete([&] {
    order.push_back("grown");
    tween::scaleTo(o, Vec3(0.f), 0.5f);
    tween::floatTo(o, &alpha, 0.f, 0.5f).onComplete([&] {
      order.push_back("faded");
      o->setActive(false);
    });
  });
  frames(4);
  EXPECT_EQ(order, (std::vector<std::string>{"grown"}));
  EXPECT_EQ(o->localScale(), Vec3(1.f));  // the shrink starts in the next frame
  frames(8);
  EXPECT_EQ(order, (std::vector<std::string>{"grown", "faded"}));
  EXPECT_EQ(o->localScale(), Vec3(0.f));
  EXPECT_EQ(alpha, 0.f);
  EXPECT_FALSE(o->activeSelf());

  // Two tweens on the same value: both run, the one made later writes last.
  Object* coin = world.create("coin");
  tween::localMoveTo(coin, {5.f, 0.f, 0.f}, 0.5f);
  tween::moveTo(coin, {-3.f, 1.f, 0.f}, 1.f).ease(Ease::Linear);
  frames(4);
  // The local move alone would be at x = 3.75 by now; the world move overrides it each frame.
  EXPECT_LT(coin->position().x, 1.f);
  frames(12);
  EXPECT_EQ(coin->position(), Vec3(-3.f, 1.f, 0.f));
}

TEST_F(TweenWorld, DurationsEndOnTheFrameTheyAreDueAtSixtyFrames) {
  // 1/60 s does not add up exactly in floats; a 3 s move must still end in its 180th step.
  Object* o = world.create("o");
  int completedAt = 0, frame = 0;
  tween::moveTo(o, {0.f, 0.f, 9.f}, 3.f).onComplete([&] { completedAt = frame; });
  int delayedAt = 0;
  tween::localMoveXTo(o, 1.f, 0.5f).delay(1.5f).onComplete([&] { delayedAt = frame; });
  for (frame = 1; frame <= 200; ++frame) world.step(1.f / 60.f);
  EXPECT_EQ(completedAt, 180);
  EXPECT_EQ(delayedAt, 120);
}

// ---- world and local targets -------------------------------------------------------------------

TEST_F(TweenWorld, WorldTargetsUnderATransformedParent) {
  Object* parent = world.create("parent");
  parent->setPosition({10.f, 0.f, 0.f});
  parent->setEulerAngles({0.f, 90.f, 0.f});
  parent->setLocalScale(Vec3(2.f));
  Object* o = world.create("o", parent);
  const Quat goal = eulerToQuat({0.f, 180.f, 0.f});
  tween::moveTo(o, {1.f, 2.f, 3.f}, 0.5f);
  tween::rotateTo(o, goal, 0.5f);
  frames(8);
  EXPECT_TRUE(approxEqual(o->position(), {1.f, 2.f, 3.f}));
  EXPECT_NEAR(std::abs(glm::dot(o->rotation(), goal)), 1.f, 1e-5f);
}

// ---- path --------------------------------------------------------------------------------------

TEST_F(TweenWorld, PathPassesThroughItsPointsAndEndsExactlyOnTheLast) {
  // The boss's flight: from its place, over an apex, onto a marker, in the parent's frame.
  Object* end = world.create("End");
  end->setPosition({0.f, 0.f, 50.f});
  end->setEulerAngles({0.f, 30.f, 0.f});
  Object* boss = world.create("boss", end);
  boss->setLocalPosition({0.f, 0.f, 0.f});
  const Vec3 apex{2.f, 6.f, 5.f};
  const Vec3 marker{2.f, 0.f, 10.f};
  int landed = 0;
  tween::localPathTo(boss, {apex, marker}, 5.f, 10).ease(Ease::Linear).onComplete([&] {
    ++landed;
  });
  float nearestApex = 1e9f;
  float maxStep = 0.f;
  Vec3 prev = boss->localPosition();
  for (int i = 0; i < 5 * 16; ++i) {
    world.step(kDt);
    const Vec3 p = boss->localPosition();
    nearestApex = std::min(nearestApex, glm::length(p - apex));
    maxStep = std::max(maxStep, glm::length(p - prev));
    prev = p;
  }
  EXPECT_EQ(landed, 1);
  EXPECT_EQ(boss->localPosition(), marker);         // exactly, not approximately
  EXPECT_LT(nearestApex, maxStep * 0.51f + 1e-4f);  // the curve goes through the apex
}

TEST_F(TweenWorld, PathSpeedIsEvenAlongTheCurve) {
  Object* o = world.create("o");
  tween::localPathTo(o, {{0.f, 0.f, 1.f}, {4.f, 0.f, 1.2f}, {4.f, 3.f, 5.f}}, 2.f, 12)
      .ease(Ease::Linear);
  std::vector<float> steps;
  Vec3 prev = o->localPosition();
  for (int i = 0; i < 32; ++i) {
    world.step(kDt);
    steps.push_back(glm::length(o->localPosition() - prev));
    prev = o->localPosition();
  }
  float lo = 1e9f, hi = 0.f;
  for (float s : steps) lo = std::min(lo, s), hi = std::max(hi, s);
  EXPECT_GT(lo, 0.9f * hi);  // chords of a sampled curve, equal arc per frame
}

// ---- lifetime ----------------------------------------------------------------------------------

TEST_F(TweenWorld, DestroyedTargetStopsItsTweensSilently) {
  LogCapture log;
  Object* o = world.create("o");
  int calls = 0;
  // A value that lives exactly as long as its owner (like an image's fill amount).
  struct Fill : Component {
    float amount = 0.f;
  };
  auto* fill = o->add<Fill>();
  tween::localMoveTo(o, Vec3(5.f), 1.f).onComplete([&] { ++calls; });
  tween::floatTo(fill, &fill->amount, 1.f, 1.f).onComplete([&] { ++calls; });
  tween::floatTo(o, &fill->amount, 1.f, 1.f).delay(0.5f).onPlay([&] { ++calls; });
  frames(4);
  world.destroy(o);
  frames(40);  // with the sanitizers on, any touch of the freed component would be reported
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(world.service<TweenSystem>().activeCount(), 0u);
  EXPECT_EQ(log.count(LogLevel::Error), 0);
}

TEST_F(TweenWorld, KillAllStopsEveryTweenOfAnOwnerAndNullTargetsThrow) {
  Object* a = world.create("a");
  Object* b = world.create("b");
  tween::localMoveTo(a, Vec3(1.f), 1.f);
  tween::scaleTo(a, Vec3(2.f), 1.f);
  TweenHandle other = tween::scaleTo(b, Vec3(2.f), 1.f);
  EXPECT_EQ(tween::killAll(a), 2);
  frames(4);
  EXPECT_EQ(a->localScale(), Vec3(1.f));
  EXPECT_TRUE(other.active());
  EXPECT_THROW(tween::moveTo(nullptr, Vec3(0.f), 1.f), MissingReference);
  EXPECT_THROW(tween::floatTo(a, static_cast<float*>(nullptr), 1.f, 1.f), MissingReference);
}

TEST_F(TweenWorld, ThrowingCallbackIsLoggedAndOthersGoOn) {
  LogCapture log;
  Object* o = world.create("o");
  bool second = false;
  tween::localMoveXTo(o, 1.f, 0.125f).onComplete([] { throw std::runtime_error("boom"); });
  tween::localMoveYTo(o, 1.f, 0.125f).onComplete([&] { second = true; });
  frames(2);
  EXPECT_TRUE(second);
  EXPECT_EQ(log.count("boom"), 1);
}

TEST_F(TweenWorld, HandlesOutliveTheirWorld) {
  TweenHandle h;
  {
    World other;
    Object* o = other.create("o");
    h = tween::localMoveXTo(o, 1.f, 1.f);
    EXPECT_TRUE(h.active());
  }
  EXPECT_FALSE(h.active());
  h.kill();
  h.ease(Ease::Linear).loops(2).onComplete([] {});
}

}  // namespace
