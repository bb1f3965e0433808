// The world's interface layer: layout, draw order, pointer hits and clicks.
//
// Layout (Phase::Effects, after animation and before late updates; again in prepareDraw()):
// every canvas object is placed at the screen centre with a uniform scale of its scale factor,
// and every element under it (objects with a UIRect, reached through parents that have one) has
// its local position shifted when its anchor reference moved, so that anchored positions hold.
// Element world positions are therefore screen pixels from the bottom-left corner.
//
// Draw order: canvases by sortOrder (then the order they woke), inside a canvas depth first with
// a parent before its children and later siblings above earlier ones. drawList() holds, after
// prepareDraw(), every enabled Image and Text of an active element in that order, bottom first.
//
// Pointer (Phase::Triggers, right after input): on a press the topmost hit element is found
// (hitTest); if it is a button or inside one (the nearest Button on it or its ancestors up to the
// canvas) that button is pressed. On the release, if the topmost hit at the release point is the
// same button, it is clicked. Elements that take hits: an enabled raycast-target Image, an
// enabled raycast-target Text, or an interactable Button's own rectangle; an element that takes
// the hit but belongs to no button swallows it (nothing is clicked).
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {

class Canvas;
class UIRect;
class Image;
class Text;
class Button;

struct UIDrawItem {
  const Canvas* canvas = nullptr;
  const UIRect* rect = nullptr;
  const Image* image = nullptr;  // exactly one of image and text is set
  const Text* text = nullptr;
};

class UIService : public Service {
 public:
  explicit UIService(World& world);
  ~UIService() override;

  void onPhase(Phase phase, float dt) override;

  // Places the canvases and keeps every element's anchored position (see above).
  void layout();
  // layout() and rebuilds drawList(); the renderer calls it before drawing the interface.
  void prepareDraw();
  const std::vector<UIDrawItem>& drawList() const { return drawList_; }

  // The topmost element hit at a screen point (pixels), or null.
  UIRect* hitTest(const Vec2& pixel);
  // The button a press at this point would go to, or null (hidden by what is above it).
  Button* buttonAt(const Vec2& pixel);
  // True when the pointer's position is over a button right now.
  bool pointerOverButton();
  // The button pressed and not yet released, if any.
  Button* pressedButton() const;

  void add(Canvas* c);
  void remove(Canvas* c);
  const std::vector<Canvas*>& canvases() const { return canvases_; }
  // The first canvas (by draw order), or null.
  Canvas* mainCanvas() const { return canvases_.empty() ? nullptr : canvases_.front(); }

 private:
  void sortCanvases();
  void handlePointer();
  // Lays out one canvas; with collectDraw / collectHits fills drawList_ / hitOrder_.
  void walk(Canvas* canvas, bool collectDraw, bool collectHits);
  void placeCanvas(Canvas* canvas);

  World& world_;
  std::vector<Canvas*> canvases_;
  std::vector<UIDrawItem> drawList_;
  std::vector<UIRect*> hitOrder_;  // elements that take hits, bottom first
  struct Visit {
    Object* object;
    Vec2 parentSize, parentPivot;
  };
  std::vector<Visit> stack_;
  Ref<Button> pressed_;
  bool canvasesDirty_ = false;
};

}  // namespace eng
