// The era environment: the default way's look on the first frame, blends that arrive exactly (also
// for floats a blend alone would never reach), stacked blends that arrive sooner, progress 0
// freezing the look, and a sign change that settles on the new era.
#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "game/foundation/config.h"
#include "game/world/environment_manager.h"
#include "tests/game/ui_fixture.h"

using Velquin::Data::Config;
using Velquin::Enum::ChooseWay;
using Velquin::Manager::EnvironmentManager;

namespace {

struct SkyLook {
  eng::Color sky, equator;
  float height;
};
struct WaterLook {
  eng::Color water, rim, depth;
  float rimMin;
};

// The eras' floats differ as the game's do: 0.30 blended towards 0.22 stalls at 0.220000207.
const SkyLook kFutureSky{{0.1f, 0.4f, 0.9f}, {0.7f, 0.9f, 1.f}, 0.22f};
const SkyLook kAncientSky{{0.9f, 0.5f, 0.2f}, {1.f, 0.8f, 0.6f}, 0.30f};
const SkyLook kOddSky{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 0.9f};
const WaterLook kFutureWater{{0.f, 0.5f, 0.8f}, {0.8f, 1.f, 1.f}, {0.f, 0.1f, 0.3f}, 0.20f};
const WaterLook kAncientWater{{0.4f, 0.5f, 0.2f}, {0.9f, 0.9f, 0.7f}, {0.2f, 0.2f, 0.1f}, 0.35f};
const WaterLook kOddWater{{1.f, 0.f, 1.f}, {1.f, 0.f, 1.f}, {1.f, 0.f, 1.f}, 0.05f};

std::shared_ptr<eng::Material> sky(const char* name, const SkyLook& l) {
  auto m = eng::Material::create(name, eng::MaterialKind::Sky);
  m->setColor("_SkyColor", l.sky);
  m->setColor("_EquatorColor", l.equator);
  m->setFloat("_EquatorHeight", l.height);
  return m;
}

eng::Object* water(eng::World& w, const char* name, const WaterLook& l) {
  auto m = eng::Material::create(name, eng::MaterialKind::Water);
  m->setColor("_WaterColor", l.water);
  m->setColor("_RimColor", l.rim);
  m->setColor("_DepthColor", l.depth);
  m->setFloat("_RimMin", l.rimMin);
  eng::Object* o = w.create(name);
  o->add<eng::MeshRenderer>(nullptr, m);
  return o;
}

class UiEnvironmentTest : public uitest::WorldTest {
 protected:
  void build(ChooseWay defaultWay) {
    savedWay = Config::DefaultWay;
    Config::DefaultWay = defaultWay;
    usedWater = water(world, "UsedWater", kOddWater);
    futureWater = water(world, "FutureWater", kFutureWater);
    ancientWater = water(world, "AncientWater", kAncientWater);
    eng::Object* holder = world.create("EnvironmentManager");
    holder->setActive(false);
    env = holder->add<EnvironmentManager>();
    env->SetSkyboxes(sky("FutureSky", kFutureSky), sky("AncientSky", kAncientSky),
                     sky("UsedSky", kOddSky));
    env->SetWaters(futureWater, ancientWater, usedWater);
    holder->setActive(true);
    step();  // first frame
  }
  ~UiEnvironmentTest() override { Config::DefaultWay = savedWay; }

  eng::RenderSettings& settings() { return world.service<eng::RenderSettings>(); }
  // Every value exactly the era's.
  bool showsSky(const SkyLook& l) {
    const eng::Material* s = env->usedSkybox();
    return s->getColor("_SkyColor") == l.sky && s->getColor("_EquatorColor") == l.equator &&
           s->getFloat("_EquatorHeight") == l.height;
  }
  bool showsWater(const WaterLook& l) {
    const eng::Material* m = env->usedWaterMat();
    return m->getColor("_WaterColor") == l.water && m->getColor("_RimColor") == l.rim &&
           m->getColor("_DepthColor") == l.depth && m->getFloat("_RimMin") == l.rimMin;
  }
  bool showsFuture() {
    return showsSky(kFutureSky) && showsWater(kFutureWater) &&
           settings().fogColor == EnvironmentManager::FutureFog;
  }
  bool showsAncient() {
    return showsSky(kAncientSky) && showsWater(kAncientWater) &&
           settings().fogColor == EnvironmentManager::AncientFog;
  }
  // Frames until every blend routine has ended (capped).
  int framesUntilSettled(int cap = 5000) {
    int n = 0;
    while (world.routineCount() > 0 && n < cap) step(), ++n;
    return n;
  }

  void signChange(ChooseWay shown, float first, float second);

  ChooseWay savedWay{};
  EnvironmentManager* env = nullptr;
  eng::Object *usedWater = nullptr, *futureWater = nullptr, *ancientWater = nullptr;
};

TEST_F(UiEnvironmentTest, FirstFrameShowsTheFutureLookWhateverTheUsedMaterialsHeld) {
  build(ChooseWay::Future);
  EXPECT_TRUE(showsFuture());
  EXPECT_EQ(settings().skybox.get(), env->usedSkybox());
  // The holders of the era waters are hidden, the shown water is visible.
  EXPECT_FALSE(futureWater->activeSelf());
  EXPECT_FALSE(ancientWater->activeSelf());
  EXPECT_TRUE(usedWater->activeSelf());
  // The shown water is the renderer's own copy: the era material it started from is untouched.
  EXPECT_NE(usedWater->get<eng::MeshRenderer>()->sharedMaterial().get(), env->usedWaterMat());
  EXPECT_TRUE(eng::approxEqual(
      usedWater->get<eng::MeshRenderer>()->sharedMaterial()->getColor("_WaterColor"),
      kOddWater.water));
}

TEST_F(UiEnvironmentTest, FirstFrameShowsTheAncientLook) {
  build(ChooseWay::Ancient);
  EXPECT_TRUE(showsAncient());
}

TEST_F(UiEnvironmentTest, BlendsArriveAndStackedBlendsArriveSooner) {
  build(ChooseWay::Ancient);
  env->SetEnvironment(10.f);
  EXPECT_EQ(world.routineCount(), 3u);
  EXPECT_FALSE(showsFuture());  // the first step only moved part of the way
  const int single = framesUntilSettled();
  EXPECT_EQ(world.routineCount(), 0u);  // every value arrived, so every blend ended
  EXPECT_TRUE(showsFuture());
  EXPECT_GT(single, 30);
  EXPECT_LT(single, 8 * 60);

  env->SetEnvironment(-5.f);
  env->SetEnvironment(-25.f);
  env->SetEnvironment(-40.f);
  EXPECT_EQ(world.routineCount(), 9u);
  const int stacked = framesUntilSettled();
  EXPECT_TRUE(showsAncient());
  EXPECT_LT(stacked * 2, single);
}

TEST_F(UiEnvironmentTest, ProgressZeroFreezesTheLookWhereItStands) {
  build(ChooseWay::Future);
  env->SetEnvironment(-30.f);
  step(20);
  const eng::Color skyMid = env->usedSkybox()->getColor("_SkyColor");
  const eng::Color fogMid = settings().fogColor;
  env->SetEnvironment(0.f);
  EXPECT_EQ(world.routineCount(), 0u);
  step(60);
  EXPECT_EQ(env->usedSkybox()->getColor("_SkyColor"), skyMid);
  EXPECT_EQ(settings().fogColor, fogMid);
  EXPECT_FALSE(showsFuture());
  EXPECT_FALSE(showsAncient());
}

// A blend towards one era, stacked, then the progress turns to the other era before it arrived.
void UiEnvironmentTest::signChange(ChooseWay shown, float first, float second) {
  build(shown);
  env->SetEnvironment(first);
  env->SetEnvironment(first);
  step(10);
  env->SetEnvironment(second);
  step();  // the blends towards the old era end at their next step
  EXPECT_EQ(world.routineCount(), 3u);
  const int frames = framesUntilSettled();
  EXPECT_EQ(world.routineCount(), 0u);
  EXPECT_LT(frames, 8 * 60);
  EXPECT_TRUE(second > 0.f ? showsFuture() : showsAncient());
}

TEST_F(UiEnvironmentTest, TurningToTheAncientEraMidBlendSettlesOnTheAncientLook) {
  signChange(ChooseWay::Ancient, 20.f, -10.f);
}

TEST_F(UiEnvironmentTest, TurningToTheFutureEraMidBlendSettlesOnTheFutureLook) {
  signChange(ChooseWay::Future, -20.f, 10.f);
}

}  // namespace
