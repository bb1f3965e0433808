// Vector, rotation and colour types shared by the whole engine and game.
// World convention: +x right, +y up, +z forward (a left-handed world). Euler angles are in degrees
// and are applied about z, then x, then y, so (0, y, 0) is a pure turn about the vertical axis.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;

  static constexpr Color red() { return {1.f, 0.f, 0.f, 1.f}; }
  static constexpr Color green() { return {0.f, 1.f, 0.f, 1.f}; }
  static constexpr Color white() { return {1.f, 1.f, 1.f, 1.f}; }
  static constexpr Color black() { return {0.f, 0.f, 0.f, 1.f}; }
  static constexpr Color clear() { return {0.f, 0.f, 0.f, 0.f}; }
  // The warm yellow used for highlighted log lines (tag colour FFEB04).
  static constexpr Color yellow() { return {1.f, 235.f / 255.f, 4.f / 255.f, 1.f}; }
};

inline constexpr Vec3 kRight{1.f, 0.f, 0.f};
inline constexpr Vec3 kUp{0.f, 1.f, 0.f};
inline constexpr Vec3 kForward{0.f, 0.f, 1.f};

// Rotation from Euler angles in degrees (z, then x, then y).
Quat eulerToQuat(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360), such that eulerToQuat(quatToEuler(q)) == q.
Vec3 quatToEuler(const Quat& q);
// Rotation whose +z points along `forward` and whose +y is as close to `up` as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
// Normalised linear interpolation of rotations, t clamped to 0..1 (takes the short way round).
Quat nlerp(const Quat& a, const Quat& b, float t);
// Spherical interpolation from a to b (the short way round), t in 0..1; glm::slerp's formula on
// the engine's own sine and arc cosine (engine/core/fp_math.h), so it steps alike everywhere.
Quat slerp(const Quat& a, const Quat& b, float t);
// Approximate vector equality: squared distance below 1e-10.
bool approxEqual(const Vec3& a, const Vec3& b);

inline float clamp01(float t) { return t < 0.f ? 0.f : (t > 1.f ? 1.f : t); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
inline Color lerp(const Color& a, const Color& b, float t) {
  t = clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
// Colours count as equal when the summed squared channel difference is below 1e-10.
bool approxEqual(const Color& a, const Color& b);

}  // namespace eng
