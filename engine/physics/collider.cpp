/*
 * Places collider shapes in world space and tests pairs of them for overlap, with separate maths
 * for two spheres, a sphere and a box, and two boxes. Waking enters a collider in the
 * PhysicsService and destruction takes it out, with registered_ keeping the two in balance. The
 * service's step asks participating() before the exact test, and the world shape is computed from
 * the object's transform at each call, so a moved object needs no update here.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/physics_service.h"

namespace eng {

// registered_ and the contacts are left at their defaults: the service does not know the copy yet,
// and a copied flag would make its onWake() return without adding it.
Collider::Collider(const Collider& o)
    : Behaviour(o),
      shape(o.shape),
      center(o.center),
      radius(o.radius),
      halfExtents(o.halfExtents),
      isTrigger(o.isTrigger),
      enabled(o.enabled) {}

Collider::~Collider() {
  // The service keeps raw pointers, so a collider still registered must be removed before its
  // memory goes. After onDestroy() the flag is false and nothing is left to do.
  if (registered_ && owner() && !object().world().tearingDown())
    object().world().service<PhysicsService>().remove(this);
}

Collider& Collider::setSphere(float r, const Vec3& c) {
  shape = ColliderShape::Sphere;
  radius = r;
  center = c;
  return *this;
}

Collider& Collider::setBox(const Vec3& half, const Vec3& c) {
  shape = ColliderShape::Box;
  halfExtents = half;
  center = c;
  return *this;
}

void Collider::onWake() {
  if (registered_) return;
  contacts_.reserve(16);
  object().world().service<PhysicsService>().add(this);
  registered_ = true;
}

void Collider::onDestroy() {
  if (!registered_) return;
  object().world().service<PhysicsService>().remove(this);
  registered_ = false;
}

bool Collider::participating() const {
  return registered_ && enabled && owner() && !object().pendingDestroy() &&
         object().activeInHierarchy();
}

Vec3 Collider::worldCenter() const { return object().transformPoint(center); }

float Collider::worldRadius() const {
  // abs keeps a mirrored object from giving a negative radius: radius 0.5 at scale (1, -3, 2)
  // becomes 1.5.
  const Vec3 s = glm::abs(object().lossyScale());
  return radius * std::max(s.x, std::max(s.y, s.z));
}

Vec3 Collider::worldHalfExtents() const { return halfExtents * glm::abs(object().lossyScale()); }

Quat Collider::worldRotation() const { return object().rotation(); }

namespace {

struct Obb {
  Vec3 c;
  Vec3 axis[3];
  Vec3 h;
};

Obb makeObb(const Collider& k) {
  Obb b;
  b.c = k.worldCenter();
  const Quat q = k.worldRotation();
  b.axis[0] = q * kRight;
  b.axis[1] = q * kUp;
  b.axis[2] = q * kForward;
  b.h = k.worldHalfExtents();
  return b;
}

// Finds the box point nearest the sphere's centre by clamping the offset along each axis. For a
// box at the origin with half size 1 and a sphere of radius 2 at x = 3, t goes from 3 to 1, the
// gap is 2, and 4 <= 4 counts as touching. A centre inside the box gives a gap of about zero.
bool sphereObb(const Vec3& c, float r, const Obb& b) {
  const Vec3 d = c - b.c;
  Vec3 closest = b.c;
  for (int i = 0; i < 3; ++i) {
    float t = glm::dot(d, b.axis[i]);
    t = std::clamp(t, -b.h[i], b.h[i]);
    closest += b.axis[i] * t;
  }
  const Vec3 e = c - closest;
  return glm::dot(e, e) <= r * r;
}

// Separating-axis test of two oriented boxes (face axes of both, then the edge cross products).
bool obbObb(const Obb& a, const Obb& b) {
  constexpr float kEps = 1e-6f;
  float R[3][3], AbsR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = glm::dot(a.axis[i], b.axis[j]);
      // Nearly parallel edges have a cross product close to zero, where rounding could fake a
      // separation; the small addition widens the reach to prevent that.
      AbsR[i][j] = std::fabs(R[i][j]) + kEps;
    }
  const Vec3 d = b.c - a.c;
  const float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
  for (int i = 0; i < 3; ++i) {
    const float ra = a.h[i];
    const float rb = b.h[0] * AbsR[i][0] + b.h[1] * AbsR[i][1] + b.h[2] * AbsR[i][2];
    if (std::fabs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a.h[0] * AbsR[0][j] + a.h[1] * AbsR[1][j] + a.h[2] * AbsR[2][j];
    const float rb = b.h[j];
    // The centre offset along b's axis j, rebuilt from its parts along a's axes.
    const float tj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
    if (std::fabs(tj) > ra + rb) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // The axis is the cross product of a's edge i and b's edge j. It needs no normalising,
      // because the reaches and the distance scale by the same length.
      const float ra = a.h[i1] * AbsR[i2][j] + a.h[i2] * AbsR[i1][j];
      const float rb = b.h[j1] * AbsR[i][j2] + b.h[j2] * AbsR[i][j1];
      const float tl = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
      if (tl > ra + rb) return false;
    }
  }
  return true;
}

}  // namespace

bool Collider::overlaps(const Collider& a, const Collider& b) {
  const bool sa = a.shape == ColliderShape::Sphere;
  const bool sb = b.shape == ColliderShape::Sphere;
  if (sa && sb) {
    const Vec3 d = a.worldCenter() - b.worldCenter();
    const float r = a.worldRadius() + b.worldRadius();
    return glm::dot(d, d) <= r * r;
  }
  if (sa) return sphereObb(a.worldCenter(), a.worldRadius(), makeObb(b));
  if (sb) return sphereObb(b.worldCenter(), b.worldRadius(), makeObb(a));
  return obbObb(makeObb(a), makeObb(b));
}

}  // namespace eng
