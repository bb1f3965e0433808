// A perspective camera looking along its object's +z with +y up. The projection matches what the
// renderer draws: worldToScreenPoint gives pixels from the bottom-left corner of the screen
// (screen::width() x screen::height() unless a size is set) and, as z, the distance in world units
// in front of the camera (negative behind it). The main camera is the one on the object tagged
// "MainCamera".
#pragma once

#include "engine/core/object.h"

namespace eng {

class Camera : public Component {
 public:
  ENG_COMPONENT(Camera)

  float fieldOfView = 60.f;  // vertical, degrees
  float nearPlane = 0.3f;    // world units
  float farPlane = 1000.f;
  Color background{0.5f, 0.7f, 0.9f, 1.f};  // cleared to when the scene has no sky material
  // Offset of the viewpoint in the camera's own axes (world units), for a shake; the object's
  // pose stays as the game set it.
  Vec3 shake{0.f};

  // Pixel size of the screen this camera renders to; 0 means the screen's size.
  void setPixelSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const { return float(pixelWidth()) / float(pixelHeight()); }

  // World to camera space: x right, y up, z forward (left-handed, like the world).
  Mat4 viewMatrix() const;
  // Camera space to GL clip space (camera forward becomes GL's -z).
  Mat4 projectionMatrix() const { return projectionMatrix(aspect()); }
  Mat4 projectionMatrix(float aspect) const;
  Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

  Vec3 worldToScreenPoint(const Vec3& world) const;
  // Point at `screen.z` world units in front of the camera under pixel (x, y).
  Vec3 screenToWorldPoint(const Vec3& screen) const;

  // The camera on the active object tagged "MainCamera" in the current world, or null.
  static Camera* main();

 private:
  int width_ = 0, height_ = 0;
};

}  // namespace eng
