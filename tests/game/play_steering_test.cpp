// Drag steering, the camera anchor and the light that follows "Follow".
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/fixed_clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "game/player/camera_ctrl.h"
#include "game/player/light_behaviour.h"
#include "game/player/slide_controller.h"
#include "game/run/play_state_manager.h"

namespace {

using Velquin::Controller::CameraCtrl;
using Velquin::Controller::SlideController;
using Velquin::Enum::PlayState;
using Velquin::Manager::PlayStateManager;

constexpr float kDt = 1.f / 60.f;

// Stands in for the runner: runs the steering step every frame, as the runner does in Walk.
class SteerDriver : public eng::Behaviour {
 public:
  ENG_COMPONENT(SteerDriver)
  bool steer = true;
  void onUpdate() override {
    if (steer) object().get<SlideController>()->OnSlideController();
  }
};

float leanDegrees(const eng::Object* model) {
  float y = model->localEulerAngles().y;
  return y > 180.f ? y - 360.f : y;
}

class SteeringTest : public ::testing::Test {
 protected:
  void build(float widthLimit) {
    eng::screen::setSize(540, 960);
    follower = world.create("Follower");
    runner = world.create("Runner", follower);
    model = world.create("Model", runner);
    auto* slide = new SlideController;
    slide->widthLimit = widthLimit;
    runner->attach(std::unique_ptr<eng::Component>(slide));
    slide->_render(model);
    runner->add<SteerDriver>();
  }
  void frame() { world.step(kDt); }

  eng::LogCapture logs;
  eng::World world;
  eng::Object* follower = nullptr;
  eng::Object* runner = nullptr;
  eng::Object* model = nullptr;
};

TEST_F(SteeringTest, FastDragMovesAtMostTheCapAndLeans) {
  build(2.f);
  world.input().pointerDown(100, 300);
  frame();
  EXPECT_FLOAT_EQ(runner->localPosition().x, 0.f);  // the press only samples
  world.input().pointerMove(400, 300);              // 300 px in one frame
  frame();
  EXPECT_NEAR(runner->localPosition().x, 0.2f, 1e-5f);
  EXPECT_GT(leanDegrees(model), 0.f);
  // Held still: the smoothed drag decays, the runner keeps moving a little, then stops.
  for (int i = 0; i < 120; ++i) frame();
  const float x = runner->localPosition().x;
  frame();
  EXPECT_FLOAT_EQ(runner->localPosition().x, x);
  EXPECT_NEAR(leanDegrees(model), 0.f, 0.01f);
}

TEST_F(SteeringTest, SlowDragSmallerThanTheCapFollowsTheProportion) {
  build(2.f);
  world.input().pointerDown(100, 300);
  frame();
  world.input().pointerMove(140, 300);  // slideDir = 40 * 0.25 = 10 px
  frame();
  const float proportion = 2.f / (0.4f * 540.f);
  EXPECT_NEAR(runner->localPosition().x, 10.f * proportion, 1e-5f);
}

TEST_F(SteeringTest, RightLimitStopsOutwardStepsButNotInwardOnesOrTheLean) {
  build(0.5f);
  world.input().pointerDown(0, 300);
  frame();
  float px = 0.f;
  for (int i = 0; i < 30; ++i) {
    px += 200.f;
    world.input().pointerMove(px, 300);
    frame();
  }
  const float x = runner->localPosition().x;
  EXPECT_GE(x, 0.5f);
  EXPECT_LT(x, 0.5f + 0.2f);  // the last step may overshoot by less than the cap
  EXPECT_NEAR(leanDegrees(model), 30.f, 0.5f);
  const float lean = leanDegrees(model);
  for (int i = 0; i < 3; ++i) {
    px -= 2000.f;
    world.input().pointerMove(px, 300);
    frame();
  }
  EXPECT_LT(runner->localPosition().x, x);
  EXPECT_LT(leanDegrees(model), lean);  // turning towards -30
}

TEST_F(SteeringTest, ZeroWidthNeverMovesButLeans) {
  build(0.f);
  world.input().pointerDown(0, 300);
  frame();
  world.input().pointerMove(300, 300);
  frame();
  frame();
  EXPECT_FLOAT_EQ(runner->localPosition().x, 0.f);
  EXPECT_GT(leanDegrees(model), 0.f);
}

TEST_F(SteeringTest, LiftingTheFingerEasesTheLeanBackAtTenPerSecond) {
  build(3.f);
  world.input().pointerDown(0, 300);
  frame();
  float px = 0.f;
  for (int i = 0; i < 90; ++i) {
    px += 100.f;
    world.input().pointerMove(px, 300);
    frame();
  }
  ASSERT_NEAR(leanDegrees(model), 30.f, 0.1f);
  world.input().pointerUp(px, 300);
  frame();
  const float x = runner->localPosition().x;
  const float after1 = leanDegrees(model);
  EXPECT_LT(after1, 30.f);
  EXPECT_GT(after1, 20.f);  // one sixth of the way back (nlerp, factor dt * 10)
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_NEAR(leanDegrees(model), 0.f, 0.01f);
  EXPECT_FLOAT_EQ(runner->localPosition().x, x);
}

// ---- the same finger path at any display rate and drag speed ------------------------------------

// Drags the finger by `pixels` over `seconds` on a display of `hz`, one pointer sample per
// displayed frame, the world stepped by the fixed clock; lifts it at the end and lets the runner
// settle. Returns how far the runner moved.
float DragAtDisplayRate(eng::World& world, eng::Object* runner, double hz, double seconds,
                        float pixels) {
  eng::FixedClock clock;
  const double frame = 1.0 / hz;
  auto display = [&](double dt) {
    for (int n = clock.advance(dt); n > 0; --n) world.step(float(eng::FixedClock::kStep));
  };
  const float x0 = runner->localPosition().x;
  world.input().pointerDown(100, 300);
  display(frame);
  const int frames = int(std::lround(seconds * hz));
  for (int i = 1; i <= frames; ++i) {
    world.input().pointerMove(100.f + pixels * float(i) / float(frames), 300);
    display(frame);
  }
  world.input().pointerUp(100.f + pixels, 300);
  for (int i = 0; i < int(hz); ++i) display(frame);
  return runner->localPosition().x - x0;
}

TEST_F(SteeringTest, TheSamePathMovesTheSameDistanceAtAnyDisplayRateAndDragSpeed) {
  // 540 px wide, speed 0.4, widthLimit 2: 2 units for every 216 px of drag.
  build(2.f);
  const float proportion = 2.f / (0.4f * 540.f);
  const struct {
    double seconds;
    float pixels;  // the quick drag stays under the cap of 0.2 units per step
  } drags[] = {{2.0, 216.f}, {0.6, 150.f}, {0.15, 120.f}};
  for (const auto& d : drags) {
    for (double hz : {12.0, 17.0, 30.0, 60.0, 90.0, 120.0}) {
      SCOPED_TRACE(::testing::Message()
                   << d.pixels << " px in " << d.seconds << " s at " << hz << " Hz");
      runner->setLocalPosition({-1.f, 0.f, 0.f});  // room on both sides: the limit stays out
      const float moved = DragAtDisplayRate(world, runner, hz, d.seconds, d.pixels);
      EXPECT_NEAR(moved, d.pixels * proportion, 0.1f * d.pixels * proportion);
    }
  }
}

TEST_F(SteeringTest, SamplesInBurstsLoseNothingButASlowCreepStaysInTheDeadZone) {
  build(2.f);
  const float proportion = 2.f / (0.4f * 540.f);
  // A busy phone: one 6 px sample every 8 steps (0.75 px a step on average), 24 samples.
  runner->setLocalPosition({-1.f, 0.f, 0.f});
  world.input().pointerDown(100, 300);
  frame();
  for (int i = 1; i <= 24; ++i) {
    world.input().pointerMove(100.f + 6.f * float(i), 300);
    for (int k = 0; k < 8; ++k) frame();
  }
  world.input().pointerUp(244, 300);
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_NEAR(runner->localPosition().x + 1.f, 144.f * proportion, 0.1f * 144.f * proportion);
  // A creep of 0.3 px a step never starts a movement.
  const float x = runner->localPosition().x;
  world.input().pointerDown(100, 300);
  frame();
  for (int i = 1; i <= 120; ++i) {
    world.input().pointerMove(100.f + 0.3f * float(i), 300);
    frame();
  }
  world.input().pointerUp(136, 300);
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_FLOAT_EQ(runner->localPosition().x, x);
}

TEST_F(SteeringTest, TheRatioFollowsTheScreenWidthWhenItChanges) {
  build(2.f);  // woke at 540 px, as the browser's default before the canvas has its size
  EXPECT_NEAR(runner->get<SlideController>()->proportion(), 2.f / (0.4f * 540.f), 1e-7f);
  for (int width : {1080, 412 * 21 / 8, 360}) {
    SCOPED_TRACE(width);
    eng::screen::setSize(width, 1920);
    runner->setLocalPosition({-1.f, 0.f, 0.f});
    // A slow drag over speed x the screen width moves the runner by widthLimit.
    const float moved = DragAtDisplayRate(world, runner, 60.0, 2.0, 0.4f * float(width));
    EXPECT_NEAR(moved, 2.f, 0.2f);
  }
  eng::screen::setSize(540, 960);
}

// ---- camera ------------------------------------------------------------------------------------

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    follower = world.create("Follower");
    runner = world.create("Runner", follower);
    runner->setTag("Player");
    anchor = world.create("CameraAnchor", follower);
    anchor->setLocalPosition({0.f, 4.f, -6.f});
    anchor->setLocalEulerAngles({20.f, 0.f, 0.f});
    anchor->add<CameraCtrl>();
    camera = world.create("Main Camera");
    camera->setTag("MainCamera");
    camera->add<eng::Camera>();
    boss = world.create("Boss");
    boss->setTag("Emeny");
    boss->setPosition({0.f, 0.f, 20.f});
  }
  void state(PlayState s) { PlayStateManager::Instance()->Switch(s); }
  void frame() { world.step(kDt); }

  eng::LogCapture logs;
  eng::World world;
  eng::Object *follower, *runner, *anchor, *camera, *boss;
};

TEST_F(CameraTest, CopiesTheAnchorInWaitAndWalkNotInBattle) {
  for (PlayState s : {PlayState::Wait, PlayState::Walk}) {
    state(s);
    follower->setPosition({1.f, 0.f, float(int(s)) * 5.f});
    runner->setLocalPosition({0.7f, 0.f, 0.f});
    frame();  // the anchor takes the runner's x after the update ...
    frame();  // ... and the camera copies it in the next one
    EXPECT_NEAR(glm::distance(camera->position(), anchor->position()), 0.f, 1e-5f);
    EXPECT_NEAR(anchor->localPosition().x, 0.7f, 1e-6f);
    EXPECT_NEAR(anchor->localPosition().y, 4.f, 1e-6f);
    EXPECT_NEAR(std::abs(glm::dot(camera->rotation(), anchor->rotation())), 1.f, 1e-5f);
  }
  state(PlayState::Battle);
  camera->setPosition({9.f, 9.f, 9.f});
  follower->setPosition({0.f, 0.f, 50.f});
  frame();
  EXPECT_EQ(camera->position(), eng::Vec3(9.f, 9.f, 9.f));
}

TEST_F(CameraTest, FollowsTheBeatenBossByTheOffsetOfTheFirstFrame) {
  state(PlayState::Battle);
  frame();
  camera->setPosition({5.f, 5.f, 5.f});  // where the end sequence left it
  state(PlayState::AfterBattle);
  frame();
  const eng::Vec3 start = anchor->position();
  EXPECT_NEAR(glm::distance(camera->position(), start), 0.f, 1e-5f);
  const eng::Vec3 offset = boss->position() - start;
  for (eng::Vec3 p : {eng::Vec3(3.f, 4.f, 25.f), eng::Vec3(6.f, 1.f, 30.f)}) {
    boss->setPosition(p);
    state(p.z > 28.f ? PlayState::Win : PlayState::AfterBattle);
    frame();
    EXPECT_NEAR(glm::distance(camera->position(), p - offset), 0.f, 1e-4f);
    // Turned towards the boss (aimed from where the camera stood before the move).
    EXPECT_GT(glm::dot(camera->forward(), glm::normalize(p - camera->position())), 0.95f);
  }
  // Another battle takes a fresh offset.
  state(PlayState::Wait);
  frame();
  state(PlayState::AfterBattle);
  frame();
  EXPECT_NEAR(glm::distance(camera->position(), anchor->position()), 0.f, 1e-5f);
}

// ---- light -------------------------------------------------------------------------------------

TEST(LightTest, TurnsByTheChangeOfFollow) {
  eng::LogCapture logs;
  eng::World world;
  eng::Object* follow = world.create("Follow");
  follow->setEulerAngles({0.f, 40.f, 0.f});
  eng::Object* light = world.create("Light");
  light->setEulerAngles({50.f, 330.f, 0.f});
  light->add<Velquin::Behaviour::LightBehaviour>();
  world.step(kDt);
  EXPECT_NEAR(light->eulerAngles().y, 330.f, 1e-3f);  // no change, no turn
  follow->setEulerAngles({0.f, 50.f, 0.f});
  world.step(kDt);
  EXPECT_NEAR(light->eulerAngles().x, 50.f, 1e-3f);
  EXPECT_NEAR(light->eulerAngles().y, 340.f, 1e-3f);
  follow->setEulerAngles({0.f, 30.f, 0.f});
  world.step(kDt);
  EXPECT_NEAR(light->eulerAngles().y, 320.f, 1e-3f);
  EXPECT_EQ(logs.count(eng::LogLevel::Error), 0);
}

}  // namespace
