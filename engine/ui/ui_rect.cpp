/*
 * Places elements by keeping ref_, the anchor reference last applied, and taking the anchored
 * position as the local position minus it. Layout comes in through applyLayout() and the accessors
 * through syncParent(); both rely on settle() to decide whether the object moves or only ref_
 * does. Setters that change the reference read the anchored position first and write it back
 * afterwards.
 */
#include "engine/ui/ui_rect.h"

#include "engine/ui/canvas.h"

namespace eng {

// With a valid source reference, the null refParent_ and the copied_ flag make the first settle()
// shift the copy by the difference between the two references.
UIRect::UIRect(const UIRect& o)
    : Component(o),
      anchorMin_(o.anchorMin_),
      anchorMax_(o.anchorMax_),
      pivot_(o.pivot_),
      sizeDelta_(o.sizeDelta_),
      ref_(o.ref_),
      refParent_(nullptr),
      refValid_(o.refValid_),
      copied_(true) {}

Vec2 UIRect::parentSize() const {
  if (!owner() || !object().parent()) return Vec2{0.f};
  const UIRect* p = object().parent()->get<UIRect>();
  return p ? p->size() : Vec2{0.f};
}

Vec2 UIRect::parentPivot() const {
  if (!owner() || !object().parent()) return Vec2{0.5f};
  const UIRect* p = object().parent()->get<UIRect>();
  return p ? p->pivot_ : Vec2{0.5f};
}

Vec2 UIRect::size() const {
  if (owner())
    if (const Canvas* c = object().get<Canvas>()) return c->size();
  return (anchorMax_ - anchorMin_) * parentSize() + sizeDelta_;
}

// With anchors 0 to 1 in a parent 200 wide, a size of 150 stores -50; a parent grown to 300 then
// gives 250.
void UIRect::setSize(const Vec2& v) { sizeDelta_ = v - (anchorMax_ - anchorMin_) * parentSize(); }

// With a parent 200 wide, both pivots 0.5 and anchors 0 to 0.5, x is -100 + 0.25 * 200 = -50.
Vec2 UIRect::referenceFor(const Vec2& ps, const Vec2& pp) const {
  return -pp * ps + (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_) * ps;
}

Vec2 UIRect::anchorReference() const { return referenceFor(parentSize(), parentPivot()); }

void UIRect::settle(const Vec2& cur) const {
  const Object* parent = owner() ? object().parent() : nullptr;
  const bool sameParent = refValid_ && refParent_ == parent;
  // Shift when the reference moved under the same parent, or for a fresh copy (which keeps the
  // anchored position of its source); after first use or a re-parenting the local position is
  // the truth.
  if ((sameParent || (copied_ && refValid_)) && cur != ref_) {
    Object& o = object();
    Vec3 lp = o.localPosition();
    // If the reference goes from 100 to 150, a local x of 120 becomes 170 and the anchored x stays
    // 20.
    lp.x += cur.x - ref_.x;
    lp.y += cur.y - ref_.y;
    o.setLocalPosition(lp);
  }
  ref_ = cur;
  refParent_ = parent;
  refValid_ = true;
  copied_ = false;
}

void UIRect::syncParent() const {
  const Object* parent = owner() ? object().parent() : nullptr;
  // A resize of the same parent goes unnoticed here: ref_ and the local position stay a matching
  // pair until layout shifts both.
  if (refValid_ && refParent_ == parent && !copied_) return;
  settle(anchorReference());
}

Vec2 UIRect::applyLayout(const Vec2& ps, const Vec2& pp) {
  settle(referenceFor(ps, pp));
  return (anchorMax_ - anchorMin_) * ps + sizeDelta_;
}

Vec2 UIRect::anchoredPosition() const {
  if (!owner()) return Vec2{0.f};
  syncParent();
  const Vec3& lp = object().localPosition();
  return Vec2{lp.x, lp.y} - ref_;
}

void UIRect::setAnchoredPosition(const Vec2& v) {
  if (!owner()) return;
  syncParent();
  // syncParent() may have returned early with a reference from before a resize or anchor change,
  // so it is computed afresh.
  ref_ = anchorReference();
  Vec3 lp = object().localPosition();
  lp.x = ref_.x + v.x;
  lp.y = ref_.y + v.y;
  object().setLocalPosition(lp);
}

void UIRect::setAnchorMin(const Vec2& v) { setAnchors(v, anchorMax_); }
void UIRect::setAnchorMax(const Vec2& v) { setAnchors(anchorMin_, v); }

void UIRect::setAnchors(const Vec2& min, const Vec2& max) {
  if (!owner()) {
    anchorMin_ = min;
    anchorMax_ = max;
    return;
  }
  // Read before the anchors change, since syncParent() may settle with them.
  const Vec2 a = anchoredPosition();
  anchorMin_ = min;
  anchorMax_ = max;
  setAnchoredPosition(a);
}

void UIRect::setPivot(const Vec2& v) {
  if (!owner()) {
    pivot_ = v;
    return;
  }
  const Vec2 a = anchoredPosition();
  pivot_ = v;
  setAnchoredPosition(a);
}

void UIRect::stretchToParent() {
  setAnchors(Vec2{0.f}, Vec2{1.f});
  sizeDelta_ = Vec2{0.f};
  setAnchoredPosition(Vec2{0.f});
}

void UIRect::worldCorners(Vec3 out[4]) const {
  const Vec2 s = size();
  const Vec2 mn = -pivot_ * s;
  const Vec2 mx = mn + s;
  const Mat4 m = object().worldMatrix();
  out[0] = Vec3(m * Vec4(mn.x, mn.y, 0.f, 1.f));
  out[1] = Vec3(m * Vec4(mn.x, mx.y, 0.f, 1.f));
  out[2] = Vec3(m * Vec4(mx.x, mx.y, 0.f, 1.f));
  out[3] = Vec3(m * Vec4(mx.x, mn.y, 0.f, 1.f));
}

bool UIRect::containsScreenPoint(const Vec2& pixel) const {
  // Point in the quad's plane: solve in the element's local frame (handles rotation and scale).
  Vec3 c[4];
  worldCorners(c);
  const Vec2 o{c[0].x, c[0].y};
  const Vec2 ex{c[3].x - c[0].x, c[3].y - c[0].y};
  const Vec2 ey{c[1].x - c[0].x, c[1].y - c[0].y};
  const float det = ex.x * ey.y - ex.y * ey.x;
  if (det == 0.f) return false;  // no area on screen (scaled to zero, or seen edge-on)
  const Vec2 d = pixel - o;
  // u and v are fractions along the bottom and left edges, so 0.5, 0.5 is the centre; the signed
  // det keeps this true for mirrored rectangles.
  const float u = (d.x * ey.y - d.y * ey.x) / det;
  const float v = (ex.x * d.y - ex.y * d.x) / det;
  return u >= 0.f && u <= 1.f && v >= 0.f && v <= 1.f;
}

}  // namespace eng
