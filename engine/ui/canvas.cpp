/*
 * Ties a canvas to its world's interface service and converts between screen pixels and canvas
 * units. Waking registers it once, and destruction takes it out again. Each conversion asks for
 * the scale factor afresh, so a changed screen size takes effect on the next call.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/fp_math.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_service.h"

namespace eng {

// Covers a registered canvas whose onDestroy() has not run, since that clears the flag. The
// service is not touched during world teardown.
Canvas::~Canvas() {
  if (registered_ && owner() && !object().world().tearingDown())
    object().world().service<UIService>().remove(this);
}

float Canvas::scaleFactorFor(const Vec2& reference, float match, int screenW, int screenH) {
  const float rw = reference.x > 0.f ? reference.x : 1.f;
  const float rh = reference.y > 0.f ? reference.y : 1.f;
  // Sizes of zero or less become 1, which keeps the divisions and logarithms below finite.
  const float w = screenW > 0 ? float(screenW) : 1.f;
  const float h = screenH > 0 ? float(screenH) : 1.f;
  const float m = clamp01(match);
  // Blend in log space so that halfway between a 2x and a 0.5x fit is 1x.
  const float lw = fp::log2(w / rw), lh = fp::log2(h / rh);
  // With a 1080x1920 reference on a 1080x3840 screen, lw is 0 and lh is 1, so match 0.5 gives
  // 2^0.5, about 1.41.
  return fp::exp2(lw + (lh - lw) * m);
}

float Canvas::scaleFactor() const {
  return scaleFactorFor(referenceResolution, match, screen::width(), screen::height());
}

Vec2 Canvas::size() const {
  return Vec2{float(screen::width()), float(screen::height())} / scaleFactor();
}

Vec2 Canvas::screenPointToCenterOffset(const Vec2& pixel) const {
  const Vec2 half{float(screen::width()) * 0.5f, float(screen::height()) * 0.5f};
  return (pixel - half) / scaleFactor();
}

Vec2 Canvas::centerOffsetToScreenPoint(const Vec2& offset) const {
  const Vec2 half{float(screen::width()) * 0.5f, float(screen::height()) * 0.5f};
  return half + offset * scaleFactor();
}

UIRect* Canvas::rect() const { return owner() ? object().get<UIRect>() : nullptr; }

void Canvas::onWake() {
  // The rectangle comes first, so rect() is already set when the service receives the canvas.
  if (!object().get<UIRect>()) object().add<UIRect>();
  if (!registered_) {
    object().world().service<UIService>().add(this);
    registered_ = true;
  }
}

void Canvas::onDestroy() {
  if (!registered_) return;
  object().world().service<UIService>().remove(this);
  registered_ = false;
}

}  // namespace eng
