#include "engine/render/camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/fp_math.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"

namespace eng {

int Camera::pixelWidth() const { return width_ > 0 ? width_ : screen::width(); }
int Camera::pixelHeight() const { return height_ > 0 ? height_ : screen::height(); }

Mat4 Camera::viewMatrix() const {
  if (!owner()) return Mat4(1.f);
  // Rigid inverse of the camera's world pose (scale ignored: a scaled camera sees the same).
  const Mat4 rot = glm::mat4_cast(glm::conjugate(object().rotation()));
  return glm::translate(rot, -(object().position() + object().rotation() * shake));
}

Mat4 Camera::projectionMatrix(float aspect) const {
  const Mat4 flipZ = glm::scale(Mat4(1.f), Vec3(1.f, 1.f, -1.f));
  // glm::perspective's right-handed, -1..1 depth matrix, on the engine's own tangent: the
  // interface places what follows the world through it.
  const float tanHalf = fp::tan(glm::radians(fieldOfView) / 2.f);
  Mat4 m(0.f);
  m[0][0] = 1.f / (aspect * tanHalf);
  m[1][1] = 1.f / tanHalf;
  m[2][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  m[2][3] = -1.f;
  m[3][2] = -(2.f * farPlane * nearPlane) / (farPlane - nearPlane);
  return m * flipZ;
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
  const Vec4 view = viewMatrix() * Vec4(world, 1.f);
  const Vec4 clip = projectionMatrix() * view;
  // Behind the camera w is negative; dividing still mirrors through the centre, as players of
  // other engines expect, and z tells the caller the point is behind.
  const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  const float nx = clip.x / w, ny = clip.y / w;
  return {(nx * 0.5f + 0.5f) * float(pixelWidth()), (ny * 0.5f + 0.5f) * float(pixelHeight()),
          view.z};
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
  const float nx = screen.x / float(pixelWidth()) * 2.f - 1.f;
  const float ny = screen.y / float(pixelHeight()) * 2.f - 1.f;
  const float t = fp::tan(glm::radians(fieldOfView) * 0.5f);
  const Vec3 local(nx * t * aspect() * screen.z, ny * t * screen.z, screen.z);
  if (!owner()) return local;
  return object().position() + object().rotation() * local;
}

Camera* Camera::main() {
  World* w = World::currentOrNull();
  if (!w) return nullptr;
  Object* o = w->findWithTag("MainCamera");
  return o ? o->get<Camera>() : nullptr;
}

}  // namespace eng
