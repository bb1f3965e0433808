// Interface rectangles: where an element sits inside its parent's rectangle, in canvas units.
// Anchors (0..1 of the parent's rectangle, min and max corner), a pivot (0..1 of the element's
// own rectangle), an anchored position (the pivot's offset from the anchor reference point) and a
// size. The object's local position is the single truth for where the element is: the anchored
// position is read from and written to it (so tweening the local or world position of an element
// works and shows in anchoredPosition()), and UIService::layout only shifts it when the anchor
// reference moves (the parent's rectangle changed size, e.g. on a screen resize), which keeps the
// anchored position. Re-parenting keeps the local position the caller set (as with any object).
//
//   reference = parentMin + lerp(anchorMin, anchorMax, pivot) * parentSize   (parent's local units)
//   localPosition.xy = reference + anchoredPosition
//   size = (anchorMax - anchorMin) * parentSize + sizeDelta
// where parentMin = -parentPivot * parentSize. An element whose parent has no UIRect uses a
// zero-size parent rectangle. The z of the local position is left alone.
#pragma once

#include "engine/core/object.h"

namespace eng {

class UIRect : public Component {
 public:
  UIRect() = default;
  // A copy (template instantiation) keeps the source's anchored position under its new parent.
  UIRect(const UIRect& o);
  UIRect& operator=(const UIRect&) = delete;
  ENG_COMPONENT(UIRect)

  const Vec2& anchorMin() const { return anchorMin_; }
  const Vec2& anchorMax() const { return anchorMax_; }
  const Vec2& pivot() const { return pivot_; }
  // These keep the anchored position (the element moves with its new anchor or pivot).
  void setAnchorMin(const Vec2& v);
  void setAnchorMax(const Vec2& v);
  void setAnchors(const Vec2& min, const Vec2& max);
  void setPivot(const Vec2& v);

  // Pivot offset from the anchor reference point, canvas units (see the header comment).
  Vec2 anchoredPosition() const;
  void setAnchoredPosition(const Vec2& v);

  // The element's size in canvas units (computed from the anchors and the parent's size).
  Vec2 size() const;
  // Sets the size for the current parent size (stretched axes keep following the parent).
  void setSize(const Vec2& v);
  // The size minus the anchored span of the parent (equal to size() when anchors coincide).
  const Vec2& sizeDelta() const { return sizeDelta_; }
  void setSizeDelta(const Vec2& v) { sizeDelta_ = v; }

  // Fills the parent: anchors (0,0)-(1,1), size delta 0, anchored position 0.
  void stretchToParent();

  // The rectangle in the element's own local units: min corner and size (min = -pivot * size).
  Vec2 localMin() const { return -pivot_ * size(); }
  // The four corners in world space (screen pixels under a canvas): bottom-left, top-left,
  // top-right, bottom-right.
  void worldCorners(Vec3 out[4]) const;
  // Whether a screen point (pixels) lies inside this rectangle as placed in the world.
  bool containsScreenPoint(const Vec2& pixel) const;

  // Anchor reference point of this element in its parent's local units, for the current parent.
  Vec2 anchorReference() const;

 private:
  friend class UIService;
  friend class Canvas;
  Vec2 parentSize() const;
  Vec2 parentPivot() const;
  // Brings ref_ up to date with the current parent (no shift when the parent changed).
  void syncParent() const;
  void settle(const Vec2& reference) const;
  Vec2 referenceFor(const Vec2& parentSize, const Vec2& parentPivot) const;
  // Layout, given the parent's size and pivot: moves the element by the change of its anchor
  // reference (keeping the anchored position) and returns its own size.
  Vec2 applyLayout(const Vec2& parentSize, const Vec2& parentPivot);

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 sizeDelta_{100.f, 100.f};
  // Layout state: the reference point last applied and the parent it was computed for.
  mutable Vec2 ref_{0.f};
  mutable const Object* refParent_ = nullptr;
  mutable bool refValid_ = false;
  mutable bool copied_ = false;
};

}  // namespace eng
