// A soft round shadow on the ground under an object (the runner, a boss, an item): a dark disc
// lying flat (in the world's horizontal plane) at the object's position (or on its ground),
// `radius` world units across times the object's scale, fading to its rim. Drawn after the opaque
// scene, depth-tested, fogged, before anything transparent. Cheaper than shadow maps and reads the
// same on a phone.
#pragma once

#include "engine/core/object.h"

namespace eng {

class BlobShadow : public Component {
 public:
  BlobShadow() = default;
  explicit BlobShadow(float r, float a = 0.35f) : radius(r), alpha(a) {}
  ENG_COMPONENT(BlobShadow)

  float radius = 0.5f;  // world units (times the object's horizontal scale)
  float alpha = 0.35f;  // darkness at the centre
  float lift = 0.03f;   // above the ground it lies on, so the road does not hide it
  bool enabled = true;
  // For objects that leave the ground (a beaten boss flying off): the shadow stays at height
  // `groundLocalY` in the parent's space, under the object, and fades as the object rises
  // (gone `fadeHeight` world units up).
  bool keepToGround = false;
  float groundLocalY = 0.f;
  float fadeHeight = 4.f;
};

}  // namespace eng
