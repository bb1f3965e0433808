// Feedback on a blow: the flash on every mesh of the struck object (active or not) and its fade,
// the camera shake and its fade, a weaker kick not cutting a stronger one short, and no shake while
// the player asks for reduced motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/fx/hit_feedback.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace {

struct HitFeedback : ::testing::Test {
  eng::World world;
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.step(1.f / 60.f);
  }
  void TearDown() override { eng::screen::setReducedMotion(false); }
};

TEST_F(HitFeedback, FlashWhitensEveryMeshOfTheFighterAndFadesOutOnGameTime) {
  eng::Object* fighter = world.create("Boss");
  auto* body = world.create("Body", fighter)->add<eng::MeshRenderer>();
  eng::Object* spare = world.create("Stage2", fighter);
  auto* hidden = spare->add<eng::MeshRenderer>();
  spare->setActive(false);
  auto* other = world.create("Bystander")->add<eng::MeshRenderer>();
  auto* flash = fighter->add<eng::HitFlash>();
  step();
  flash->flash();
  EXPECT_FLOAT_EQ(body->flash, flash->strength);
  EXPECT_FLOAT_EQ(hidden->flash, flash->strength) << "a stage shown later flashes too";
  EXPECT_EQ(other->flash, 0.f);
  step(4);  // 1/15 s of 0.14
  EXPECT_GT(body->flash, 0.f);
  EXPECT_LT(body->flash, flash->strength);
  eng::time::setScale(0.f);
  const float held = body->flash;
  step(10);
  EXPECT_FLOAT_EQ(body->flash, held) << "a paused game holds the flash";
  eng::time::setScale(1.f);
  step(10);
  EXPECT_EQ(body->flash, 0.f);
  EXPECT_EQ(hidden->flash, 0.f);
}

TEST_F(HitFeedback, ShakeMovesTheViewpointBrieflyAndNotUnderReducedMotion) {
  eng::Object* camObj = world.create("Main Camera");
  auto* cam = camObj->add<eng::Camera>();
  auto* shake = camObj->add<eng::CameraShake>();
  step();
  const eng::Mat4 still = cam->viewMatrix();
  struct Case {
    bool reduced;
    bool moves;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    eng::screen::setReducedMotion(c.reduced);
    shake->kick(0.1f, 0.2f);
    float most = 0.f;
    for (int i = 0; i < 6; ++i) {
      step();
      most = std::max({most, std::abs(cam->shake.x), std::abs(cam->shake.y)});
    }
    EXPECT_EQ(most > 0.01f, c.moves) << "reduced " << c.reduced;
    EXPECT_LE(most, 0.1f + 1e-5f) << "at most the kick's amplitude on each axis";
    step(12);  // 0.3 s after the kick
    EXPECT_EQ(glm::length(cam->shake), 0.f);
    EXPECT_EQ(cam->viewMatrix(), still) << "the camera ends where the game put it";
  }

  // A weak kick during a strong shake does not shorten it.
  eng::screen::setReducedMotion(false);
  shake->kick(0.1f, 0.5f);
  step(3);
  shake->kick(0.01f, 0.05f);
  step(9);  // well past the weak kick's end
  float later = 0.f;
  for (int i = 0; i < 4; ++i) {
    step();
    later = std::max(later, glm::length(cam->shake));
  }
  EXPECT_GT(later, 0.02f) << "still shaking from the strong kick";
}

}  // namespace
