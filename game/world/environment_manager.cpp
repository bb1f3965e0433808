/*
 * Blends the shown sky, water and fog from wherever they stand towards one of two era looks.
 * Waking collects the materials and both sets of era values, the first frame writes the default
 * look and copies it into the U_ fields, and SetEnvironment then starts one routine each for sky,
 * water and fog. The sky and water routines step from the U_ fields and refresh them after each
 * write, so stacked blends continue from each other's result. All routines compare their own era
 * with towards_, which is how a change of direction ends the older ones.
 */
#include "game/world/environment_manager.h"

#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "game/foundation/config.h"
#include "game/sound/sound_board.h"

namespace Velquin::Manager {
namespace {

template <class P>
auto& need(const P& p, const char* what) {
  // One check serves raw pointers, shared pointers and engine references alike; a missing one
  // throws with its name instead of being dereferenced.
  if (!p) throw eng::MissingReference(std::string("EnvironmentManager: ") + what + " is not set");
  return *p;
}

// The renderer's own material of a water holder.
eng::Material* ownMaterial(const eng::Ref<eng::Object>& holder, const char* what) {
  auto* renderer = need(holder, what).get<eng::MeshRenderer>();
  eng::Material* m = renderer ? renderer->material() : nullptr;
  // Covers two cases with one error: a holder without a MeshRenderer and a renderer without a
  // material.
  if (!m)
    throw eng::MissingReference(std::string("EnvironmentManager: ") + what + " has no material");
  return m;
}

eng::RenderSettings& settings() { return eng::World::current().service<eng::RenderSettings>(); }

// One blend step of t towards `target`, or the target itself once the value has arrived: a blend
// that only removes a share of what is left stalls a few float steps short of its target.
float StepTo(float value, float target, float t) {
  const float d = target - value;
  // Compares squares, so the sign of d does not matter. With t 0.032, a value of 0 and a target of
  // 1, the steps give 0.032, then 0.062976; once the gap is under 0.00001 the target itself is
  // returned.
  return d * d < EnvironmentManager::kArrival * EnvironmentManager::kArrival
             ? target
             : eng::lerp(value, target, t);
}
eng::Color StepTo(const eng::Color& value, const eng::Color& target, float t) {
  return eng::approxEqual(value, target) ? target : eng::lerp(value, target, t);
}

}  // namespace

void EnvironmentManager::onWake() {
  Singleton<EnvironmentManager>::onWake();
  eng::Material& fs = need(FutureSkyboxMat, "FutureSkyboxMat");
  F_SkyColor = fs.getColor("_SkyColor");
  F_EquatorColor = fs.getColor("_EquatorColor");
  F_EquatorHeight = fs.getFloat("_EquatorHeight");
  eng::Material& as = need(AncientSkyboxMat, "AncientSkyboxMat");
  A_SkyColor = as.getColor("_SkyColor");
  A_EquatorColor = as.getColor("_EquatorColor");
  A_EquatorHeight = as.getFloat("_EquatorHeight");

  FutureWaterMat = ownMaterial(FutureWater, "FutureWater");
  AncientWaterMat = ownMaterial(AncientWater, "AncientWater");
  UsedWaterMat = ownMaterial(UsedWater, "UsedWater");

  // The era holders are hidden but must stay alive: their renderers own the materials that
  // SetEnvironment passes to later water blends.
  FutureWater->setActive(false);
  AncientWater->setActive(false);
  UsedWater->setActive(true);

  F_WaterColor = FutureWaterMat->getColor("_WaterColor");
  F_RimColor = FutureWaterMat->getColor("_RimColor");
  F_DepthColor = FutureWaterMat->getColor("_DepthColor");
  F_RimMin = FutureWaterMat->getFloat("_RimMin");
  A_WaterColor = AncientWaterMat->getColor("_WaterColor");
  A_RimColor = AncientWaterMat->getColor("_RimColor");
  A_DepthColor = AncientWaterMat->getColor("_DepthColor");
  A_RimMin = AncientWaterMat->getFloat("_RimMin");
}

void EnvironmentManager::onFirstFrame() {
  const bool future = Data::Config::DefaultWay == Enum::ChooseWay::Future;
  eng::Material& sky = need(UsedSkybox, "UsedSkybox");
  eng::Material& water = need(UsedWaterMat, "UsedWater");
  sky.setColor("_SkyColor", future ? F_SkyColor : A_SkyColor);
  sky.setColor("_EquatorColor", future ? F_EquatorColor : A_EquatorColor);
  sky.setFloat("_EquatorHeight", future ? F_EquatorHeight : A_EquatorHeight);
  water.setColor("_WaterColor", future ? F_WaterColor : A_WaterColor);
  water.setColor("_RimColor", future ? F_RimColor : A_RimColor);
  water.setColor("_DepthColor", future ? F_DepthColor : A_DepthColor);
  water.setFloat("_RimMin", future ? F_RimMin : A_RimMin);
  settings().fogColor = future ? FutureFog : AncientFog;
  // The read-backs must follow the writes above and precede any blend, because the blends take
  // both their starting values and their end test from the U_ fields.
  ReadBackSky();
  ReadBackWater();
  settings().skybox = UsedSkybox;
  Sound::SoundBoard::Music(Data::Config::DefaultWay);
}

void EnvironmentManager::SetEnvironment(float progress) {
  // The music bed follows the era the look blends towards (progress 0 keeps both where they are).
  if (progress != 0.f)
    Sound::SoundBoard::Music(progress > 0.f ? Enum::ChooseWay::Future : Enum::ChooseWay::Ancient);
  if (progress > 0.f) {
    // Set before the routines start: their loops test era against towards_, and a first part that
    // ran against the old direction would end without a step. The same assignment makes running
    // blends of the other era fail that test when they resume.
    towards_ = 1;
    startRoutine(SkyboxColorLerp(&need(FutureSkyboxMat, "FutureSkyboxMat"), towards_));
    startRoutine(WaterColorLerp(&need(FutureWaterMat, "FutureWater"), towards_));
    startRoutine(FogColorLerp(FutureFog, towards_));
  } else if (progress < 0.f) {
    towards_ = -1;
    startRoutine(SkyboxColorLerp(&need(AncientSkyboxMat, "AncientSkyboxMat"), towards_));
    startRoutine(WaterColorLerp(&need(AncientWaterMat, "AncientWater"), towards_));
    startRoutine(FogColorLerp(AncientFog, towards_));
  } else {
    // The U_ fields and the fog colour keep the values reached, so a later non-zero progress
    // resumes from the frozen look without a jump.
    stopAllRoutines();
  }
}

// Takes the values from the material rather than from the step's result, so the next step and the
// end test work on what the material really holds.
void EnvironmentManager::ReadBackSky() {
  U_SkyColor = UsedSkybox->getColor("_SkyColor");
  U_EquatorColor = UsedSkybox->getColor("_EquatorColor");
  U_EquatorHeight = UsedSkybox->getFloat("_EquatorHeight");
}

void EnvironmentManager::ReadBackWater() {
  U_WaterColor = UsedWaterMat->getColor("_WaterColor");
  U_RimColor = UsedWaterMat->getColor("_RimColor");
  U_DepthColor = UsedWaterMat->getColor("_DepthColor");
  U_RimMin = UsedWaterMat->getFloat("_RimMin");
}

// The blends end when every value equals its target exactly, which StepTo guarantees once each
// has come within the tolerance; they also end when the progress has turned to the other era.

eng::Routine EnvironmentManager::SkyboxColorLerp(eng::Material* skyboxMat, int era) {
  // The targets are copied once, so a later change to the era material does not reach a running
  // blend, and skyboxMat is not used after the first wait.
  const eng::Color SkyColor = skyboxMat->getColor("_SkyColor");
  const eng::Color EquatorColor = skyboxMat->getColor("_EquatorColor");
  const float EquatorHeight = skyboxMat->getFloat("_EquatorHeight");
  // This reference is held across the waits, so the material behind UsedSkybox must not be
  // replaced or released while a blend runs.
  eng::Material& sky = need(UsedSkybox, "UsedSkybox");
  // Tested before the first step too, so a blend towards a look already reached ends at once
  // without writing.
  while (era == towards_ && !(U_SkyColor == SkyColor && U_EquatorColor == EquatorColor &&
                              U_EquatorHeight == EquatorHeight)) {
    // The share of the remaining gap removed this frame: a delta of 0.016 s at the default rate of
    // 2 gives 0.032. Two stacked blends leave 0.968 * 0.968, about 0.937, of the gap after one
    // frame.
    const float t = eng::time::delta() * _time;
    sky.setColor("_SkyColor", StepTo(U_SkyColor, SkyColor, t));
    sky.setColor("_EquatorColor", StepTo(U_EquatorColor, EquatorColor, t));
    sky.setFloat("_EquatorHeight", StepTo(U_EquatorHeight, EquatorHeight, t));
    ReadBackSky();
    co_await eng::nextFrame();
  }
}

eng::Routine EnvironmentManager::WaterColorLerp(eng::Material* waterMat, int era) {
  const eng::Color WaterColor = waterMat->getColor("_WaterColor");
  const eng::Color RimColor = waterMat->getColor("_RimColor");
  const eng::Color DepthColor = waterMat->getColor("_DepthColor");
  const float RimMin = waterMat->getFloat("_RimMin");
  eng::Material& water = need(UsedWaterMat, "UsedWater");
  // The four values arrive at different times, and the loop runs until the last one has. Those
  // already there are rewritten unchanged, since StepTo returns the target for a zero gap.
  while (era == towards_ && !(U_WaterColor == WaterColor && U_RimColor == RimColor &&
                              U_DepthColor == DepthColor && U_RimMin == RimMin)) {
    const float t = eng::time::delta() * _time;
    water.setColor("_WaterColor", StepTo(U_WaterColor, WaterColor, t));
    water.setColor("_RimColor", StepTo(U_RimColor, RimColor, t));
    water.setColor("_DepthColor", StepTo(U_DepthColor, DepthColor, t));
    water.setFloat("_RimMin", StepTo(U_RimMin, RimMin, t));
    ReadBackWater();
    co_await eng::nextFrame();
  }
}

eng::Routine EnvironmentManager::FogColorLerp(eng::Color color, int era) {
  eng::RenderSettings& rs = settings();
  // Fog needs no U_ copy: the render settings hold the current colour, which is both the start of
  // each step and the end test. Any other writer of fogColor would therefore shift a running
  // blend.
  while (era == towards_ && !(rs.fogColor == color)) {
    rs.fogColor = StepTo(rs.fogColor, color, eng::time::delta() * _time);
    co_await eng::nextFrame();
  }
}

}  // namespace Velquin::Manager
