/*
 * Keeps the list of canvases and uses one tree walk for layout, the draw list and the hit list.
 * Each walk also repositions elements, so prepareDraw() and hitTest() work on current positions
 * even when layout() has not run since the last change. Pointer handling builds on hitTest(),
 * climbs from the hit element to a button and holds that button between press and release.
 */
#include "engine/ui/ui_service.h"

#include <algorithm>

#include "engine/platform/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace eng {

UIService::UIService(World& world) : world_(world) {
  canvases_.reserve(8);
  drawList_.reserve(512);
  hitOrder_.reserve(512);
  stack_.reserve(256);
  world_.addPhaseHook(Phase::Triggers, this);
  world_.addPhaseHook(Phase::Effects, this);
}

UIService::~UIService() = default;

void UIService::onPhase(Phase phase, float) {
  if (phase == Phase::Triggers)
    handlePointer();
  else if (phase == Phase::Effects)
    layout();
}

void UIService::add(Canvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
  // Set for a canvas already listed too, so calling add() again makes a changed sortOrder take
  // effect at the next sort.
  canvasesDirty_ = true;
}

void UIService::remove(Canvas* c) {
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end());
}

void UIService::sortCanvases() {
  if (!canvasesDirty_) return;
  std::stable_sort(canvases_.begin(), canvases_.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  canvasesDirty_ = false;
}

void UIService::placeCanvas(Canvas* canvas) {
  Object& o = canvas->object();
  const float s = canvas->scaleFactor();
  const Vec3 centre{float(screen::width()) * 0.5f, float(screen::height()) * 0.5f, 0.f};
  // A canvas under a parent is placed in world terms and its scale is left alone; only a canvas
  // without a parent gets the scale factor.
  if (o.parent()) {
    o.setPosition(centre);
    o.setRotation(Quat{1.f, 0.f, 0.f, 0.f});
  } else {
    o.setLocalPosition(centre);
    o.setLocalRotation(Quat{1.f, 0.f, 0.f, 0.f});
    o.setLocalScale(Vec3{s, s, s});
  }
  if (UIRect* r = o.get<UIRect>()) {
    // The canvas rectangle is the screen: pivot at its centre, position fixed above.
    r->pivot_ = Vec2{0.5f};
    // Written directly because the setters would move the object to hold its anchored position.
    // With ref_ set to the local position below, the canvas has an anchored position of zero.
    r->anchorMin_ = r->anchorMax_ = Vec2{0.5f};
    r->sizeDelta_ = canvas->size();
    r->ref_ = Vec2{o.localPosition().x, o.localPosition().y};
    r->refParent_ = o.parent();
    r->refValid_ = true;
    r->copied_ = false;
  }
}

void UIService::walk(Canvas* canvas, bool collectDraw, bool collectHits) {
  Object& root = canvas->object();
  if (!root.activeInHierarchy() || root.pendingDestroy()) return;
  placeCanvas(canvas);
  UIRect* rootRect = root.get<UIRect>();
  if (!rootRect) return;
  // Depth first with the parent's size and pivot carried along, so each element is visited once
  // and no size is computed twice.
  stack_.clear();
  // The root's zero size and pivot are placeholders: its size comes from the canvas, not from
  // applyLayout().
  stack_.push_back({&root, Vec2{0.f}, Vec2{0.5f}});
  while (!stack_.empty()) {
    const Visit visit = stack_.back();
    stack_.pop_back();
    Object* o = visit.object;
    if (!o->activeSelf() || o->pendingDestroy()) continue;
    UIRect* rect = o == &root ? rootRect : o->get<UIRect>();
    if (!rect) continue;  // not an interface element: neither it nor its subtree is laid out
    const Vec2 size =
        o == &root ? canvas->size() : rect->applyLayout(visit.parentSize, visit.parentPivot);
    if (collectDraw || collectHits) {
      const Image* img = o->get<Image>();
      const Text* txt = o->get<Text>();
      if (collectDraw) {
        if (img && img->enabled) drawList_.push_back({canvas, rect, img, nullptr});
        // Added after the image, so a text on the same object is drawn above it.
        if (txt && txt->enabled) drawList_.push_back({canvas, rect, nullptr, txt});
      }
      if (collectHits) {
        // A button's bare rectangle counts only when the object has no image or text; otherwise
        // those alone decide, so a disabled image there takes no hits.
        const bool takes = (img && img->enabled && img->raycastTarget) ||
                           (txt && txt->enabled && txt->raycastTarget) ||
                           (!img && !txt && o->get<Button>());
        if (takes) hitOrder_.push_back(rect);
      }
    }
    // Reverse push: children are visited in sibling order, each after its parent.
    const auto& ch = o->children();
    // With children A, B, C the stack gets C, B, A, so A and its whole subtree are popped before
    // B.
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack_.push_back({*it, size, rect->pivot()});
  }
}

void UIService::layout() {
  sortCanvases();
  for (size_t i = 0; i < canvases_.size(); ++i) walk(canvases_[i], false, false);
}

void UIService::prepareDraw() {
  sortCanvases();
  drawList_.clear();
  for (size_t i = 0; i < canvases_.size(); ++i) walk(canvases_[i], true, false);
}

UIRect* UIService::hitTest(const Vec2& pixel) {
  sortCanvases();
  hitOrder_.clear();
  for (size_t i = 0; i < canvases_.size(); ++i) walk(canvases_[i], false, true);
  for (auto it = hitOrder_.rbegin(); it != hitOrder_.rend(); ++it)
    if ((*it)->containsScreenPoint(pixel)) return *it;
  return nullptr;
}

Button* UIService::buttonAt(const Vec2& pixel) {
  UIRect* hit = hitTest(pixel);
  if (!hit) return nullptr;
  for (Object* o = &hit->object(); o; o = o->parent()) {
    // The nearest button ends the climb even when it is not interactable, so a press does not pass
    // on to an outer button.
    if (Button* b = o->get<Button>()) return b->interactable ? b : nullptr;
    // Tested after the button, so a button on the canvas object itself still counts.
    if (o->get<Canvas>()) break;
  }
  return nullptr;  // swallowed by an element that belongs to no button
}

bool UIService::pointerOverButton() {
  return buttonAt(world_.input().pointerPosition()) != nullptr;
}

Button* UIService::pressedButton() const { return pressed_.get(); }

void UIService::handlePointer() {
  Input& in = world_.input();
  if (!in.pointerPressed() && !in.pointerReleased()) return;
  // Press comes before release, so a tap that starts and ends within one frame can still click.
  if (in.pointerPressed()) {
    pressed_.reset(buttonAt(in.pointerPosition()));
    if (Button* b = pressed_.get()) b->setPressedAt(world_.time());
  }
  if (in.pointerReleased()) {
    Button* down = pressed_.get();
    // Cleared before click(), so pressedButton() no longer reports the button while the click
    // runs.
    pressed_.reset();
    if (down && buttonAt(in.pointerPosition()) == down) down->click();
  }
}

}  // namespace eng
