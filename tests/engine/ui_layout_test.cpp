// Interface layout: canvas scaling, anchors and pivots at two screen sizes, moved elements,
// re-parenting and the centre-offset mapping the floating markers use.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_service.h"

namespace {

using eng::UIRect;
using eng::Vec2;
using eng::Vec3;

// Compares each axis on its own, within 0.001. A failure is reported at the lines in here, not at
// the caller, so the label is what tells one check from another.
void expectNear(const Vec2& a, const Vec2& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}
Vec2 xy(const Vec3& v) { return {v.x, v.y}; }

struct UIScene : ::testing::Test {
  eng::World world;
  eng::Object* canvasObj = nullptr;
  eng::Canvas* canvas = nullptr;

  void SetUp() override {
    eng::screen::setSize(1080, 1920);
    canvasObj = world.create("Canvas");
    canvas = canvasObj->add<eng::Canvas>();
  }
  // The screen size is set through a free function and not through the world, so it outlasts the
  // fixture. Without this reset, the last size a test chose would carry over into whatever runs
  // next in the same process.
  void TearDown() override { eng::screen::setSize(540, 960); }
  // Anchors are fractions of the parent's rectangle. Where the two are equal on an axis, size is
  // the plain size there; where they differ, size is added to the stretched span, so -100 across a
  // 1080 wide canvas gives 980. The parent may be null for an element that is placed later.
  UIRect* element(const char* name, eng::Object* parent, Vec2 amin, Vec2 amax, Vec2 pivot,
                  Vec2 size, Vec2 pos) {
    eng::Object* o = world.create(name, parent);
    UIRect* r = o->add<UIRect>();
    r->setAnchors(amin, amax);
    r->setPivot(pivot);
    r->setSizeDelta(size);
    r->setAnchoredPosition(pos);
    return r;
  }
  void step() { world.step(1.f / 60.f); }
};

TEST_F(UIScene, CanvasScaleMatchesWidthOrHeight) {
  struct Case {
    int w, h;
    float match, scale;
  };
  // Match 0 takes the width ratio and 1 the height ratio. The last row shows how values between
  // are blended: the ratios are 2 and 0.5, and the expected 1 is their geometric mean, where a
  // plain average would give 1.25.
  const Case cases[] = {{1080, 1920, 0.f, 1.f},
                        {540, 960, 0.f, 0.5f},
                        {1080, 2340, 0.f, 1.f},
                        {1080, 2340, 1.f, 2340.f / 1920.f},
                        {2160, 960, 0.5f, 1.f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(eng::Canvas::scaleFactorFor({1080, 1920}, c.match, c.w, c.h), c.scale, 1e-5f)
        << c.w << "x" << c.h << " match " << c.match;
  }
  eng::screen::setSize(1080, 2340);
  // The size is checked before any step, so it has to follow the screen at once. The fixture
  // leaves the match setting alone, and the width ratio of 1 leaves all 2340 pixels of height to
  // the canvas.
  expectNear(canvas->size(), {1080.f, 2340.f}, "match width keeps the reference width");
  step();
  expectNear(xy(canvasObj->position()), {540.f, 1170.f}, "canvas sits at the screen centre");
}

TEST_F(UIScene, AnchorsAndPivotsAtTwoScreenSizes) {
  // A top-right badge, a bottom-left stretched bar and a centred panel with a child.
  UIRect* badge = element("Badge", canvasObj, {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-20, -30});
  UIRect* bar = element("Bar", canvasObj, {0, 0}, {1, 0}, {0.5f, 0}, {-100, 80}, {0, 40});
  UIRect* panel =
      element("Panel", canvasObj, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 400}, {0, 100});
  UIRect* corner = element("Corner", &panel->object(), {0, 0}, {0, 0}, {0, 0}, {50, 50}, {10, 10});

  struct Screen {
    int w, h;
  };
  // The elements are made once and kept through both sizes, so the second pass tests that an
  // existing layout adapts. There the canvas is 1080x2340 at scale 0.5, which puts the badge pivot
  // at (1060, 2310) * 0.5 = (530, 1155) pixels.
  for (Screen s : {Screen{1080, 1920}, Screen{540, 1170}}) {
    eng::screen::setSize(s.w, s.h);
    step();
    const float k = canvas->scaleFactor();  // 1 and 0.5: the canvas is 1080 wide either way
    const Vec2 c = canvas->size();
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    // Badge: pivot (top-right corner) 20 left and 30 below the canvas's top-right corner.
    expectNear(xy(badge->object().position()), Vec2{c.x - 20.f, c.y - 30.f} * k, "badge pivot");
    Vec3 bc[4];
    badge->worldCorners(bc);
    // The pivot is the badge's top-right corner, so its whole size comes off the offset: -20 - 200
    // = -220 and -30 - 100 = -130. Corner 0 is the bottom-left one and corner 2 the top-right.
    expectNear(xy(bc[0]), Vec2{c.x - 220.f, c.y - 130.f} * k, "badge bottom-left");
    // Bar: stretched along the bottom, 50 in from each side, its bottom edge 40 up.
    expectNear(bar->size(), {c.x - 100.f, 80.f}, "bar size follows the canvas width");
    Vec3 rc[4];
    bar->worldCorners(rc);
    expectNear(xy(rc[0]), Vec2{50.f, 40.f} * k, "bar bottom-left");
    expectNear(xy(rc[2]), Vec2{c.x - 50.f, 120.f} * k, "bar top-right");
    // Corner child: 10,10 from the panel's bottom-left corner.
    Vec3 cc[4];
    corner->worldCorners(cc);
    // The panel's centre lies 100 above the canvas centre, and half its size leads to its
    // bottom-left corner. On the first screen that gives 540 - 300 + 10 = 250 and 960 + 100 - 200
    // + 10 = 870.
    expectNear(xy(cc[0]), Vec2{c.x / 2 - 300.f + 10.f, c.y / 2 + 100.f - 200.f + 10.f} * k,
               "child of panel");
    expectNear(badge->anchoredPosition(), {-20, -30}, "anchored position kept");
    expectNear(bar->anchoredPosition(), {0, 40}, "anchored position kept");
  }
}

TEST_F(UIScene, MovedElementsKeepTheirPlaceAndAnchorsStillHold) {
  UIRect* badge = element("Badge", canvasObj, {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-20, -30});
  step();
  // A tween moves the local position: the anchored position follows it.
  Vec3 lp = badge->object().localPosition();
  badge->object().setLocalPosition(lp + Vec3{-100.f, 0.f, 0.f});
  // Read before the next step on purpose: the anchored position must reflect the move at once, -20
  // - 100 = -120. The same check after the step then proves that layout took the move over.
  expectNear(badge->anchoredPosition(), {-120.f, -30.f}, "local move shows in anchored position");
  step();
  expectNear(badge->anchoredPosition(), {-120.f, -30.f}, "layout does not undo the move");
  // A world-position move in screen pixels works the same way.
  badge->object().setPosition(Vec3{1000.f, 1800.f, 0.f});
  step();
  expectNear(xy(badge->object().position()), {1000.f, 1800.f}, "world move kept");
  // After a resize the element stays at its offset from its (top-right) anchor.
  const Vec2 ap = badge->anchoredPosition();
  eng::screen::setSize(540, 1170);
  step();
  expectNear(badge->anchoredPosition(), ap, "anchored offset survives a resize");
  // The anchor is the top-right corner, so the canvas size plus the negative offset gives the
  // place in canvas units. The world move left an offset of (-80, -120), so the badge is now due
  // at (1000, 2220) * 0.5 = (500, 1110).
  expectNear(xy(badge->object().position()), (canvas->size() + ap) * canvas->scaleFactor(),
             "placed from the new corner");
}

TEST_F(UIScene, ReparentingKeepsTheWorldPositionAndCopiesKeepTheAnchoredOne) {
  UIRect* spawn = element("Spawn", canvasObj, {0, 0}, {0, 0}, {0.5f, 0.5f}, {10, 10}, {300, 300});
  UIRect* loose =
      element("Coin", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {64, 64}, {0, 0});
  loose->object().setPosition(Vec3{700.f, 900.f, 0.f});
  step();
  loose->object().setParent(&spawn->object(), true);
  step();
  expectNear(xy(loose->object().position()), {700.f, 900.f}, "re-parent keeps the world place");
  // A zero local position puts the child's pivot on the parent's pivot. Both pivots are centred
  // here, so the two positions must match.
  loose->object().setLocalPosition(Vec3{0.f});
  step();
  expectNear(xy(loose->object().position()), xy(spawn->object().position()), "sits on the spawn");

  // A copy under a parent of another size keeps the anchored position of its source.
  UIRect* top = element("Top", canvasObj, {0, 1}, {1, 1}, {0.5f, 1}, {0, 200}, {0, 0});
  UIRect* label = element("Label", &top->object(), {1, 0}, {1, 0}, {1, 0}, {100, 50}, {-5, 5});
  step();
  // Keeping the local position instead would fail here. Under the 1080x200 source parent the label
  // is at local (535, -195), while under the 10x10 spawn the same anchored offset (-5, 5) means
  // local (0, 0).
  eng::Object* copy = world.instantiate(label->object(), &spawn->object());
  step();
  expectNear(copy->get<UIRect>()->anchoredPosition(), {-5, 5}, "copy keeps anchored position");
}

TEST_F(UIScene, CentreOffsetMarkerLandsOnTheScreenPoint) {
  // Floating markers: a group anchored at the centre of a full-canvas parent takes the offset
  // from the canvas centre (canvas units) as its anchored position.
  UIRect* full = element("Markers", canvasObj, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  UIRect* marker =
      element("Bar", &full->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 20}, {0, 0});
  // The second size has a scale other than 1, so mixing up pixels and canvas units would show. At
  // 720x1600 the canvas is 1080x2400, and the point (100, 1200) gives the offset (-390, 600);
  // times 2/3 and added to the centre (360, 800), that is the point again.
  for (auto [w, h] : {std::pair{1080, 1920}, std::pair{720, 1600}}) {
    eng::screen::setSize(w, h);
    step();
    for (Vec2 screenPoint : {Vec2{0, 0}, Vec2{float(w), float(h)}, Vec2{100.f, 1200.f}}) {
      // The offset as the game computes it: ((s - W/2) / W) * canvas size.
      const Vec2 c = canvas->size();
      const Vec2 offset{(screenPoint.x - w / 2.f) / w * c.x, (screenPoint.y - h / 2.f) / h * c.y};
      expectNear(canvas->screenPointToCenterOffset(screenPoint), offset, "helper agrees");
      marker->setAnchoredPosition(offset);
      // No step comes between setting the anchored position and this check, so the world position
      // must be up to date without a layout pass.
      expectNear(xy(marker->object().position()), screenPoint, "marker over the point");
      expectNear(canvas->centerOffsetToScreenPoint(offset), screenPoint, "and back");
    }
  }
}

// The two left-out elements stand between drawn ones and are dropped for different reasons: one
// has an inactive object, the other a disabled image on an active object.
TEST_F(UIScene, DrawListInHierarchyOrderWithDisabledAndInactiveLeftOut) {
  UIRect* back = element("Back", canvasObj, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  back->object().add<eng::Image>();
  UIRect* label = element("Label", &back->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                          {100, 50}, {0, 0});
  label->object().add<eng::Text>("Level1");
  UIRect* hidden = element("Hidden", canvasObj, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  hidden->object().add<eng::Image>();
  hidden->object().setActive(false);
  UIRect* off = element("Off", canvasObj, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  off->object().add<eng::Image>()->enabled = false;
  UIRect* front = element("Front", canvasObj, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  front->object().add<eng::Image>();

  auto& ui = world.service<eng::UIService>();
  ui.prepareDraw();
  // An assert rather than an expect, because the lines below index the list and must not run if it
  // is shorter.
  ASSERT_EQ(ui.drawList().size(), 3u);
  EXPECT_EQ(ui.drawList()[0].rect, back);
  // The label is a child of the back image, so it comes right after its parent and before the
  // parent's later siblings.
  EXPECT_EQ(ui.drawList()[1].rect, label);
  EXPECT_NE(ui.drawList()[1].text, nullptr);
  EXPECT_EQ(ui.drawList()[2].rect, front);
}

TEST(UIText, EachTextHasItsOwnOutlineMaterial) {
  eng::World world;
  eng::LogCapture capture;
  eng::Object* tmpl = world.createTemplate("Tip");
  eng::Text* t = tmpl->add<eng::Text>("Tap to start");
  // Set before the copies are made, so both start from 0.3 and a later change to one can be told
  // apart from the inherited value.
  t->setOutlineWidth(0.3f);
  eng::Object* a = world.instantiate(*tmpl);
  eng::Object* b = world.instantiate(*tmpl);
  // Written by property name and read back through the accessor, then the other way round for the
  // second copy, so both routes must reach the same value. The template is checked too, since a
  // shared material would change it as well.
  a->get<eng::Text>()->setFloat("_OutlineWidth", 0.f);
  EXPECT_FLOAT_EQ(a->get<eng::Text>()->outlineWidth(), 0.f);
  EXPECT_FLOAT_EQ(b->get<eng::Text>()->getFloat("_OutlineWidth"), 0.3f);
  EXPECT_FLOAT_EQ(t->outlineWidth(), 0.3f);
  a->get<eng::Text>()->setFloat("_Glow", 1.f);
  // Only the log is checked here: the message has to contain the property name that was passed in.
  EXPECT_TRUE(capture.contains("_Glow"));
}

}  // namespace
