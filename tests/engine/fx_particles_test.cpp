// Particle effects: bursts, fading, end of life, children played with their parent, start colour,
// and effects switched off with their object.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/fx/particle_effect.h"

namespace {

using eng::ParticleEffect;

// Gives each test a single effect with known settings, which the test overrides before calling
// play. The world owns the object and the effect, so fx is a plain pointer that lives as long as
// the world.
struct FxScene : ::testing::Test {
  eng::World world;
  ParticleEffect* fx = nullptr;
  void SetUp() override {
    eng::Object* o = world.create("itemFX");
    fx = o->add<ParticleEffect>();
    fx->burstCount = 10;
    fx->lifetime = 0.5f;
    fx->startSpeed = 2.f;
    fx->gravity = 9.81f;
    fx->setStartColor(eng::Color{1.f, 0.5f, 0.f, 0.8f});
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.step(1.f / 60.f);
  }
};

TEST_F(FxScene, BurstFadesFallsAndEnds) {
  EXPECT_FALSE(fx->isAlive());
  fx->play();
  EXPECT_TRUE(fx->isPlaying());
  ASSERT_EQ(fx->particleCount(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(fx->particles()[i].color.a, 0.8f);
  step(15);  // 0.25 s: half-way through life
  ASSERT_EQ(fx->particleCount(), 10);
  for (int i = 0; i < 10; ++i) {
    const eng::Particle& p = fx->particles()[i];
    EXPECT_NEAR(p.color.a, 0.4f, 0.02f);  // linear fade from 0.8 to 0
    EXPECT_FLOAT_EQ(p.color.r, 1.f);
  }
  // Gravity took 9.81 * 0.25 off every vertical speed (at most 2.5 at the start).
  for (int i = 0; i < 10; ++i) EXPECT_LT(fx->particles()[i].velocity.y, 2.5f - 2.4f);
  // 31 frames in total are about 0.517 s, just past the 0.5 s lifetime. The extra frame keeps
  // rounding in the summed time steps from leaving a particle alive.
  step(16);
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_FALSE(fx->isAlive());
}

TEST_F(FxScene, PlayPlaysActiveChildEffectsAndStartColourOnlyAffectsNewParticles) {
  eng::Object* glow = world.create("CenterGlow", &fx->object());
  auto* child = glow->add<ParticleEffect>();
  child->burstCount = 3;
  // Holder carries no effect of its own, so the burst of 2 below shows that play searches past
  // such objects to deeper descendants.
  eng::Object* deep = world.create("Sparks", world.create("Holder", glow));
  auto* grandchild = deep->add<ParticleEffect>();
  grandchild->burstCount = 2;
  eng::Object* off = world.create("Off", &fx->object());
  auto* inactive = off->add<ParticleEffect>();
  off->setActive(false);

  fx->play();
  EXPECT_EQ(child->particleCount(), 3);
  EXPECT_EQ(grandchild->particleCount(), 2);
  EXPECT_EQ(inactive->particleCount(), 0);

  // A copy, not a reference, so it still holds the old colour for the comparison after the start
  // colour changes.
  const eng::Color before = child->particles()[0].color;
  child->setStartColor(eng::Color{0.f, 1.f, 0.f, child->startColor().a});
  EXPECT_EQ(child->particles()[0].color, before);
  child->play(false);
  // The second burst adds its 3 particles to the 3 still alive instead of restarting the effect.
  // New ones go to the end of the list, so index 5 has the new colour.
  EXPECT_EQ(child->particleCount(), 6);
  EXPECT_EQ(child->particles()[5].color, (eng::Color{0.f, 1.f, 0.f, 1.f}));
  EXPECT_EQ(grandchild->particleCount(), 2);  // play(false) leaves the children alone
}

TEST_F(FxScene, RateLoopingCapacityAndDeactivation) {
  fx->burstCount = 0;
  fx->rate = 60.f;
  fx->lifetime = 10.f;
  fx->looping = true;
  fx->maxParticles = 20;
  fx->play();
  // 60 particles a second for 10 frames of 1/60 s makes 10. The 10 s lifetime means none expires
  // during the test, so the counts depend on emission and capacity alone.
  step(10);
  EXPECT_EQ(fx->particleCount(), 10);
  step(30);
  EXPECT_EQ(fx->particleCount(), 20);  // full: no more than the capacity
  fx->stop();
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_EQ(fx->particleCount(), 20);  // alive particles live out their life
  fx->play();
  fx->object().setActive(false);
  step();
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_FALSE(fx->isPlaying());
}

TEST_F(FxScene, LocalSpaceParticlesMoveWithTheirObject) {
  fx->worldSpace = false;
  fx->gravity = 0.f;
  // With no speed and no gravity, a particle's position can change only through its object.
  fx->startSpeed = 0.f;
  fx->play();
  fx->object().setPosition(eng::Vec3{5.f, 0.f, 0.f});
  step();
  EXPECT_NEAR(fx->particles()[0].position.x, 5.f, 1e-4f);
  fx->worldSpace = true;
  fx->play();
  fx->object().setPosition(eng::Vec3{0.f});
  step();
  // The last particle comes from the second burst, born while the object stood at x = 5. It stays
  // there when the object returns to the origin, because world-space particles do not follow.
  EXPECT_NEAR(fx->particles()[fx->particleCount() - 1].position.x, 5.f, 1e-4f);
}

}  // namespace
