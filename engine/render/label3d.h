// A text label placed in the world: the text is centred (or aligned) on its object's position,
// `size` world units per line, turned to face the camera or fixed in the object's own plane
// (reading along +x, facing -z like a sign seen from the front). Drawn after the opaque scene,
// depth-tested, from the built-in font atlas. So that labels stay readable, the renderer fades
// them out far away and close to the camera, keeps their height on screen between two bounds,
// lets the nearer of two overlapping labels win (the other fades) and hides labels behind
// interface panels that ask for it (`Image::hidesWorldLabels`).
#pragma once

#include <string>

#include "engine/core/object.h"

namespace eng {

enum class TextAlign : uint8_t { Left, Center, Right };

class Label3D : public Component {
 public:
  Label3D() = default;
  explicit Label3D(std::string t) : text(std::move(t)) {}
  ENG_COMPONENT(Label3D)

  std::string text;
  float size = 1.f;  // line height in world units (scaled by the object's scale)
  Color color{1, 1, 1, 1};
  TextAlign alignment = TextAlign::Center;
  bool faceCamera = true;
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0.f;  // 0..1 of the glyph distance range
  bool enabled = true;
};

}  // namespace eng
