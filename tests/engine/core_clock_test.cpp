// The fixed-step game clock (steps per displayed frame, the catch-up cap, the interpolation
// factor) and the pointer samples of one frame reaching the step in order.
#include <gtest/gtest.h>

#include "engine/core/fixed_clock.h"
#include "engine/core/pose_blend.h"
#include "engine/core/world.h"

namespace {

TEST(FixedClock, StepsPerDisplayedFrameFollowRealTime) {
  const struct {
    const char* name;
    double frame;  // real seconds per displayed frame
    int frames;
    int steps;  // in total over those frames
  } cases[] = {
      {"60 Hz", 1.0 / 60, 60, 60},
      {"30 Hz", 1.0 / 30, 30, 60},
      {"120 Hz", 1.0 / 120, 120, 60},
      {"90 Hz", 1.0 / 90, 90, 60},
      {"60 Hz with jitter", 0.01690, 60, 60},  // a hair long every frame: still one step each
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::FixedClock clock;
    int total = 0, most = 0;
    for (int i = 0; i < c.frames; ++i) {
      const int n = clock.advance(c.frame);
      total += n;
      most = std::max(most, n);
    }
    EXPECT_NEAR(total, c.steps, 1);
    EXPECT_EQ(clock.steps(), uint64_t(total));
    EXPECT_LE(most, c.frame > 0.03 ? 2 : 1);
  }
}

TEST(FixedClock, EveryFrameRunsTheRightNumberOfSteps) {
  eng::FixedClock at30, at60, at120;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(at30.advance(1.0 / 30), 2);
    EXPECT_EQ(at60.advance(1.0 / 60), 1);
    EXPECT_EQ(at120.advance(1.0 / 120), i % 2);  // a step every other frame
  }
}

TEST(FixedClock, AStallIsCappedAndNotPlayedBack) {
  eng::FixedClock clock;
  EXPECT_EQ(clock.advance(2.0), eng::FixedClock::kMaxSteps);
  EXPECT_EQ(clock.advance(1.0 / 60), 1);  // back to one step a frame at once
  EXPECT_EQ(clock.advance(-1.0), 0);
  EXPECT_EQ(clock.advance(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(FixedClock, InterpolationFactorIsTheShareOfTheNextStep) {
  eng::FixedClock clock;
  EXPECT_FLOAT_EQ(clock.alpha(), 0.f);
  EXPECT_EQ(clock.advance(1.0 / 120), 0);
  EXPECT_NEAR(clock.alpha(), 0.5f, 1e-4f);
  EXPECT_EQ(clock.advance(1.0 / 120), 1);
  EXPECT_NEAR(clock.alpha(), 0.f, 1e-4f);
  EXPECT_EQ(clock.advance(1.0 / 90), 0);
  EXPECT_NEAR(clock.alpha(), 2.f / 3.f, 1e-3f);
  EXPECT_EQ(clock.advance(1.0 / 90), 1);
  EXPECT_NEAR(clock.alpha(), 1.f / 3.f, 1e-3f);
  clock.reset();
  EXPECT_FLOAT_EQ(clock.alpha(), 0.f);
}

TEST(FixedClockInput, SamplesOfFramesWithoutAStepWaitAndAddUpInOrder) {
  eng::World world;
  eng::Input& in = world.input();
  in.pointerDown(100, 50);
  in.pointerMove(110, 50);  // a 120 Hz frame that runs no step: its samples wait
  in.pointerMove(125, 52);  // the next frame's
  world.step(1.f / 60.f);
  EXPECT_TRUE(in.pointerPressed());
  EXPECT_EQ(in.pointerTravel(), eng::Vec2(25, 2));  // from the press point, every sample counted
  in.pointerMove(140, 52);
  in.pointerMove(130, 52);  // back again within the step: the travel is the net path
  in.pointerUp(150, 52);    // lifted in the same step: the last piece still counts
  world.step(1.f / 60.f);
  EXPECT_TRUE(in.pointerReleased());
  EXPECT_EQ(in.pointerTravel(), eng::Vec2(25, 0));
  in.pointerMove(300, 300);  // no finger down: no travel
  world.step(1.f / 60.f);
  EXPECT_EQ(in.pointerTravel(), eng::Vec2(0, 0));
}

}  // namespace

namespace {

TEST(PoseBlend, DrawsBetweenTheLastTwoStepsAndGivesTheSteppedPoseBackExactly) {
  eng::World world;
  eng::Object* rider = world.create("Rider");
  eng::Object* cut = world.create("Cut");
  eng::PoseBlend blend;
  blend.setTracked({rider, cut, nullptr});
  rider->setLocalPosition({0.1f, 0.f, 1.f / 3.f});
  blend.beforeStep();
  rider->setLocalPosition({0.3f, 0.f, 2.f / 3.f});  // the step moved it
  cut->setLocalPosition({50.f, 0.f, 0.f});          // a jump: shown as it is
  blend.apply(0.25f);
  EXPECT_NEAR(rider->localPosition().x, 0.15f, 1e-6f);
  EXPECT_NEAR(rider->localPosition().z, 5.f / 12.f, 1e-6f);
  EXPECT_EQ(cut->localPosition(), eng::Vec3(50.f, 0.f, 0.f));
  blend.restore();
  EXPECT_EQ(rider->localPosition(), eng::Vec3(0.3f, 0.f, 2.f / 3.f));  // bit for bit
  // A frame without a step blends further along the same two poses.
  blend.setTracked({rider, cut});
  blend.apply(0.75f);
  EXPECT_NEAR(rider->localPosition().x, 0.25f, 1e-6f);
  blend.restore();
  world.destroy(rider);
  world.step(1.f / 60.f);
  blend.apply(0.5f);  // a tracked object that went away is skipped
  blend.restore();
}

}  // namespace
