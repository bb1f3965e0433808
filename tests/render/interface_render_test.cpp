// The interface layer over the scene, probed by pixels at 540x960 (a 1080x1920 canvas scaled by
// one half): texts where they are anchored, a half-filled bar, hidden panels and disabled images.
#include "engine/render/camera.h"
#include "engine/render/label3d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "gl_fixture.h"

namespace vqtest {
namespace {

class InterfaceRender : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    canvas = world.create("Canvas");
    canvas->add<eng::Canvas>();  // 1080x1920 reference, matched by width: 0.5 px per unit
  }
  // An element under `parent` anchored at `anchor` (0..1 of the parent), of `size` canvas units.
  eng::Object* element(const char* name, eng::Object* parent, eng::Vec2 anchor, eng::Vec2 size) {
    eng::Object* o = world.create(name, parent);
    auto* r = o->add<eng::UIRect>();
    r->setAnchors(anchor, anchor);
    r->setSizeDelta(size);
    r->setAnchoredPosition(eng::Vec2(0.f));
    return o;
  }
  int countInRow(int y, int x0, int x1, float r, float g, float b) const {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += near(at(x, y), r, g, b, 30) ? 1 : 0;
    return n;
  }
  int count(int x0, int y0, int x1, int y1, float r, float g, float b) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) n += countInRow(y, x0, x1, r, g, b);
    return n;
  }
  eng::Object* canvas = nullptr;
};

// A panel marked to hide world labels hides the labels behind it, and only those; a text's plate
// lies behind its glyphs and follows its alpha.
TEST_F(InterfaceRender, PanelsHideWorldLabelsBehindThemAndPlatesSitUnderTheirText) {
  eng::Object* cam = world.create("Main Camera");
  cam->setTag("MainCamera");
  cam->add<eng::Camera>()->background = eng::Color{0, 0, 0, 1};
  eng::Object* behind = world.create("Behind");
  behind->setLocalPosition({0.f, 2.f, 10.f});  // upper half of the screen
  behind->add<eng::Label3D>("+90")->size = 0.5f;
  eng::Object* beside = world.create("Beside");
  beside->setLocalPosition({0.f, -2.f, 10.f});
  beside->add<eng::Label3D>("-40")->size = 0.5f;
  // A card over the upper half of the screen, half transparent: without the flag, labels would
  // show through it.
  eng::Object* card = element("Card", canvas, {0.5f, 0.75f}, {1080.f, 960.f});
  auto* image = card->add<eng::Image>();
  image->color = eng::Color{0.1f, 0.1f, 0.3f, 0.5f};
  const auto alphaAbove = [&](bool upper) {
    for (const auto& l : renderer().labelsOnScreen())
      if ((l.min.y > kHeight / 2) == upper) return l.alpha;
    return -1.f;
  };
  renderFrame();
  EXPECT_GT(alphaAbove(true), 0.99f) << "an ordinary image does not hide labels";
  image->hidesWorldLabels = true;
  renderFrame();
  EXPECT_EQ(alphaAbove(true), 0.f);
  EXPECT_GT(alphaAbove(false), 0.99f) << "a label beside the panel still shows";
  card->setActive(false);
  behind->setActive(false);
  beside->setActive(false);

  // A white text on a red plate, at half alpha over black: half red around, half white inside.
  eng::Object* label = element("Label", canvas, {0.5f, 0.5f}, {800.f, 100.f});
  auto* text = label->add<eng::Text>("WWWW");
  text->fontSize = 100.f;
  text->plateColor = eng::Color{1, 0, 0, 1};
  text->platePadding = 0.3f;
  renderFrame();
  eng::Vec2 mn, mx;
  ASSERT_TRUE(eng::render::uiTextBox(*text, *label->get<eng::UIRect>(), mn, mx));
  EXPECT_NEAR(mx.y - mn.y, 50.f, 1.f) << "one line of 100 units at 0.5 px per unit";
  EXPECT_GT(count(int(mn.x), int(mn.y), int(mx.x), int(mx.y), 1, 1, 1), 200);
  EXPECT_GT(countInRow(int(mn.y) - 5, int(mn.x), int(mx.x), 1, 0, 0), int(mx.x - mn.x) - 4)
      << "plate below the glyphs";
  EXPECT_EQ(countInRow(int(mn.y) - 25, 0, kWidth, 1, 0, 0), 0) << "plate only its padding deep";
  text->setAlpha(0.5f);
  renderFrame();
  EXPECT_GT(countInRow(int(mn.y) - 5, int(mn.x), int(mx.x), 0.5f, 0, 0), int(mx.x - mn.x) - 4);
}

TEST_F(InterfaceRender, HalfFilledBarCoversTheLeftHalfOfItsWidth) {
  struct Case {
    eng::FillOrigin origin;
    float fill;
  };
  const Case cases[] = {{eng::FillOrigin::Left, 0.5f},
                        {eng::FillOrigin::Right, 0.5f},
                        {eng::FillOrigin::Left, 0.f},
                        {eng::FillOrigin::Left, 1.f}};
  eng::Object* bar = element("Bar", canvas, {0.5f, 0.5f}, {400.f, 40.f});  // 200 x 20 pixels
  auto* image = bar->add<eng::Image>();
  image->color = eng::Color{1, 0, 0, 1};
  image->fill = eng::ImageFill::Horizontal;
  for (const Case& c : cases) {
    image->fillOrigin = c.origin;
    image->setFillAmount(c.fill);
    renderFrame();
    // The bar spans x 170..370 on the middle row.
    const int left = countInRow(480, 160, 270, 1, 0, 0);
    const int right = countInRow(480, 270, 380, 1, 0, 0);
    const int expectLeft =
        (c.origin == eng::FillOrigin::Left ? c.fill > 0.f : c.fill >= 1.f) ? 100 : 0;
    const int expectRight =
        (c.origin == eng::FillOrigin::Right ? c.fill > 0.f : c.fill >= 1.f) ? 100 : 0;
    EXPECT_NEAR(left, expectLeft, 2) << "fill " << c.fill;
    EXPECT_NEAR(right, expectRight, 2) << "fill " << c.fill;
    EXPECT_EQ(countInRow(470, 0, kWidth, 1, 0, 0), left + right) << "bar is one band";
    EXPECT_EQ(countInRow(500, 0, kWidth, 1, 0, 0), 0) << "bar is 20 pixels high";
  }
}

TEST_F(InterfaceRender, HiddenPanelAndDisabledImageAreNotDrawn) {
  eng::Object* panel = element("Panel", canvas, {0.5f, 0.5f}, {600.f, 600.f});  // 300 x 300 px
  panel->add<eng::Image>()->color = eng::Color{0, 1, 0, 1};
  eng::Object* inner = element("Badge", panel, {0.5f, 0.5f}, {100.f, 100.f});
  inner->add<eng::Image>()->color = eng::Color{0, 0, 1, 1};
  renderFrame();
  EXPECT_GT(count(0, 0, kWidth, kHeight, 0, 1, 0), 300 * 300 - 50 * 50 - 100);
  EXPECT_NEAR(count(0, 0, kWidth, kHeight, 0, 0, 1), 50 * 50, 120) << "child drawn above parent";
  panel->setActive(false);
  renderFrame();
  EXPECT_EQ(count(0, 0, kWidth, kHeight, 0, 1, 0), 0);
  EXPECT_EQ(count(0, 0, kWidth, kHeight, 0, 0, 1), 0) << "children of a hidden panel are hidden";
  panel->setActive(true);
  inner->get<eng::Image>()->enabled = false;
  renderFrame();
  EXPECT_EQ(count(0, 0, kWidth, kHeight, 0, 0, 1), 0);
  EXPECT_GT(count(0, 0, kWidth, kHeight, 0, 1, 0), 300 * 300 - 100);
}

TEST_F(InterfaceRender, TextIsDrawnWhereItIsAnchoredWithItsColourAndOutline) {
  eng::Object* label = element("LevelTxt", canvas, {0.25f, 0.75f}, {400.f, 100.f});
  auto* text = label->add<eng::Text>("Level7");
  text->fontSize = 80.f;  // 40 pixels per line
  text->color = eng::Color{1, 1, 0, 1};
  renderFrame();
  // Anchor point: (135, 720) px; the text block is centred there.
  const int inside = count(135 - 100, 720 - 25, 135 + 100, 720 + 25, 1, 1, 0);
  const int total = count(0, 0, kWidth, kHeight, 1, 1, 0);
  EXPECT_GT(inside, 300) << "text missing at its anchor";
  EXPECT_EQ(inside, total) << "text drawn away from its anchor";
  const int leftInk = count(0, 0, 135, kHeight, 1, 1, 0);
  EXPECT_NEAR(double(leftInk) / total, 0.5, 0.15) << "centred on the anchor";
  EXPECT_EQ(count(0, 0, kWidth, kHeight, 1, 0, 1), 0);

  text->setOutlineColor(eng::Color{1, 0, 1, 1});
  text->setOutlineWidth(0.5f);
  renderFrame();
  EXPECT_GT(count(135 - 110, 720 - 30, 135 + 110, 720 + 30, 1, 0, 1), 200) << "outline missing";
  text->setAlpha(0.f);
  renderFrame();
  EXPECT_EQ(count(0, 0, kWidth, kHeight, 1, 1, 0) + count(0, 0, kWidth, kHeight, 1, 0, 1), 0);
}

}  // namespace
}  // namespace vqtest
