#include "content/interface.h"

#include <string>

#include "content/parts.h"
#include "content/sprites.h"
#include "engine/core/behaviour.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/haptics/vibrator_btn_ui.h"
#include "game/sound/sound_btn_ui.h"
#include "game/ui/completed_panel.h"
#include "game/ui/failed_panel.h"
#include "game/ui/global_panel.h"
#include "game/ui/main_panel.h"
#include "game/ui/running_panel.h"

namespace content {
namespace {

using eng::Color;
using eng::Object;
using eng::Vec2;
using eng::World;

// Where an element hangs: anchor and pivot (0..1), offset and size in canvas units.
struct Layout {
  Vec2 anchor{0.5f, 0.5f};
  Vec2 pos{0.f};
  Vec2 size{100.f, 100.f};
  Vec2 pivot{0.5f, 0.5f};
};

const Vec2 kTop{0.5f, 1.f}, kBottom{0.5f, 0.f}, kCentre{0.5f, 0.5f};
// Plate behind texts that stand over the 3D world: dark enough that white, the pop-up's pure
// green and red, and the yellow of the battle hint keep their contrast over any sky or road.
const Color kPlate{0.02f, 0.03f, 0.07f, 0.93f};
// Touch targets: at least 48 CSS px on a 360 px wide phone, i.e. 144 of the 1080 canvas units.
constexpr float kTouchTarget = 150.f;

// Shows a keyboard hint only once the player has pressed a key: a phone never sees it.
class KeyboardHint : public eng::Behaviour {
 public:
  ENG_COMPONENT(KeyboardHint)
  void onWake() override { sync(); }
  void onUpdate() override { sync(); }

 private:
  void sync() {
    if (auto* t = object().get<eng::Text>()) t->enabled = eng::input().keyboardUsed();
  }
};

Object* element(World& w, Object* parent, std::string name, const Layout& l) {
  Object* o = w.create(std::move(name), parent);
  auto* r = o->add<eng::UIRect>();
  r->setAnchors(l.anchor, l.anchor);
  r->setPivot(l.pivot);
  r->setSizeDelta(l.size);
  r->setAnchoredPosition(l.pos);
  return o;
}

Object* stretched(World& w, Object* parent, std::string name) {
  Object* o = w.create(std::move(name), parent);
  o->add<eng::UIRect>()->stretchToParent();
  return o;
}

eng::Image* image(Object* o, eng::SpriteRef s, Color c = Color{1, 1, 1, 1}, bool hits = false) {
  auto* img = o->add<eng::Image>(std::move(s));
  img->color = c;
  img->raycastTarget = hits;
  return img;
}

eng::Text* text(Object* o, std::string s, float size, Color c, float outline = 0.25f,
                Color outlineColor = Color{0.05f, 0.07f, 0.15f, 1}) {
  auto* t = o->add<eng::Text>(std::move(s));
  t->fontSize = size;
  t->color = c;
  t->setOutlineColor(outlineColor);
  t->setOutlineWidth(outline);
  return t;
}

// A text over the world, on its own dark plate.
eng::Text* plated(eng::Text* t, float padding = 0.3f) {
  t->plateColor = kPlate;
  t->platePadding = padding;
  return t;
}

Object* button(World& w, Object* parent, const char* name, const Layout& l, eng::SpriteRef face,
               const char* caption) {
  Object* b = element(w, parent, name, l);
  image(b, std::move(face), Color{1, 1, 1, 1}, true);
  b->add<eng::Button>();
  text(stretched(w, b, "Label"), caption, 84.f, Color{1, 1, 1, 1}, 0.3f);
  return b;
}

Object* mainPanel(World& w, Object* canvas) {
  const Sprites& sp = sprites();
  Object* p = stretched(w, canvas, "MainPanel");
  Object* mask = stretched(w, p, "Mask");
  image(mask, nullptr, Color{0.02f, 0.04f, 0.1f, 0.12f}, true);
  mask->add<eng::Button>();
  Object* shade = element(w, p, "Shade", {kTop, {0.f, 0.f}, {1080.f, 820.f}, {0.5f, 1.f}});
  shade->get<eng::UIRect>()->setAnchors({0.f, 1.f}, {1.f, 1.f});
  shade->get<eng::UIRect>()->setSizeDelta({0.f, 820.f});
  image(shade, sprites().titleShade);
  // A card under the title, so that the far gates' labels do not show through the letters.
  image(element(w, p, "TitleCard", {kTop, {0.f, -460.f}, {960.f, 480.f}}), sp.cardBack)
      ->hidesWorldLabels = true;
  text(element(w, p, "Logo", {kTop, {0.f, -330.f}, {1000.f, 190.f}}), "VELQUIN", 170.f,
       Color{1.f, 0.95f, 0.75f, 1}, 0.35f, Color{0.35f, 0.12f, 0.05f, 1});
  text(element(w, p, "Subtitle", {kTop, {0.f, -470.f}, {1000.f, 80.f}}), "RUN THROUGH TIME", 56.f,
       Color{1, 1, 1, 1}, 0.3f);
  text(element(w, p, "LevelTxt", {kTop, {0.f, -600.f}, {700.f, 110.f}}), "Level1", 92.f,
       Color{1.f, 0.86f, 0.25f, 1}, 0.3f);
  plated(text(element(w, p, "Tip", {kBottom, {0.f, 400.f}, {1000.f, 120.f}}), "TAP TO START", 88.f,
              Color{1, 1, 1, 1}, 0.45f, Color{0.1f, 0.3f, 0.7f, 1}),
         0.25f);
  plated(text(element(w, p, "HowTo", {kBottom, {0.f, 190.f}, {1000.f, 130.f}}),
              "Drag to steer.\nThe first gate picks your way.", 50.f, Color{1, 1, 1, 1}, 0.2f));
  // Above the mask, so a tap on it is not a start tap.
  Object* vib = element(w, p, "VibratorBtn",
                        {{0.f, 1.f}, {36.f, -36.f}, {kTouchTarget, kTouchTarget}, {0.f, 1.f}});
  image(vib, sp.vibratorOn, Color{1, 1, 1, 1}, true);
  vib->add<eng::Button>();
  auto* v = vib->add<Velquin::Haptics::VibratorBtnUI>();
  v->vibratorOnSprite = sp.vibratorOn;
  v->vibratorOffSprite = sp.vibratorOff;
  // The sound switch beside it, in the same look and size.
  Object* snd = element(
      w, p, "SoundBtn",
      {{0.f, 1.f}, {36.f + kTouchTarget + 30.f, -36.f}, {kTouchTarget, kTouchTarget}, {0.f, 1.f}});
  image(snd, sp.soundOn, Color{1, 1, 1, 1}, true);
  snd->add<eng::Button>();
  auto* sb = snd->add<Velquin::Sound::SoundBtnUI>();
  sb->soundOnSprite = sp.soundOn;
  sb->soundOffSprite = sp.soundOff;
  p->add<Velquin::UI::MainPanel>();
  return p;
}

Object* hpBar(World& w, Object* parent, const char* name, eng::SpriteRef fill) {
  Object* g = element(w, parent, name, {kCentre, {0.f, 0.f}, {280.f, 40.f}, {0.5f, 0.f}});
  image(g, sprites().hpBack);
  Object* f = stretched(w, g, "Image");
  f->get<eng::UIRect>()->setSizeDelta({-10.f, -10.f});
  auto* img = image(f, std::move(fill));
  img->fill = eng::ImageFill::Horizontal;
  return g;
}

Object* runningPanel(World& w, Object* canvas) {
  const Sprites& sp = sprites();
  Object* p = stretched(w, canvas, "RunningPanel");
  plated(text(element(w, p, "LevelTxt", {kTop, {0.f, -190.f}, {600.f, 100.f}}), "Level1", 76.f,
              Color{1, 1, 1, 1}, 0.3f),
         0.2f);
  // The bar group hangs at the point over the runner; the panel lifts it clear of the head.
  Object* bar = element(w, p, "ProgressImage", {kCentre, {0.f, 0.f}, {340.f, 44.f}, {0.5f, 0.f}});
  image(bar, sp.barBack);
  Object* fill = stretched(w, bar, "Progress");
  fill->get<eng::UIRect>()->setSizeDelta({-10.f, -10.f});
  auto* f = image(fill, sp.ancientBar);
  f->fill = eng::ImageFill::Horizontal;
  f->setFillAmount(0.f);
  plated(text(element(w, bar, "Text", {kCentre, {0.f, 190.f}, {500.f, 80.f}}), "", 72.f,
              Color{0, 1, 0, 1}, 0.3f),
         0.15f);
  plated(text(element(w, bar, "Year", {kCentre, {0.f, 80.f}, {500.f, 70.f}}), "AGE:2021", 56.f,
              Color{1, 1, 1, 1}, 0.3f),
         0.2f);
  Object* tip = element(w, p, "ChooseTip", {kTop, {0.f, -330.f}, {420.f, 150.f}});
  Object* tipImage = element(w, tip, "Image", {kCentre, {0.f, 0.f}, {420.f, 150.f}});
  image(tipImage, sp.chooseFuture[0])->hidesWorldLabels = true;
  // The battle hint sits low, under the runner's feet: the runner's bar floats over its head.
  Object* tap = element(w, p, "Tap", {kBottom, {0.f, 330.f}, {160.f, 160.f}});
  image(tap, sp.tapRing);
  plated(text(element(w, tap, "Label", {kCentre, {0.f, -140.f}, {800.f, 90.f}}), "TAP TO ATTACK!",
              72.f, Color{1.f, 0.9f, 0.3f, 1}, 0.35f),
         0.2f);
  Object* hint = element(w, tap, "Hint", {kCentre, {0.f, -235.f}, {800.f, 60.f}});
  plated(text(hint, "or press Space", 48.f, Color{1, 1, 1, 1}, 0.25f), 0.2f);
  hint->add<KeyboardHint>();
  hpBar(w, p, "EmenyHP", sp.hpBoss);
  hpBar(w, p, "PlayerHP", sp.hpPlayer);
  auto* rp = p->add<Velquin::UI::RunningPanel>();
  rp->FutureSprite = sp.futureBar;
  rp->AncientSprite = sp.ancientBar;
  rp->ChooseFuture.assign(sp.chooseFuture.begin(), sp.chooseFuture.end());
  rp->ChooseAncient.assign(sp.chooseAncient.begin(), sp.chooseAncient.end());
  rp->FYearColor = Color{0.1f, 0.35f, 0.85f, 1};
  rp->AYearColor = Color{0.7f, 0.3f, 0.05f, 1};
  return p;
}

Object* resultPanel(World& w, Object* canvas, bool won) {
  const Sprites& sp = sprites();
  Object* p = stretched(w, canvas, won ? "CompletedPanel" : "FailedPanel");
  // The dim covers the whole screen: no world label shows while a result panel is up.
  image(stretched(w, p, "Dim"), nullptr, Color{0.02f, 0.03f, 0.08f, 0.62f}, true)
      ->hidesWorldLabels = true;
  Object* card = element(w, p, "Card", {kCentre, {0.f, 120.f}, {900.f, 560.f}});
  image(card, sp.cardBack);
  text(element(w, card, "Title", {kCentre, {0.f, 150.f}, {880.f, 150.f}}),
       won ? "LEVEL COMPLETE!" : "RUN FAILED", 104.f,
       won ? Color{1.f, 0.88f, 0.3f, 1} : Color{1.f, 0.45f, 0.35f, 1}, 0.35f);
  text(element(w, card, "Note", {kCentre, {0.f, -20.f}, {880.f, 80.f}}),
       // The failed panel names the cause when it is shown.
       won ? "The boss is down. Take your coins!" : "", 50.f, Color{1, 1, 1, 1}, 0.25f);
  if (won) {
    button(w, p, "ClaimBtn", {kCentre, {0.f, -450.f}, {520.f, 160.f}}, sp.claimButton, "CLAIM");
    p->add<Velquin::UI::CompletedPanel>();
  } else {
    button(w, p, "RetryBtn", {kCentre, {0.f, -420.f}, {520.f, 160.f}}, sp.retryButton, "RETRY");
    p->add<Velquin::UI::FailedPanel>();
  }
  return p;
}

Object* globalPanel(World& w, Object* canvas, Object* coinTemplate) {
  const Sprites& sp = sprites();
  Object* p = stretched(w, canvas, "GlobalPanel");
  Object* bg = element(w, p, "CoinBg", {{1.f, 1.f}, {-36.f, -44.f}, {320.f, 110.f}, {1.f, 1.f}});
  image(bg, sp.walletBack)->hidesWorldLabels = true;
  image(element(w, bg, "Image", {{0.f, 0.5f}, {62.f, 0.f}, {88.f, 88.f}}), sp.coin);
  auto* value =
      text(element(w, bg, "Value", {{1.f, 0.5f}, {-28.f, 0.f}, {200.f, 90.f}, {1.f, 0.5f}}), "0",
           70.f, Color{1, 1, 1, 1}, 0.3f);
  value->hAlign = eng::TextHAlign::Right;
  element(w, p, "CreateCoinPoint", {kCentre, {0.f, 0.f}, {10.f, 10.f}});
  plated(text(element(w, p, "Claim", {kCentre, {0.f, -250.f}, {700.f, 140.f}}), "x0", 120.f,
              Color{1.f, 0.85f, 0.2f, 1}, 0.35f, Color{0.35f, 0.2f, 0.02f, 1}),
         0.15f);
  auto* gp = p->add<Velquin::UI::GlobalPanel>();
  gp->Coin = coinTemplate;
  return p;
}

}  // namespace

Interface buildInterface(World& w) {
  Interface ui;
  ui.coinTemplate = w.createTemplate("CoinIcon");
  ui.coinTemplate->add<eng::UIRect>()->setSizeDelta({76.f, 76.f});
  image(ui.coinTemplate, sprites().coin);

  ui.canvas = w.create("Canvas");
  ui.canvas->setActive(false);
  ui.canvas->add<eng::UIRect>();
  auto* c = ui.canvas->add<eng::Canvas>();
  c->referenceResolution = {1080.f, 1920.f};
  c->match = 0.f;
  // Panels draw in child order: the wallet overlay last, above the others.
  ui.mainPanel = mainPanel(w, ui.canvas);
  ui.runningPanel = runningPanel(w, ui.canvas);
  ui.completedPanel = resultPanel(w, ui.canvas, true);
  ui.failedPanel = resultPanel(w, ui.canvas, false);
  ui.globalPanel = globalPanel(w, ui.canvas, ui.coinTemplate);
  for (Object* p :
       {ui.mainPanel, ui.runningPanel, ui.completedPanel, ui.failedPanel, ui.globalPanel})
    p->setActive(false);
  return ui;
}

}  // namespace content
