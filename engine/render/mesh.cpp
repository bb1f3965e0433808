/*
 * Generates vertex and index lists for simple shapes. The flat-shaded ones are assembled from
 * addFlatTriangle() and addFlatQuad(), which give each face its own vertices; the sphere and plane
 * index a shared grid, and the ribbon mixes direct quads with flat side walls. Appending leaves
 * the bounds and revision alone, so each builder ends with a single markChanged(), even for an
 * empty result. Corner order decides both the normal and the visible side, so reordering corners
 * turns a face inside out.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace eng {
namespace {

std::atomic<uint32_t> nextMeshId{1};
constexpr float kPi = 3.14159265358979f;

// The cross product's length is twice the triangle's area, so a collapsed triangle gets kUp
// instead of a division by nearly zero. For a = (0,0,0), b = (0,0,1), c = (1,0,0) the result is
// (0,1,0).
Vec3 faceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  return len > 1e-12f ? n / len : kUp;
}

}  // namespace

Mesh::Mesh(std::string name) : name_(std::move(name)), id_(nextMeshId++) {}

void Mesh::markChanged() {
  // Bumped before the empty case returns, so a mesh that was emptied also counts as changed.
  ++revision_;
  if (vertices.empty()) {
    center_ = Vec3(0.f);
    radius_ = 0.f;
    return;
  }
  Vec3 lo(1e30f), hi(-1e30f);
  for (const MeshVertex& v : vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  // The sphere is centred on the middle of the bounding box and reaches the farthest vertex. It
  // holds every vertex but need not be the smallest such sphere. A unit box gives radius
  // sqrt(0.75), about 0.866.
  center_ = (lo + hi) * 0.5f;
  radius_ = 0.f;
  for (const MeshVertex& v : vertices)
    radius_ = std::max(radius_, glm::length(v.position - center_));
}

void Mesh::addFlatTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 n = faceNormal(a, b, c);
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.push_back({a, n, {0, 0}});
  vertices.push_back({b, n, {1, 0}});
  vertices.push_back({c, n, {1, 1}});
  indices.insert(indices.end(), {base, base + 1, base + 2});
}

void Mesh::addFlatQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  // The normal comes from a, b and c alone, so d should lie in their plane. The quad is split
  // along a-c.
  const Vec3 n = faceNormal(a, b, c);
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.push_back({a, n, {0, 0}});
  vertices.push_back({b, n, {0, 1}});
  vertices.push_back({c, n, {1, 1}});
  vertices.push_back({d, n, {1, 0}});
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

namespace meshes {

MeshPtr box(const Vec3& size) {
  auto m = std::make_shared<Mesh>("box");
  const Vec3 h = size * 0.5f;
  // Corners 0 to 3 go round the -z face, and corner i + 4 is corner i moved to +z.
  const Vec3 p[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                     {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
  // Each face listed so that cross(b - a, c - a) points outwards.
  m->addFlatQuad(p[0], p[3], p[2], p[1]);  // -z
  m->addFlatQuad(p[4], p[5], p[6], p[7]);  // +z
  m->addFlatQuad(p[0], p[4], p[7], p[3]);  // -x
  m->addFlatQuad(p[1], p[2], p[6], p[5]);  // +x
  m->addFlatQuad(p[3], p[7], p[6], p[2]);  // +y
  m->addFlatQuad(p[0], p[1], p[5], p[4]);  // -y
  m->markChanged();
  return m;
}

MeshPtr cylinder(float radius, float height, int segments) {
  auto m = std::make_shared<Mesh>("cylinder");
  segments = std::max(segments, 3);
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  for (int i = 0; i < segments; ++i) {
    // Both angles are computed from the index rather than summed up, so one segment's end edge
    // matches the next one's start edge exactly. Each segment adds 10 vertices: 4 for the side and
    // 3 for each cap, 160 in all for 16 segments.
    const float a0 = 2 * kPi * float(i) / float(segments);
    const float a1 = 2 * kPi * float(i + 1) / float(segments);
    const Vec3 b0(radius * std::cos(a0), y0, radius * std::sin(a0));
    const Vec3 b1(radius * std::cos(a1), y0, radius * std::sin(a1));
    const Vec3 t0(b0.x, y1, b0.z), t1(b1.x, y1, b1.z);
    m->addFlatQuad(b0, t0, t1, b1);
    m->addFlatTriangle(Vec3(0, y1, 0), t1, t0);
    m->addFlatTriangle(Vec3(0, y0, 0), b0, b1);
  }
  m->markChanged();
  return m;
}

MeshPtr cone(float radius, float height, int segments) {
  auto m = std::make_shared<Mesh>("cone");
  segments = std::max(segments, 3);
  const float y0 = -height * 0.5f;
  const Vec3 apex(0, height * 0.5f, 0);
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * float(i) / float(segments);
    const float a1 = 2 * kPi * float(i + 1) / float(segments);
    const Vec3 b0(radius * std::cos(a0), y0, radius * std::sin(a0));
    const Vec3 b1(radius * std::cos(a1), y0, radius * std::sin(a1));
    // The apex is repeated for each side so that every facet keeps its own flat normal.
    m->addFlatTriangle(b0, apex, b1);
    m->addFlatTriangle(Vec3(0, y0, 0), b0, b1);
  }
  m->markChanged();
  return m;
}

MeshPtr sphere(float radius, int rings, int segments) {
  auto m = std::make_shared<Mesh>("sphere");
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  for (int r = 0; r <= rings; ++r) {
    const float v = float(r) / float(rings);
    const float polar = kPi * v;  // 0 at the top
    // One extra column repeats the first position with u = 1; sharing it would run the texture
    // backwards across the last segment. 8 rings and 12 segments give 9 * 13 = 117 vertices.
    for (int s = 0; s <= segments; ++s) {
      const float u = float(s) / float(segments);
      const float az = 2 * kPi * u;
      const Vec3 n(std::sin(polar) * std::cos(az), std::cos(polar), std::sin(polar) * std::sin(az));
      m->vertices.push_back({n * radius, n, {u, v}});
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // At the poles a whole row shares practically one point, so one triangle of each cell there
      // has no visible area.
      const uint32_t a = uint32_t(r) * row + uint32_t(s), b = a + row;
      // a (top row) -> b (below) -> a+1: outward by the cross-product rule.
      m->indices.insert(m->indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  }
  m->markChanged();
  return m;
}

MeshPtr plane(float width, float depth, int cells) {
  auto m = std::make_shared<Mesh>("plane");
  // The upper limit keeps the grid to 257 * 257 = 66049 vertices; the default 16 cells give 289.
  cells = std::clamp(cells, 1, 256);
  const float hx = width * 0.5f, hz = depth * 0.5f;
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      const float u = float(i) / float(cells), v = float(j) / float(cells);
      m->vertices.push_back({{-hx + width * u, 0.f, -hz + depth * v}, kUp, {u, v}});
    }
  }
  const auto row = uint32_t(cells + 1);
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const uint32_t a = uint32_t(j) * row + uint32_t(i);  // (x, z) corner
      // a -> a+row (further in z) -> a+row+1: cross points up.
      m->indices.insert(m->indices.end(), {a, a + row, a + row + 1, a, a + row + 1, a + 1});
    }
  }
  m->markChanged();
  return m;
}

MeshPtr ribbon(const std::vector<Vec3>& points, float width, float thickness, const Vec3& up) {
  auto m = std::make_shared<Mesh>("ribbon");
  if (points.size() < 2) {
    m->markChanged();
    return m;
  }
  const float half = width * 0.5f;
  // up may have any length but zero, since it is normalised here and for the normal.
  const Vec3 down = -glm::normalize(up) * thickness;
  std::vector<Vec3> left(points.size()), right(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // The direction at a point runs from its previous to its next neighbour, which makes both
    // adjoining segments share one edge at a bend. The end points use themselves in place of the
    // missing neighbour.
    const Vec3 prev = points[i == 0 ? 0 : i - 1];
    const Vec3 next = points[std::min(i + 1, points.size() - 1)];
    Vec3 along = next - prev;
    if (glm::length(along) < 1e-6f) along = kForward;
    // Left-handed: right = cross(up, forward).
    Vec3 side = glm::cross(up, glm::normalize(along));
    // When the path runs parallel to up the cross product vanishes, and kRight stands in to keep
    // the band's width.
    side = glm::length(side) > 1e-6f ? glm::normalize(side) : kRight;
    left[i] = points[i] - side * half;
    right[i] = points[i] + side * half;
  }
  float travelled = 0;
  const Vec3 n = glm::normalize(up);
  // A track has hundreds of points: room for every quad up front (the top, and both sides when
  // it has a thickness).
  const size_t quads = (points.size() - 1) * (thickness > 0 ? 3 : 1);
  m->vertices.reserve(quads * 4);
  m->indices.reserve(quads * 6);
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const float len = glm::length(points[i + 1] - points[i]);
    const auto base = static_cast<uint32_t>(m->vertices.size());
    // travelled carries the centre line's length from quad to quad, so the texture runs on without
    // a jump: segments of 2 and 3 units get uv.y 0 to 2, then 2 to 5. The top normal is up even
    // where the path slopes.
    m->vertices.push_back({left[i], n, {0, travelled}});
    m->vertices.push_back({left[i + 1], n, {0, travelled + len}});
    m->vertices.push_back({right[i + 1], n, {1, travelled + len}});
    m->vertices.push_back({right[i], n, {1, travelled}});
    m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    if (thickness > 0) {
      // The two walls list their corners in opposite directions so that both face away from the
      // band. The underside and the two ends stay open.
      m->addFlatQuad(left[i], left[i] + down, left[i + 1] + down, left[i + 1]);
      m->addFlatQuad(right[i], right[i + 1], right[i + 1] + down, right[i] + down);
    }
    travelled += len;
  }
  m->markChanged();
  return m;
}

}  // namespace meshes
}  // namespace eng
