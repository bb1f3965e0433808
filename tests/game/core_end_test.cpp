// The end-of-track sequence: the end door's camera and runner moves, and the beaten boss's arc
// onto its coin marker.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/anim/animator.h"
#include "game/world/scene_manager.h"
#include "tests/game/test_scene.h"

namespace {

// Runs the door move and the boss flight by stepping the scene's clock, and checks positions and
// callbacks just before and just after each is due to finish. Each test calls makeScene() first
// and then reads the runner, camera and boss through s. Callbacks are counted instead of flagged,
// so a second call would show up as well as a missing one.
class CoreEndTest : public gametest::SceneTest {};

}  // namespace

TEST_F(CoreEndTest, DoorAnimBringsCameraAndRunnerInAndCallsBackOnceAfterThreeSeconds) {
  makeScene();
  eng::Object* runner = s->runner;
  eng::Object* camera = s->camera;
  eng::Object* cameraPos = s->scene->EndCameraPos();
  eng::Object* playerPos = s->scene->EndPlayerPos();
  // Lifts the runner 0.75 above its usual height, so a move that fell back to the old height would
  // fail the check after the steps.
  const float height = runner->position().y + 0.75f;
  runner->setPosition({runner->position().x, height, runner->position().z});
  const float modelZ = s->runnerModelRoot->localPosition().z;

  int done = 0;
  s->scene->DoorAnim(true, [&] { ++done; });
  EXPECT_TRUE(s->scene->ChosenDoor()->get<eng::Animator>()->getBool("character_nearby"));
  EXPECT_EQ(done, 0);

  // The steps add up to 1.55, 2.85 and 3.1 s: the camera has already arrived at the first, and the
  // callback falls between the last two.
  s->stepSeconds(1.55f);
  EXPECT_TRUE(eng::approxEqual(camera->position(), cameraPos->position()));
  EXPECT_EQ(done, 0);
  s->stepSeconds(1.3f);  // 2.85 s
  EXPECT_EQ(done, 0);
  s->stepSeconds(0.25f);  // 3.1 s
  EXPECT_EQ(done, 1);
  const eng::Vec3 end = playerPos->position();
  EXPECT_NEAR(runner->position().x, end.x, 1e-4f);
  EXPECT_NEAR(runner->position().z, end.z, 1e-4f);
  EXPECT_NEAR(runner->position().y, height, 1e-5f);  // the height is kept
  EXPECT_NEAR(s->runnerModelRoot->localPosition().x, 0.f, 1e-6f);
  EXPECT_NEAR(s->runnerModelRoot->localPosition().y, 0.f, 1e-6f);
  EXPECT_NEAR(s->runnerModelRoot->localPosition().z, modelZ, 1e-6f);
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // dropped; 1 means equal.
  EXPECT_GT(std::abs(glm::dot(camera->rotation(), cameraPos->rotation())), 0.9999f);
  s->stepSeconds(2.f);
  EXPECT_EQ(done, 1);
}

TEST_F(CoreEndTest, DoorAnimWithoutACallbackStillMoves) {
  makeScene();
  s->scene->DoorAnim(false, {});
  EXPECT_FALSE(s->scene->ChosenDoor()->get<eng::Animator>()->getBool("character_nearby"));
  s->stepSeconds(3.1f);
  EXPECT_NEAR(s->runner->position().z, s->scene->EndPlayerPos()->position().z, 1e-4f);
}

TEST_F(CoreEndTest, HitFlyLandsExactlyOnTheMarkerOfTheCoinsWon) {
  struct Case {
    // The cases fit point / 5 rounded down and capped at 10: 49 gives 9, while 80 gives 16 and
    // ends on marker 10.
    int point;
    int marker;  // child of the end point
  };
  // Below Space: the base marker; beyond the last marker laid: the last one.
  const Case cases[] = {{1, 0}, {4, 0}, {5, 1}, {25, 5}, {49, 9}, {50, 10}, {80, 10}};
  makeScene();
  eng::Object* boss = s->scene->AncientBoss();
  eng::Object* end = s->scene->EndPoint();
  ASSERT_EQ(end->childCount(), 11u);
  const eng::Vec3 start = boss->localPosition();
  for (const Case& c : cases) {
    // The previous case left the boss on a marker, so each flight needs it put back first.
    boss->setLocalPosition(start);
    int actions = 0, landings = 0;
    s->scene->HitFly(
        boss, c.point,
        [&] {
          ++actions;
          EXPECT_TRUE(eng::approxEqual(boss->localPosition(), start));  // before any movement
          EXPECT_EQ(landings, 0);
        },
        [&] { ++landings; });
    // No step has run yet, so the first callback is called from within HitFly itself.
    EXPECT_EQ(actions, 1);
    const eng::Vec3 target =
        end->child(static_cast<size_t>(c.marker))->localPosition() + end->localPosition();
    float top = start.y;
    // 294 frames of 1/60 s stop just short of five seconds; the 0.2 s after the loop cross it. The
    // height is sampled once a frame, so the peak is compared with a tolerance.
    for (int f = 0; f < 294; ++f) {  // 4.9 s
      s->step();
      top = std::max(top, boss->localPosition().y);
    }
    EXPECT_EQ(landings, 0) << c.point;
    s->stepSeconds(0.2f);
    EXPECT_EQ(landings, 1) << c.point;
    EXPECT_TRUE(eng::approxEqual(boss->localPosition(), target)) << c.point;
    // The arc rises one unit per marker passed above the boss's height.
    EXPECT_NEAR(top, start.y + static_cast<float>(c.marker), 0.15f) << c.point;
    EXPECT_EQ(actions, 1);
  }
}

TEST_F(CoreEndTest, HitFlyWithoutCallbacks) {
  makeScene();
  eng::Object* boss = s->scene->AncientBoss();
  s->scene->HitFly(boss, 10, {}, {});
  s->stepSeconds(5.1f);
  eng::Object* end = s->scene->EndPoint();
  // 10 coins give marker 10 / 5 = 2.
  EXPECT_TRUE(eng::approxEqual(boss->localPosition(),
                               end->child(2)->localPosition() + end->localPosition()));
}
