#include "engine/core/math.h"

#include <cmath>
#include <limits>

#include "engine/core/fp_math.h"

namespace eng {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

float wrap360(float deg) {
  float w = std::fmod(deg, 360.f);
  if (w < 0.f) w += 360.f;
  if (w >= 360.f) w -= 360.f;
  return w;
}

// The rotation by `radians` about the unit `axis` (glm::angleAxis on the engine's own sine).
Quat angleAxis(float radians, const Vec3& axis) {
  const float half = radians * 0.5f;
  return Quat(fp::cos(half), axis * fp::sin(half));
}
}  // namespace

Quat eulerToQuat(const Vec3& d) {
  const Quat qx = angleAxis(d.x * kDegToRad, kRight);
  const Quat qy = angleAxis(d.y * kDegToRad, kUp);
  const Quat qz = angleAxis(d.z * kDegToRad, kForward);
  return glm::normalize(qy * qx * qz);
}

Vec3 quatToEuler(const Quat& qIn) {
  const Quat q = glm::normalize(qIn);
  // Rotation matrix of q = Ry * Rx * Rz; read the angles back from its entries.
  const glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]
  const float sinX = -m[2][1];
  float x, y, z;
  if (std::fabs(sinX) > 0.999999f) {
    // Looking straight up or down: z folds into y.
    x = sinX > 0.f ? 90.f : -90.f;
    y = fp::atan2(-m[0][2], m[0][0]) * kRadToDeg;
    z = 0.f;
  } else {
    x = fp::asin(sinX) * kRadToDeg;
    y = fp::atan2(m[2][0], m[2][2]) * kRadToDeg;
    z = fp::atan2(m[0][1], m[1][1]) * kRadToDeg;
  }
  return {wrap360(x), wrap360(y), wrap360(z)};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-7f) return Quat(1.f, 0.f, 0.f, 0.f);
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(kForward, f);
  if (glm::length(r) < 1e-6f) r = kRight;
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat slerp(const Quat& a, const Quat& b, float t) {
  Quat to = b;
  float cosAngle = glm::dot(a, b);
  if (cosAngle < 0.f) {  // the short way round
    to = -b;
    cosAngle = -cosAngle;
  }
  // Nearly the same rotation: the sine below would be close to zero.
  if (cosAngle > 1.f - std::numeric_limits<float>::epsilon())
    return Quat(glm::mix(a.w, to.w, t), glm::mix(a.x, to.x, t), glm::mix(a.y, to.y, t),
                glm::mix(a.z, to.z, t));
  const float angle = fp::acos(cosAngle);
  return (fp::sin((1.f - t) * angle) * a + fp::sin(t * angle) * to) / fp::sin(angle);
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  Quat bb = b;
  if (glm::dot(a, b) < 0.f) bb = -b;
  Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
         a.z + (bb.z - a.z) * t);
  return glm::normalize(r);
}

bool approxEqual(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}

bool approxEqual(const Color& a, const Color& b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

}  // namespace eng
