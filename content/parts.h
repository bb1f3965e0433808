// Small helpers for building scene objects from primitives: a part is a child object with a mesh
// and a flat-colour material at a local position, rotation (Euler degrees) and scale. Materials
// are shared per colour through a Palette, so a scene with many parts of one colour draws them
// in one batch. Meshes of the same shape and size are shared too.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace content {

class Palette {
 public:
  // A shared lit (or unlit, for glowing parts) material of this colour.
  std::shared_ptr<eng::Material> lit(const eng::Color& c);
  std::shared_ptr<eng::Material> unlit(const eng::Color& c);

  eng::MeshPtr box(const eng::Vec3& size);
  eng::MeshPtr cylinder(float radius, float height, int segments = 12);
  eng::MeshPtr cone(float radius, float height, int segments = 12);
  eng::MeshPtr sphere(float radius, int rings = 6, int segments = 10);

 private:
  using Key = std::tuple<int, int, int, int, bool>;
  std::map<Key, std::shared_ptr<eng::Material>> materials_;
  std::map<std::tuple<int, int, int, int, int>, eng::MeshPtr> meshes_;
};

// The palette shared by everything the content builds (one per process).
Palette& palette();

struct Place {
  eng::Vec3 pos{0.f};
  eng::Vec3 euler{0.f};
  eng::Vec3 scale{1.f};
};

// An empty child at a place.
eng::Object* node(eng::World& w, eng::Object* parent, std::string name, const Place& p = {});
// A child with a mesh and a material.
eng::Object* part(eng::World& w, eng::Object* parent, std::string name, eng::MeshPtr mesh,
                  std::shared_ptr<eng::Material> mat, const Place& p = {});
// Shorthands: a lit box / cylinder / sphere / cone of a colour.
eng::Object* box(eng::World& w, eng::Object* parent, std::string name, const eng::Vec3& size,
                 const eng::Color& c, const Place& p = {});
eng::Object* cyl(eng::World& w, eng::Object* parent, std::string name, float radius, float height,
                 const eng::Color& c, const Place& p = {}, int segments = 12);
eng::Object* ball(eng::World& w, eng::Object* parent, std::string name, float radius,
                  const eng::Color& c, const Place& p = {});
eng::Object* cone(eng::World& w, eng::Object* parent, std::string name, float radius, float height,
                  const eng::Color& c, const Place& p = {}, int segments = 12);
// A glowing (unlit) box.
eng::Object* glow(eng::World& w, eng::Object* parent, std::string name, const eng::Vec3& size,
                  const eng::Color& c, const Place& p = {});

inline eng::Color rgb(int r, int g, int b, float a = 1.f) {
  return {float(r) / 255.f, float(g) / 255.f, float(b) / 255.f, a};
}

// A small deterministic generator for decoration (never the game's random source, so building
// the scene does not change the sequence the game draws from).
class Hash {
 public:
  explicit Hash(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t next();
  float range(float lo, float hi);

 private:
  uint64_t s_;
};
uint64_t hashText(const std::string& s);

}  // namespace content
