// Interface images: a sprite drawn over the element's UIRect, tinted by `color` (alpha included;
// the sprite's own colours are multiplied by it). A filled image shows only the part
// [0, fillAmount] of its width from the fill origin (left by default), cutting the sprite's
// picture the same way rather than squeezing it. The sprite is stretched to the rectangle (no
// aspect preservation). With no sprite the rectangle is drawn in plain `color`.
#pragma once

#include "engine/core/object.h"
#include "engine/ui/sprite.h"

namespace eng {

enum class ImageFill : uint8_t { None, Horizontal };
enum class FillOrigin : uint8_t { Left, Right };

class Image : public Component {
 public:
  Image() = default;
  explicit Image(SpriteRef s) : sprite(std::move(s)) {}
  ENG_COMPONENT(Image)

  SpriteRef sprite;  // may be null: a plain rectangle
  Color color{1.f, 1.f, 1.f, 1.f};
  ImageFill fill = ImageFill::None;
  FillOrigin fillOrigin = FillOrigin::Left;
  bool enabled = true;        // a disabled image is neither drawn nor hit
  bool raycastTarget = true;  // blocks pointer hits for elements below it
  // A panel that world labels must not show through: labels behind it fade out.
  bool hidesWorldLabels = false;

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1.
  void setFillAmount(float f) { fillAmount_ = f < 0.f ? 0.f : (f > 1.f ? 1.f : f); }
  float alpha() const { return color.a; }
  void setAlpha(float a) { color.a = a; }

 private:
  float fillAmount_ = 1.f;
};

}  // namespace eng
