// A directional light: it shines along its object's forward (+z) axis. The renderer uses the
// first enabled one it finds in the scene; with none, the scene is lit from above-front.
#pragma once

#include "engine/core/object.h"

namespace eng {

class Light : public Component {
 public:
  ENG_COMPONENT(Light)

  Color color{1.f, 0.96f, 0.9f, 1.f};
  float intensity = 1.f;
  // Ambient light added to every lit surface (the part not facing the light is never black).
  Color ambient{0.45f, 0.48f, 0.55f, 1.f};
  bool enabled = true;

  // Unit vector the light travels along, in world space.
  Vec3 direction() const { return owner() ? object().forward() : Vec3(0.f, -1.f, 0.f); }
};

}  // namespace eng
