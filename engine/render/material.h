// Materials: a kind (which shader draws it) and named colour and float properties. Each kind has a
// fixed set of properties; reading or writing a name the kind lacks logs an error naming the
// material and the property and changes nothing (reads give black or 0). Materials are shared by
// std::shared_ptr; a renderer's own copy is made with clone() (see MeshRenderer::material()).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace eng {

enum class MaterialKind : uint8_t {
  Lit,    // "_Color": lambert-lit by the scene light, fogged
  Unlit,  // "_Color": flat colour, fogged
  Sky,    // "_SkyColor" (zenith), "_EquatorColor" (horizon band), "_EquatorHeight" (band height)
  Water,  // "_WaterColor", "_RimColor", "_DepthColor", "_RimMin"
  Text,   // "_FaceColor", "_OutlineColor", "_OutlineWidth" (0..1 of the glyph distance range)
};

const char* materialKindName(MaterialKind kind);

class Material {
 public:
  static constexpr int kMaxProperties = 4;

  Material(std::string name, MaterialKind kind);
  static std::shared_ptr<Material> create(std::string name, MaterialKind kind) {
    return std::make_shared<Material>(std::move(name), kind);
  }
  // A copy with its own property values, named "<name> (Instance)".
  std::shared_ptr<Material> clone() const;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  MaterialKind kind() const { return kind_; }
  // Unique per material object (copies get a new one); used to sort and batch draws.
  uint32_t id() const { return id_; }

  bool hasProperty(std::string_view property) const;
  Color getColor(std::string_view property) const;
  void setColor(std::string_view property, const Color& value);
  float getFloat(std::string_view property) const;
  void setFloat(std::string_view property, float value);

  // The main colour ("_Color" of lit/unlit, "_FaceColor" of text, "_WaterColor" of water).
  Color color() const;
  void setColor(const Color& value);

  // Drawn after the opaque geometry, back to front, blended by alpha.
  bool transparent() const { return transparent_; }
  void setTransparent(bool t) { transparent_ = t; }

  // Renderer access without name lookups: property i of this kind (order of the kind's list).
  const Color& colorAt(int i) const { return props_[i].color; }
  float floatAt(int i) const { return props_[i].value; }

 private:
  struct Property {
    const char* name = nullptr;
    bool isColor = false;
    Color color{0, 0, 0, 1};
    float value = 0;
  };
  int indexOf(std::string_view property) const;
  Property* find(std::string_view property, bool wantColor, const char* action) const;

  std::string name_;
  MaterialKind kind_;
  uint32_t id_;
  bool transparent_ = false;
  int count_ = 0;
  Property props_[kMaxProperties];
};

}  // namespace eng
