// Buttons: a click is a press and a release on the same, topmost button; hidden, inactive and
// covered buttons get nothing; the press still reaches game input.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_service.h"

namespace {

using eng::Vec2;

struct ButtonScene : ::testing::Test {
  eng::World world;
  eng::Object* canvas = nullptr;
  eng::Button* start = nullptr;  // full-screen button, like the title's start mask
  eng::Button* claim = nullptr;  // a 400x200 button at the centre, above the start button
  int starts = 0, claims = 0;

  void SetUp() override {
    eng::screen::setSize(540, 960);  // canvas scale 0.5
    canvas = world.create("Canvas");
    canvas->add<eng::Canvas>();
    start = makeButton("Mask", canvas, {0, 0}, {1, 1}, {0, 0}, true);
    // The claim button sits on a full-canvas panel drawn after (above) the mask.
    eng::Object* panel = world.create("CompletedPanel", canvas);
    panel->add<eng::UIRect>()->stretchToParent();
    claim = makeButton("ClaimBtn", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200}, true);
    start->addListener([this] { ++starts; });
    claim->addListener([this] { ++claims; });
    step();
  }
  eng::Button* makeButton(const char* name, eng::Object* parent, Vec2 amin, Vec2 amax, Vec2 size,
                          bool withImage) {
    eng::Object* o = world.create(name, parent);
    auto* r = o->add<eng::UIRect>();
    r->setAnchors(amin, amax);
    r->setSizeDelta(size);
    r->setAnchoredPosition({0, 0});
    if (withImage) o->add<eng::Image>()->color = eng::Color{1, 1, 1, 0};  // invisible but hit
    return o->add<eng::Button>();
  }
  void step() { world.step(1.f / 60.f); }
  void tap(Vec2 down, Vec2 up) {
    world.input().pointerDown(down.x, down.y);
    step();
    world.input().pointerMove(up.x, up.y);
    world.input().pointerUp(up.x, up.y);
    step();
  }
  void tap(Vec2 at) { tap(at, at); }
};

TEST_F(ButtonScene, TopmostButtonWinsAndTheOneBelowGetsTheRest) {
  tap({270, 480});  // centre: the claim button lies above the start mask
  EXPECT_EQ(claims, 1);
  EXPECT_EQ(starts, 0);
  tap({20, 20});  // outside the claim button: the mask below gets it
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(claims, 1);
  // A button with no image is hit by its own rectangle; added last, it lies above the others.
  int plain = 0;
  makeButton("Plain", canvas, {0, 0}, {0, 0}, {100, 100}, false)->addListener([&] { ++plain; });
  tap({270, 480});
  tap({10, 10});  // centred on the bottom-left corner: 25 pixels each way at canvas scale 0.5
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(claims, 2);
  EXPECT_EQ(starts, 1);
}

TEST_F(ButtonScene, InactiveHiddenOrNonInteractableButtonsDoNothing) {
  struct Case {
    const char* what;
    void (*hide)(eng::Button*);
    void (*show)(eng::Button*);
  };
  const Case cases[] = {
      {"inactive object", [](eng::Button* b) { b->object().setActive(false); },
       [](eng::Button* b) { b->object().setActive(true); }},
      {"inactive parent", [](eng::Button* b) { b->object().parent()->setActive(false); },
       [](eng::Button* b) { b->object().parent()->setActive(true); }},
      {"scaled to zero", [](eng::Button* b) { b->object().setLocalScale(eng::Vec3{0.f}); },
       [](eng::Button* b) { b->object().setLocalScale(eng::Vec3{1.f}); }},
      {"not interactable", [](eng::Button* b) { b->interactable = false; },
       [](eng::Button* b) { b->interactable = true; }},
  };
  for (const Case& c : cases) {
    c.hide(claim);
    tap({270, 480});
    c.show(claim);
    EXPECT_EQ(claims, 0) << c.what;
    // An inactive or collapsed claim button lets the tap through to the mask; a
    // non-interactable one still covers it.
    const bool covers = std::string(c.what) == "not interactable";
    EXPECT_EQ(starts, covers ? 0 : 1) << c.what;
    starts = 0;
  }
}

TEST_F(ButtonScene, PressAndReleaseMustBothBeOnTheButton) {
  tap({270, 480}, {20, 20});  // pressed on claim, released on the mask
  tap({20, 20}, {270, 480});  // pressed on the mask, released on claim
  EXPECT_EQ(claims, 0);
  EXPECT_EQ(starts, 0);
  // Deactivated between press and release: no click.
  world.input().pointerDown(270, 480);
  step();
  claim->object().setActive(false);
  world.input().pointerUp(270, 480);
  step();
  EXPECT_EQ(claims, 0);
  // A press and release within one frame is a click.
  claim->object().setActive(true);
  world.input().pointerDown(270, 480);
  world.input().pointerUp(270, 480);
  step();
  EXPECT_EQ(claims, 1);
}

TEST_F(ButtonScene, PressOnAButtonStillCountsAsGameInput) {
  struct Probe : eng::Behaviour {
    int presses = 0;
    void onUpdate() override { presses += eng::input().pointerPressed() ? 1 : 0; }
  };
  auto* probe = world.create("Probe")->add<Probe>();
  world.input().pointerDown(270, 480);
  step();
  EXPECT_EQ(probe->presses, 1);
  EXPECT_TRUE(world.service<eng::UIService>().pointerOverButton());
  EXPECT_EQ(world.service<eng::UIService>().pressedButton(), claim);
}

TEST_F(ButtonScene, ImageAboveAButtonSwallowsTheTapAndListenerErrorsAreLogged) {
  eng::LogCapture capture;
  eng::Object* cover = world.create("Cover", canvas);
  auto* r = cover->add<eng::UIRect>();
  r->setSizeDelta({100, 100});
  r->setAnchoredPosition({0, 0});
  cover->add<eng::Image>();
  tap({270, 480});
  EXPECT_EQ(claims, 0);
  EXPECT_EQ(starts, 0);
  cover->get<eng::Image>()->raycastTarget = false;
  claim->addListener([] { throw std::runtime_error("listener broke"); });
  claim->addListener([this] { ++claims; });
  tap({270, 480});
  EXPECT_EQ(claims, 2);  // the listeners before and after the failing one both ran
  EXPECT_TRUE(capture.contains("listener broke"));
}

}  // namespace
