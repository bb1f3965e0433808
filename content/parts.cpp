/*
 * Builds scene objects from cached primitives. The shorthands ask the one shared Palette for a
 * mesh and a material, then go through part(), which places the object with node() and adds the
 * renderer. Palette creates an entry on the first miss and hands out the same pointer afterwards.
 * Hash and hashText stand apart, turning a seed or a text into repeatable numbers.
 */
#include "content/parts.h"

#include <cmath>

#include "engine/render/mesh_renderer.h"

namespace content {
namespace {

// Rounds to thousandths so that floats can serve as exact map keys: 0.5 and 0.50012 both become
// 500. Values that close share one entry, which keeps whichever was asked for first.
int q(float v) { return static_cast<int>(std::lround(v * 1000.f)); }

}  // namespace

std::shared_ptr<eng::Material> Palette::lit(const eng::Color& c) {
  // The material is shared: changing it later recolours the other parts that hold it.
  const Key key{q(c.r), q(c.g), q(c.b), q(c.a), false};
  auto& m = materials_[key];
  if (!m) {
    m = eng::Material::create("Lit", eng::MaterialKind::Lit);
    m->setColor(c);
    m->setTransparent(c.a < 1.f);
  }
  return m;
}

std::shared_ptr<eng::Material> Palette::unlit(const eng::Color& c) {
  const Key key{q(c.r), q(c.g), q(c.b), q(c.a), true};
  auto& m = materials_[key];
  if (!m) {
    m = eng::Material::create("Glow", eng::MaterialKind::Unlit);
    m->setColor(c);
    m->setTransparent(c.a < 1.f);
  }
  return m;
}

eng::MeshPtr Palette::box(const eng::Vec3& s) {
  // The leading number separates the shapes (0 box, 1 cylinder, 2 cone, 3 sphere), so a new shape
  // needs its own.
  auto& m = meshes_[{0, q(s.x), q(s.y), q(s.z), 0}];
  if (!m) m = eng::meshes::box(s);
  return m;
}

eng::MeshPtr Palette::cylinder(float r, float h, int seg) {
  auto& m = meshes_[{1, q(r), q(h), 0, seg}];
  if (!m) m = eng::meshes::cylinder(r, h, seg);
  return m;
}

eng::MeshPtr Palette::cone(float r, float h, int seg) {
  auto& m = meshes_[{2, q(r), q(h), 0, seg}];
  if (!m) m = eng::meshes::cone(r, h, seg);
  return m;
}

eng::MeshPtr Palette::sphere(float r, int rings, int seg) {
  auto& m = meshes_[{3, q(r), rings, 0, seg}];
  if (!m) m = eng::meshes::sphere(r, rings, seg);
  return m;
}

Palette& palette() {
  static Palette p;
  return p;
}

eng::Object* node(eng::World& w, eng::Object* parent, std::string name, const Place& p) {
  eng::Object* o = w.create(std::move(name), parent);
  o->setLocalPosition(p.pos);
  o->setLocalEulerAngles(p.euler);
  o->setLocalScale(p.scale);
  return o;
}

eng::Object* part(eng::World& w, eng::Object* parent, std::string name, eng::MeshPtr mesh,
                  std::shared_ptr<eng::Material> mat, const Place& p) {
  eng::Object* o = node(w, parent, std::move(name), p);
  o->add<eng::MeshRenderer>(std::move(mesh), std::move(mat));
  return o;
}

eng::Object* box(eng::World& w, eng::Object* parent, std::string name, const eng::Vec3& size,
                 const eng::Color& c, const Place& p) {
  return part(w, parent, std::move(name), palette().box(size), palette().lit(c), p);
}

eng::Object* cyl(eng::World& w, eng::Object* parent, std::string name, float radius, float height,
                 const eng::Color& c, const Place& p, int segments) {
  return part(w, parent, std::move(name), palette().cylinder(radius, height, segments),
              palette().lit(c), p);
}

eng::Object* ball(eng::World& w, eng::Object* parent, std::string name, float radius,
                  const eng::Color& c, const Place& p) {
  return part(w, parent, std::move(name), palette().sphere(radius), palette().lit(c), p);
}

eng::Object* cone(eng::World& w, eng::Object* parent, std::string name, float radius, float height,
                  const eng::Color& c, const Place& p, int segments) {
  return part(w, parent, std::move(name), palette().cone(radius, height, segments),
              palette().lit(c), p);
}

eng::Object* glow(eng::World& w, eng::Object* parent, std::string name, const eng::Vec3& size,
                  const eng::Color& c, const Place& p) {
  return part(w, parent, std::move(name), palette().box(size), palette().unlit(c), p);
}

uint64_t Hash::next() {
  // Only s_ carries over between calls; the mixing below works on the copy z. Unsigned overflow
  // simply wraps.
  uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

float Hash::range(float lo, float hi) {
  // The top 24 bits fit a float exactly and give a fraction from 0 to just under 1: range(2, 6)
  // with 8388608 there gives 2 + 4 * 0.5 = 4.
  return lo + (hi - lo) * float(next() >> 40) * (1.f / 16777216.f);
}

uint64_t hashText(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  // unsigned char keeps bytes above 127 from being sign-extended into the upper bits.
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace content
