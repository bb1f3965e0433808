// The interface canvas: the root of a 2D interface drawn over the 3D scene (an overlay). Its
// reference resolution (default 1080x1920, portrait) is scaled to the screen by one scale factor:
// match 0 keeps the reference width (the canvas is as wide as the reference and as tall as the
// screen's aspect gives), match 1 keeps the reference height, values between blend the two
// logarithmically. The UIService places the canvas object at the screen centre with a uniform
// scale of scaleFactor(), so every element's world position is in screen pixels from the
// bottom-left corner and local positions inside the canvas are in canvas units.
// The canvas needs a UIRect on its object; one is added when it wakes if missing.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace eng {

class UIRect;

class Canvas : public Behaviour {
 public:
  Canvas() = default;
  Canvas(const Canvas& o)
      : Behaviour(o),
        referenceResolution(o.referenceResolution),
        match(o.match),
        sortOrder(o.sortOrder) {}
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas() override;
  ENG_COMPONENT(Canvas)

  Vec2 referenceResolution{1080.f, 1920.f};  // canvas units
  float match = 0.f;                         // 0 = match width, 1 = match height
  int sortOrder = 0;                         // higher canvases draw above and are hit first

  // Screen pixels per canvas unit for the current screen size.
  float scaleFactor() const;
  // The canvas size in canvas units for the current screen size.
  Vec2 size() const;
  // Lengths: canvas units to screen pixels and back.
  Vec2 unitsToPixels(const Vec2& units) const { return units * scaleFactor(); }
  Vec2 pixelsToUnits(const Vec2& pixels) const { return pixels / scaleFactor(); }
  // Points: a screen pixel position (from the bottom-left) to an offset from the canvas centre in
  // canvas units, and back. A marker anchored at the centre of a full-canvas parent takes the
  // offset as its anchored position.
  Vec2 screenPointToCenterOffset(const Vec2& pixel) const;
  Vec2 centerOffsetToScreenPoint(const Vec2& offset) const;

  UIRect* rect() const;

  // Scale factor and size for a given screen size (for layout tests and tools).
  static float scaleFactorFor(const Vec2& reference, float match, int screenW, int screenH);

  void onWake() override;
  void onDestroy() override;

 private:
  bool registered_ = false;
};

}  // namespace eng
