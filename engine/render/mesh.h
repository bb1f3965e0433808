// Triangle meshes made in code: box, cylinder, sphere, cone, plane and a ribbon extruded along a
// list of points (the track). Positions are in the owning object's local units. Triangles are
// wound so that cross(b - a, c - a) points out of the surface, which in our left-handed world
// looks clockwise from outside; the renderer culls accordingly. A mesh is uploaded to the GPU once
// and again only after its revision changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

class Mesh {
 public:
  explicit Mesh(std::string name = "mesh");
  const std::string& name() const { return name_; }
  uint32_t id() const { return id_; }
  // Bumped by markChanged(); the renderer re-uploads when it differs from what it holds.
  uint32_t revision() const { return revision_; }

  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle

  // Recomputes the bounds and bumps the revision; call after editing vertices or indices.
  void markChanged();
  Vec3 boundsCenter() const { return center_; }
  float boundsRadius() const { return radius_; }

  // Appends a triangle with a flat normal (cross(b - a, c - a)).
  void addFlatTriangle(const Vec3& a, const Vec3& b, const Vec3& c);
  // Appends a quad a-b-c-d (in order round its edge) as two flat triangles.
  void addFlatQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);

 private:
  std::string name_;
  uint32_t id_;
  uint32_t revision_ = 1;
  Vec3 center_{0.f};
  float radius_ = 0.f;
};

using MeshPtr = std::shared_ptr<Mesh>;

namespace meshes {
// Centered on the origin.
MeshPtr box(const Vec3& size = Vec3(1.f));
// Upright along +y, from y = -height/2 to +height/2, flat-shaded sides.
MeshPtr cylinder(float radius = 0.5f, float height = 1.f, int segments = 16);
MeshPtr cone(float radius = 0.5f, float height = 1.f, int segments = 16);
// Smooth-shaded UV sphere.
MeshPtr sphere(float radius = 0.5f, int rings = 8, int segments = 12);
// Flat in the xz plane, facing +y, centred on the origin, split into cells x cells squares (water
// is shaded per vertex, so large water planes want the default subdivision).
MeshPtr plane(float width = 10.f, float depth = 10.f, int cells = 16);
// A flat band of `width` following `points` (at least two), facing `up`, with side walls of
// `thickness` below it (none when 0). The band's uv.y runs along the path in world units.
MeshPtr ribbon(const std::vector<Vec3>& points, float width, float thickness = 0.f,
               const Vec3& up = kUp);
}  // namespace meshes

}  // namespace eng
