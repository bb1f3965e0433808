/*
 * Fades two hit effects over game time: a brightness level written to the collected meshes, and an
 * offset written to the camera on the same object. A call to flash() or kick() sets a countdown,
 * and onLateUpdate() lowers it and scales the effect by the fraction left. Nothing is drawn here;
 * the renderers hold the values.
 */
#include "engine/fx/hit_feedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace eng {

// ---- HitFlash -----------------------------------------------------------------------------------

void HitFlash::flash() {
  if (!collected_) {
    object().getAllInChildren(meshes_, true);
    collected_ = true;
  }
  left_ = duration;
  apply(strength);
}

void HitFlash::onLateUpdate() {
  if (left_ <= 0.f) return;
  left_ = std::max(0.f, left_ - time::delta());
  apply(duration > 0.f ? strength * left_ / duration : 0.f);
}

void HitFlash::onDestroy() { meshes_.clear(); }

void HitFlash::apply(float level) {
  level_ = level;
  for (MeshRenderer* m : meshes_) m->flash = level;
}

// ---- CameraShake --------------------------------------------------------------------------------

void CameraShake::kick(float amplitude, float seconds) {
  if (screen::reducedMotion() || seconds <= 0.f) return;
  // Strength left in the running shake: at amplitude 0.06 with half its time gone this is 0.03, so
  // a kick of 0.02 is dropped.
  const float now = seconds_ > 0.f ? amplitude_ * left_ / seconds_ : 0.f;
  if (amplitude < now) return;
  amplitude_ = amplitude;
  seconds_ = left_ = seconds;
}

void CameraShake::onLateUpdate() {
  auto* cam = object().get<Camera>();
  if (left_ > 0.f && !screen::reducedMotion()) {
    const float dt = time::delta();
    left_ = std::max(0.f, left_ - dt);
    phase_ += dt;
    const float a = amplitude_ * left_ / seconds_;
    // Two unrelated frequencies, so the shake does not read as a plain wobble.
    offset_ = Vec3(a * std::sin(phase_ * 83.f), a * std::sin(phase_ * 61.f + 1.3f), 0.f);
  } else {
    // Drops the remaining time too, so an interrupted shake does not resume later.
    left_ = 0.f;
    offset_ = Vec3(0.f);
  }
  if (cam) cam->shake = offset_;
}

}  // namespace eng
