/*
 * Creates a separate material for each text and passes the outline settings straight through to
 * it, so the component holds no outline values of its own.
 */
#include "engine/ui/text.h"

namespace eng {

Text::Text() : material_(Material::create("Text", MaterialKind::Text)) {}

Text::Text(std::string s) : Text() { text = std::move(s); }

// Members are listed by hand: a field added to the class but not here would keep its default value
// in copies.
Text::Text(const Text& o)
    : Component(o),
      text(o.text),
      fontSize(o.fontSize),
      lineSpacing(o.lineSpacing),
      color(o.color),
      hAlign(o.hAlign),
      vAlign(o.vAlign),
      enabled(o.enabled),
      raycastTarget(o.raycastTarget),
      plateColor(o.plateColor),
      platePadding(o.platePadding),
      material_(o.material_->clone()) {
  material_->setName(o.material_->name());
}

Color Text::outlineColor() const { return material_->getColor("_OutlineColor"); }
void Text::setOutlineColor(const Color& c) { material_->setColor("_OutlineColor", c); }
float Text::outlineWidth() const { return material_->getFloat("_OutlineWidth"); }
void Text::setOutlineWidth(float w) { material_->setFloat("_OutlineWidth", w); }

}  // namespace eng
