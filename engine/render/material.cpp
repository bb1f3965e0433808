/*
 * Keeps each material's properties in a small fixed array that the constructor fills from a static
 * table chosen by kind. Access by name goes through find(), which checks both the name and the
 * type and logs a mismatch, while color() and the renderer's indexed access go straight to a slot.
 * The order of a table is therefore part of the contract: moving an entry changes what indexed
 * readers get. Ids come from one shared counter, for new materials and clones alike.
 */
#include "engine/render/material.h"

#include <atomic>

#include "engine/core/log.h"

namespace eng {
namespace {

// Atomic, so materials made on different threads still get different ids.
std::atomic<uint32_t> nextMaterialId{1};

struct PropertyDefault {
  const char* name;
  bool isColor;
  Color color;
  float value;
};

// Property lists per kind, with defaults; the index order is what the renderer reads.
int defaultsFor(MaterialKind kind, const PropertyDefault** out) {
  // The tables are static because each material keeps the name pointers, not copies of the text. A
  // count returned below has to equal its table's length and stay within kMaxProperties; water,
  // with 4, fills the array.
  static const PropertyDefault lit[] = {{"_Color", true, {1, 1, 1, 1}, 0}};
  static const PropertyDefault sky[] = {{"_SkyColor", true, {0.33f, 0.62f, 0.95f, 1}, 0},
                                        {"_EquatorColor", true, {0.85f, 0.92f, 1.f, 1}, 0},
                                        {"_EquatorHeight", false, {}, 0.3f}};
  static const PropertyDefault water[] = {{"_WaterColor", true, {0.2f, 0.55f, 0.85f, 1}, 0},
                                          {"_RimColor", true, {0.85f, 0.95f, 1.f, 1}, 0},
                                          {"_DepthColor", true, {0.05f, 0.2f, 0.45f, 1}, 0},
                                          {"_RimMin", false, {}, 0.6f}};
  static const PropertyDefault text[] = {{"_FaceColor", true, {1, 1, 1, 1}, 0},
                                         {"_OutlineColor", true, {0, 0, 0, 1}, 0},
                                         {"_OutlineWidth", false, {}, 0.f}};
  switch (kind) {
    case MaterialKind::Lit:
    case MaterialKind::Unlit:
      *out = lit;
      return 1;
    case MaterialKind::Sky:
      *out = sky;
      return 3;
    case MaterialKind::Water:
      *out = water;
      return 4;
    case MaterialKind::Text:
      *out = text;
      return 3;
  }
  *out = lit;
  // A value outside the enum gets the lit table, so slot 0 is a colour even then.
  return 1;
}

}  // namespace

const char* materialKindName(MaterialKind kind) {
  switch (kind) {
    case MaterialKind::Lit:
      return "lit";
    case MaterialKind::Unlit:
      return "unlit";
    case MaterialKind::Sky:
      return "sky";
    case MaterialKind::Water:
      return "water";
    case MaterialKind::Text:
      return "text";
  }
  return "?";
}

Material::Material(std::string name, MaterialKind kind)
    : name_(std::move(name)), kind_(kind), id_(nextMaterialId++) {
  const PropertyDefault* defaults = nullptr;
  count_ = defaultsFor(kind, &defaults);
  for (int i = 0; i < count_; ++i) {
    props_[i].name = defaults[i].name;
    props_[i].isColor = defaults[i].isColor;
    props_[i].color = defaults[i].color;
    props_[i].value = defaults[i].value;
  }
}

std::shared_ptr<Material> Material::clone() const {
  auto copy = std::make_shared<Material>(*this);
  // Copying the object copied its id too; without a new one the clone would pass for its source
  // when draws are sorted and batched.
  copy->id_ = nextMaterialId++;
  copy->name_ = name_ + " (Instance)";
  return copy;
}

int Material::indexOf(std::string_view property) const {
  for (int i = 0; i < count_; ++i)
    if (property == props_[i].name) return i;
  return -1;
}

bool Material::hasProperty(std::string_view property) const { return indexOf(property) >= 0; }

Material::Property* Material::find(std::string_view property, bool wantColor,
                                   const char* action) const {
  const int i = indexOf(property);
  // A property of the other type counts as missing: getFloat("_Color") on a lit material logs and
  // returns 0. The const_cast lets const getters and setters share this lookup; only the non-const
  // setters write through the result.
  if (i >= 0 && props_[i].isColor == wantColor) return const_cast<Property*>(&props_[i]);
  log::error(LogCategory::Render, "Material \"" + name_ + "\" (" + materialKindName(kind_) +
                                      ") has no " + (wantColor ? "colour" : "float") +
                                      " property \"" + std::string(property) + "\" to " + action);
  return nullptr;
}

Color Material::getColor(std::string_view property) const {
  const Property* p = find(property, true, "read");
  // The fallback has alpha 0 as well, so it is fully transparent black.
  return p ? p->color : Color{0, 0, 0, 0};
}

void Material::setColor(std::string_view property, const Color& value) {
  if (Property* p = find(property, true, "write")) p->color = value;
}

float Material::getFloat(std::string_view property) const {
  const Property* p = find(property, false, "read");
  return p ? p->value : 0.f;
}

void Material::setFloat(std::string_view property, float value) {
  if (Property* p = find(property, false, "write")) p->value = value;
}

// Slot 0 is a colour in every table, so this needs no lookup and cannot fail; for a sky it is
// "_SkyColor".
Color Material::color() const { return props_[0].color; }
void Material::setColor(const Color& value) { props_[0].color = value; }

}  // namespace eng
