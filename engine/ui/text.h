// Interface texts: a UTF-8 string drawn inside the element's UIRect, `fontSize` canvas units per
// line, aligned horizontally and vertically within the rectangle, lines broken at '\n' only.
// Colour and outline: the glyphs are filled with `color` (alpha included) and outlined with the
// outline colour and width kept in the text's own material (kind Text: "_FaceColor" multiplies
// `color`, "_OutlineColor", "_OutlineWidth" in 0..1 of the glyph distance range, 0 = no
// outline). Each Text has its own material instance (copies get their own), so animating one
// text's "_OutlineWidth" never touches another.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/render/material.h"

namespace eng {

enum class TextHAlign : uint8_t { Left, Center, Right };
enum class TextVAlign : uint8_t { Top, Middle, Bottom };

class Text : public Component {
 public:
  Text();
  explicit Text(std::string s);
  Text(const Text& o);
  Text& operator=(const Text&) = delete;
  ENG_COMPONENT(Text)

  std::string text;         // UTF-8
  float fontSize = 48.f;    // canvas units per line
  float lineSpacing = 1.f;  // factor of fontSize between line baselines
  Color color{1.f, 1.f, 1.f, 1.f};
  TextHAlign hAlign = TextHAlign::Center;
  TextVAlign vAlign = TextVAlign::Middle;
  bool enabled = true;         // a disabled text is not drawn
  bool raycastTarget = false;  // texts let the pointer through by default
  // A plate drawn behind the glyph block (alpha 0 = none), `platePadding` x fontSize around it;
  // it follows the text's alpha and scale, so a fading or growing text takes its plate along.
  Color plateColor{0.f, 0.f, 0.f, 0.f};
  float platePadding = 0.3f;

  float alpha() const { return color.a; }
  void setAlpha(float a) { color.a = a; }

  Color outlineColor() const;
  void setOutlineColor(const Color& c);
  float outlineWidth() const;
  void setOutlineWidth(float w);

  // The text's own material (named "Text"; a copy's is a separate instance); never null.
  const std::shared_ptr<Material>& material() const { return material_; }
  // Named float / colour properties of the material; an unknown name logs an error naming it.
  float getFloat(std::string_view property) const { return material_->getFloat(property); }
  void setFloat(std::string_view property, float v) { material_->setFloat(property, v); }

 private:
  std::shared_ptr<Material> material_;
};

}  // namespace eng
