// Character rig: pinned at full pin weight the body keeps its animated pose exactly; with the
// mapping at 1 and the pin weight below 1 it slumps under gravity and trails when moved.
#include <gtest/gtest.h>

#include "engine/anim/rig.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

using eng::Vec3;

struct RigScene : ::testing::Test {
  eng::World world;
  eng::Object* boss = nullptr;
  eng::CharacterRig* rig = nullptr;
  eng::Object *hips = nullptr, *head = nullptr, *arm = nullptr;

  void SetUp() override {
    boss = world.create("T Rex");
    eng::Object* model = world.create("Model", boss);
    hips = world.create("Hips", model);
    hips->setLocalPosition({0.f, 1.f, 0.f});
    head = world.create("Head", hips);
    head->setLocalPosition({0.f, 1.f, 0.f});
    arm = world.create("Arm", hips);
    arm->setLocalPosition({1.f, 0.5f, 0.f});
    auto* r = boss->add<eng::CharacterRig>();  // wakes now: parts resolved
    (void)r;
    rig = boss->get<eng::CharacterRig>();
  }
  void configure() {
    rig->partPaths = {"Model/Hips", "Model/Hips/Head", "Model/Hips/Arm"};
    rig->resolveParts();
  }
  void fall() {
    // The weights the boss gets when it falls.
    rig->mappingWeight = 1.f;
    rig->pinWeight = 0.35f;
    rig->muscleWeight = 0.6f;
    rig->pinPower = 6.f;
    rig->pinDistanceFalloff = 0.f;
  }
  void step(int frames) {
    for (int i = 0; i < frames; ++i) world.step(1.f / 60.f);
  }
};

TEST_F(RigScene, PinnedRigKeepsTheAnimatedPoseEvenWhileMoved) {
  configure();
  rig->mappingWeight = 1.f;  // mapped but fully pinned
  for (int i = 0; i < 60; ++i) {
    boss->setPosition(Vec3{0.f, 0.f, float(i) * 0.1f});
    step(1);
  }
  EXPECT_NEAR(head->position().y, 2.f, 1e-4f);
  EXPECT_NEAR(arm->position().x, 1.f, 1e-4f);
  EXPECT_NEAR(arm->position().z, 5.9f, 1e-4f);
  EXPECT_FALSE(rig->limp());
}

TEST_F(RigScene, FallenRigSlumpsAndTrailsWhenMoved) {
  configure();
  fall();
  EXPECT_TRUE(rig->limp());
  step(60);
  // The body sags towards the ground, folding at the joints without coming apart.
  EXPECT_LT(head->position().y, 1.2f);
  EXPECT_LT(hips->position().y, 0.6f);
  EXPECT_LT(arm->position().y, 1.5f - 0.5f);
  EXPECT_GE(hips->position().y, boss->position().y);
  EXPECT_LE(glm::length(head->position() - hips->position()), 1.f + 1e-3f);
  EXPECT_LE(glm::length(hips->position() - boss->position()), 1.f + 1e-3f);
  // Knocked sideways, the limp body lags behind its object.
  for (int i = 0; i < 10; ++i) {
    boss->setPosition(boss->position() + Vec3{0.3f, 0.f, 0.f});
    step(1);
  }
  EXPECT_LT(head->position().x - boss->position().x,
            rig->animatedPosition(1).x - boss->position().x - 0.1f);
  // Mapping back to 0 shows the animated pose again.
  rig->mappingWeight = 0.f;
  step(1);
  EXPECT_NEAR(head->position().y, 2.f, 1e-4f);
}

TEST_F(RigScene, AnimatedPoseIsNotLostUnderTheSimulation) {
  configure();
  fall();
  step(30);
  // The animation moves the head this frame: the rig takes that as the new animated pose.
  head->setLocalPosition({0.f, 2.f, 0.f});
  step(1);
  rig->pinWeight = 1.f;
  step(1);
  EXPECT_NEAR(head->localPosition().y, 2.f, 1e-4f);
  EXPECT_NEAR(hips->localPosition().y, 1.f, 1e-4f);
}

TEST_F(RigScene, MissingPartIsReportedByPath) {
  eng::LogCapture capture;
  rig->partPaths = {"Model/Hips", "Model/Tail"};
  rig->resolveParts();
  EXPECT_EQ(rig->partCount(), 2u);
  EXPECT_EQ(rig->part(1), nullptr);
  EXPECT_TRUE(capture.contains("Model/Tail"));
  fall();
  step(5);  // a missing part is skipped, the rest simulates
  EXPECT_LT(hips->position().y, 1.f);
}

}  // namespace
