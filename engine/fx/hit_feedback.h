// Feedback on a blow: a short white flash on every mesh of the struck object, and a small shake of
// the camera's viewpoint. Both run on game time (a paused game holds them) and fade out linearly;
// the shake is skipped while the player asks for reduced motion (screen::reducedMotion). Neither
// allocates per frame: the flash collects its meshes once, on its first blow.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace eng {

class MeshRenderer;
class Camera;

// On a fighter: flash() pushes every mesh below it (active or not) towards white, fading out.
class HitFlash : public Behaviour {
 public:
  ENG_COMPONENT(HitFlash)

  float strength = 0.75f;  // 0..1 towards white at the blow
  float duration = 0.14f;  // seconds of game time

  void flash();
  float level() const { return level_; }  // the current push towards white, 0..1

  void onLateUpdate() override;
  void onDestroy() override;

 private:
  void apply(float level);
  std::vector<MeshRenderer*> meshes_;
  bool collected_ = false;
  float left_ = 0.f, level_ = 0.f;
};

// On the camera's object: kick() shakes the camera's viewpoint for a moment.
class CameraShake : public Behaviour {
 public:
  ENG_COMPONENT(CameraShake)

  // `amplitude` world units at the start, fading to 0 over `seconds` of game time. A stronger
  // kick replaces a weaker one still running.
  void kick(float amplitude = 0.06f, float seconds = 0.22f);
  Vec3 offset() const { return offset_; }

  void onLateUpdate() override;

 private:
  float amplitude_ = 0.f, seconds_ = 0.f, left_ = 0.f, phase_ = 0.f;
  Vec3 offset_{0.f};
};

}  // namespace eng
