// Frame-stepped routines: first part inside the start call, frame and scaled-time waits,
// stopping, and routines of a destroyed host.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

// Steps a world in sixtieths of a second and tells how far a routine has come from the marks or
// counters it leaves. Starting a routine runs it up to its first co_await, and later parts run
// inside world.step, so each count below is one for the start plus one for each step that resumed
// it.
constexpr float kDt = 1.f / 60.f;

struct Host : eng::Behaviour {
  std::vector<std::string> marks;
  eng::Routine frames() {
    marks.push_back("start");
    co_await eng::nextFrame();
    marks.push_back("next");
    co_await eng::nextFrame();
    marks.push_back("end");
  }
  eng::Routine seconds(float s) {
    marks.push_back("before");
    co_await eng::waitSeconds(s);
    marks.push_back("after");
  }
  // The counter belongs to the test, so it can still be read after the host is destroyed.
  eng::Routine forever(int* counter) {
    for (;;) {
      ++*counter;
      co_await eng::nextFrame();
    }
  }
  eng::Routine throws() {
    co_await eng::nextFrame();
    throw std::runtime_error("routine failed");
  }
};

TEST(RoutineTest, FirstPartRunsInsideStartThenOnePartPerFrame) {
  eng::World world;
  auto* h = world.create("h")->add<Host>();
  EXPECT_NE(h->startRoutine(h->frames()), 0u);
  EXPECT_EQ(h->marks, (std::vector<std::string>{"start"}));
  world.step(kDt);
  EXPECT_EQ(h->marks.back(), "next");
  world.step(kDt);
  EXPECT_EQ(h->marks.back(), "end");
  EXPECT_EQ(world.routineCount(), 0u);
}

// Gives the number of the step in which the wait ended, counted from 1, or -1 if it was still
// waiting after limit steps.
int framesUntil(eng::World& world, Host* h, float scale, float seconds, int limit) {
  world.setTimeScale(scale);
  h->marks.clear();
  h->startRoutine(h->seconds(seconds));
  for (int i = 1; i <= limit; ++i) {
    world.step(kDt);
    if (h->marks.back() == "after") return i;
  }
  return -1;
}

TEST(RoutineTest, SecondsAreGameTimeScaledByTimeScale) {
  eng::World world;
  auto* h = world.create("h")->add<Host>();
  // Each step adds 1/60 of a second at full speed, so one second takes 60 steps; at half speed it
  // adds 1/120 and takes 120.
  EXPECT_EQ(framesUntil(world, h, 1.f, 1.f, 500), 60);
  EXPECT_EQ(framesUntil(world, h, 0.5f, 1.f, 500), 120);
  EXPECT_EQ(framesUntil(world, h, 0.f, 1.f, 500), -1) << "frozen time never ends a wait";
  // Drops the wait left over from the frozen run, so only the new one is in play.
  world.stopAllRoutines(h);
  EXPECT_EQ(framesUntil(world, h, 0.f, 0.f, 5), 1) << "a zero wait resumes on the next frame";
}

TEST(RoutineTest, StopAllAndDestroyedHostNeverResume) {
  eng::World world;
  eng::Object* o = world.create("h");
  auto* h = o->add<Host>();
  int counter = 0;
  h->startRoutine(h->forever(&counter));
  world.step(kDt);
  EXPECT_EQ(counter, 2);
  h->stopAllRoutines();
  world.step(kDt);
  EXPECT_EQ(counter, 2);

  int other = 0;
  h->startRoutine(h->forever(&other));
  world.destroy(o);
  world.step(kDt);  // resumes once more: destruction happens at the end of this frame
  world.step(kDt);
  world.step(kDt);
  EXPECT_EQ(other, 2);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST(RoutineTest, InactiveHostPausesAndErrorsAreLogged) {
  eng::LogCapture logs;
  eng::World world;
  eng::Object* o = world.create("h");
  auto* h = o->add<Host>();
  int counter = 0;
  h->startRoutine(h->forever(&counter));
  o->setActive(false);
  world.step(kDt);
  // Still the 1 from the start call: the step did not resume it while its host was off.
  EXPECT_EQ(counter, 1);
  o->setActive(true);
  world.step(kDt);
  EXPECT_EQ(counter, 2);

  h->startRoutine(h->throws());
  world.step(kDt);
  EXPECT_TRUE(logs.contains("routine failed"));
  world.step(kDt);
  EXPECT_EQ(counter, 4) << "the other routine keeps running";
}

}  // namespace
