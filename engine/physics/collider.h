// Collision shapes on scene objects, used as trigger volumes. A collider is a sphere (radius) or a
// box (half extents) around a centre offset in its object's own axes; both follow the object's
// world position, rotation and scale (a sphere takes the largest scale axis). Colliders register
// with the world's PhysicsService when they wake and leave it when destroyed. A collider marked
// isTrigger reports, on every behaviour of its object, each collider of another active object
// that starts to overlap it (see PhysicsService for the exact rule).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace eng {

enum class ColliderShape : uint8_t { Sphere, Box };

class Collider : public Behaviour {
 public:
  Collider() = default;
  Collider(const Collider& o);
  Collider& operator=(const Collider&) = delete;
  ~Collider() override;
  ENG_COMPONENT(Collider)

  // Set with the scene (before the object wakes); may be changed at any time.
  ColliderShape shape = ColliderShape::Box;
  Vec3 center{0.f};        // offset from the object's origin, in its own (unscaled) axes
  float radius = 0.5f;     // sphere: world units before the object's scale
  Vec3 halfExtents{0.5f};  // box: half size along the object's own axes, before its scale
  bool isTrigger = false;  // a trigger volume raises onTriggerEnter on its object's behaviours
  bool enabled = true;     // a disabled collider neither reports nor is reported

  // Makes this a sphere / box in one call.
  Collider& setSphere(float r, const Vec3& c = Vec3{0.f});
  Collider& setBox(const Vec3& half, const Vec3& c = Vec3{0.f});

  // True when this collider takes part in overlap tests now: woken, enabled, object active in the
  // scene and not pending destruction.
  bool participating() const;

  // World-space shape, as used by the overlap tests (computed from the current transform).
  Vec3 worldCenter() const;
  float worldRadius() const;      // sphere
  Vec3 worldHalfExtents() const;  // box, along the object's world axes
  Quat worldRotation() const;     // box
  // Overlap of the current world shapes of two colliders (touching counts).
  static bool overlaps(const Collider& a, const Collider& b);

  void onWake() override;
  void onDestroy() override;

 private:
  friend class PhysicsService;
  bool registered_ = false;
  std::vector<Collider*> contacts_;  // trigger only: colliders overlapping since they entered
};

}  // namespace eng
