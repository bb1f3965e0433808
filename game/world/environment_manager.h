// The era environment: sky, water and fog show the default way's look on the first frame and then
// blend, in place, towards the ancient or future look whenever the run's progress changes sign.
// One shown sky material and the shown water's own material are blended; the era materials are
// only value sources. Blends are frame-stepped routines hosted here; progress 0 freezes them all.
// Blends arrive: a value within a small tolerance of its target takes the target exactly, and a
// blend ends once all its values have arrived. Blends towards the same era stack (each steps every
// frame, so they arrive sooner); a blend towards the other era ends them, so the look always
// settles on the era the progress points to.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/render/material.h"
#include "game/foundation/singleton.h"

namespace Velquin::Manager {

class EnvironmentManager : public Singleton<EnvironmentManager> {
 public:
  ENG_COMPONENT(EnvironmentManager)
  EnvironmentManager() : _time(2.f) {}

  // Starts the three blends towards the future (progress > 0) or ancient (< 0) look, without
  // stopping blends towards that look already running (blends towards the other look end at
  // their next step); exactly 0 stops every blend where it stands.
  void SetEnvironment(float progress);

  // A float arrives within this of its target; a colour when the sum of the squares of its four
  // differences is below its square (1e-10).
  static constexpr float kArrival = 1e-5f;

  // ---- set with the scene (before the manager wakes) ------------------------------------------
  void SetSkyboxes(std::shared_ptr<eng::Material> future, std::shared_ptr<eng::Material> ancient,
                   std::shared_ptr<eng::Material> used) {
    FutureSkyboxMat = std::move(future);
    AncientSkyboxMat = std::move(ancient);
    UsedSkybox = std::move(used);
  }
  // The three water holders; each needs a MeshRenderer with a water material.
  void SetWaters(eng::Object* future, eng::Object* ancient, eng::Object* used) {
    FutureWater = future;
    AncientWater = ancient;
    UsedWater = used;
  }

  // The shown materials (read-only views, for the renderer's users and tests).
  const eng::Material* usedSkybox() const { return UsedSkybox.get(); }
  const eng::Material* usedWaterMat() const { return UsedWaterMat; }

  static constexpr eng::Color AncientFog{0.9811f, 0.8512f, 0.7358f, 1.f};
  static constexpr eng::Color FutureFog{0.4103f, 0.8332f, 1.f, 1.f};

 protected:
  void onWake() override;
  void onFirstFrame() override;

 private:
  // Each blend steps while `era` (+1 future, -1 ancient) is the one last asked for.
  eng::Routine SkyboxColorLerp(eng::Material* skyboxMat, int era);
  eng::Routine WaterColorLerp(eng::Material* waterMat, int era);
  eng::Routine FogColorLerp(eng::Color color, int era);
  void ReadBackSky();
  void ReadBackWater();

  std::shared_ptr<eng::Material> FutureSkyboxMat;
  std::shared_ptr<eng::Material> AncientSkyboxMat;
  std::shared_ptr<eng::Material> UsedSkybox;
  eng::Color F_SkyColor, F_EquatorColor;
  float F_EquatorHeight = 0.f;
  eng::Color A_SkyColor, A_EquatorColor;
  float A_EquatorHeight = 0.f;
  eng::Color U_SkyColor, U_EquatorColor;
  float U_EquatorHeight = 0.f;
  eng::Ref<eng::Object> FutureWater;
  eng::Ref<eng::Object> AncientWater;
  eng::Ref<eng::Object> UsedWater;
  // The renderers' own materials, owned by the water holders' renderers. Kept per manager (not
  // shared statics) so a duplicate manager being destroyed cannot leave them dangling.
  eng::Material* FutureWaterMat = nullptr;
  eng::Material* AncientWaterMat = nullptr;
  eng::Material* UsedWaterMat = nullptr;
  eng::Color F_WaterColor, F_RimColor, F_DepthColor;
  float F_RimMin = 0.f;
  eng::Color A_WaterColor, A_RimColor, A_DepthColor;
  float A_RimMin = 0.f;
  eng::Color U_WaterColor, U_RimColor, U_DepthColor;
  float U_RimMin = 0.f;
  float _time;       // blend rate per second
  int towards_ = 0;  // the era of the last non-zero progress: +1 future, -1 ancient
};

}  // namespace Velquin::Manager
