// Per-world look of the scene: the sky material (kind Sky), the fog and the ambient light.
// Fog is linear in the distance from the camera: none before fogStart, full fogColor at fogEnd.
#pragma once

#include <memory>

#include "engine/core/world.h"
#include "engine/render/material.h"

namespace eng {

class RenderSettings : public Service {
 public:
  explicit RenderSettings(World&) {}

  // The sky drawn behind everything; with none the camera's background colour is cleared to.
  std::shared_ptr<Material> skybox;
  bool fog = true;
  Color fogColor{0.75f, 0.85f, 0.95f, 1.f};
  float fogStart = 40.f;  // world units from the camera
  float fogEnd = 160.f;
};

}  // namespace eng
