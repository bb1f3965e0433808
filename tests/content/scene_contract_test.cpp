// The built scene against what the game expects of it: the runner and its stage models, the
// camera, light and "Follow", the item and marker templates, the canvas with its panels, and a
// portrait layout that keeps every element on screen from 9:16 to 9:21.
#include <gtest/gtest.h>

#include "content/animations.h"
#include "content/scene.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/label3d.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/track_follower.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/player/animation_event.h"
#include "game/player/camera_ctrl.h"
#include "game/player/light_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/world/object_behaviour.h"
#include "game/world/scene_manager.h"

namespace {

struct Built {
  eng::LogCapture log;
  eng::World w;
  content::Scene scene;
  explicit Built(int width = 540, int height = 960) {
    eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
    eng::screen::setSize(width, height);
    std::string err;
    auto s = content::buildScene(w, err);
    if (!s) throw std::runtime_error(err);
    scene = *s;
    w.step(1.f / 60.f);
  }
};

TEST(SceneContract, TheRunnerRidesTheFollowerWithSevenAnimatedStagesAndFourWeapons) {
  Built b;
  EXPECT_EQ(b.log.count(eng::LogLevel::Error), 0) << b.log.lines().front().text;
  eng::Object* player = b.w.findWithTag("Player");
  ASSERT_EQ(player, b.scene.player);
  ASSERT_TRUE(player->parent());
  EXPECT_EQ(player->parent()->name(), "Follow");
  EXPECT_TRUE(player->parent()->get<eng::TrackFollower>());
  auto* col = player->get<eng::Collider>();
  ASSERT_TRUE(col);
  EXPECT_TRUE(col->isTrigger);
  EXPECT_TRUE(player->parent()->find("CameraCtrl")->get<Velquin::Controller::CameraCtrl>());
  EXPECT_TRUE(b.w.findWithTag("MainCamera")->get<eng::Camera>());
  EXPECT_TRUE(b.w.findByName("Directional Light")->get<Velquin::Behaviour::LightBehaviour>());

  eng::Object* models = player->find("Models");
  ASSERT_EQ(models, player->child(0));  // the end sequence moves the runner's first child
  ASSERT_EQ(models->childCount(), 7u);
  int active = 0;
  for (eng::Object* m : models->children()) {
    auto* a = m->get<eng::Animator>();
    ASSERT_TRUE(a) << m->name();
    EXPECT_TRUE(m->get<AnimationEvent>()) << m->name();
    for (const auto& p : content::runnerBoolNames()) EXPECT_TRUE(a->hasParameter(p)) << p;
    for (const auto& p : content::runnerTriggerNames()) EXPECT_TRUE(a->hasParameter(p)) << p;
    for (const char* part : {"Body", "Body/Head", "Body/ArmL", "Body/ArmR", "LegL", "LegR"})
      EXPECT_TRUE(m->find(part)) << m->name() << " " << part;
    active += m->activeSelf() ? 1 : 0;
  }
  EXPECT_EQ(active, 1);
  EXPECT_TRUE(models->child(3)->activeSelf());  // stage 0
  for (const char* weapon :
       {"Stage-2_Legionary/Body/ArmR/BronzeSword", "Stage-3_CaveDweller/Body/ArmR/Staff",
        "Stage2_Trooper/Body/ArmR/LaserGun", "Stage3_Ascendant/Body/ArmR/EnergyBlade"})
    EXPECT_TRUE(models->find(weapon)) << weapon;
}

// A part with exactly one child would be taken for an item by the row-clearing pass.
void expectNoSingleChild(const eng::Object& o) {
  for (eng::Object* c : o.children()) {
    EXPECT_NE(c->childCount(), 1u) << c->path();
    expectNoSingleChild(*c);
  }
}

TEST(SceneContract, ItemAndMarkerTemplatesCarryWhatTheRowsAndTheEndNeed) {
  Built b;
  auto* sm = Velquin::Manager::SceneManager::Instance();
  ASSERT_EQ(sm->LvItems.size(), 2u);
  const Velquin::Enum::ItemType kinds[2] = {Velquin::Enum::ItemType::Ancient,
                                            Velquin::Enum::ItemType::Future};
  for (int i = 0; i < 2; ++i) {
    eng::Object* t = sm->LvItems[size_t(i)].get();
    ASSERT_TRUE(t);
    auto* ob = t->get<Velquin::Behaviour::ObjectBehaviour>();
    ASSERT_TRUE(ob);
    EXPECT_EQ(ob->type, kinds[i]);
    EXPECT_EQ(ob->Items.size(), 3u);
    EXPECT_FALSE(ob->destoryFather);
    EXPECT_TRUE(t->get<eng::Collider>());
    ASSERT_TRUE(t->find("Year"));
    EXPECT_TRUE(t->find("Year")->get<eng::Label3D>());
    EXPECT_TRUE(t->find("Effect/RightItemEffect"));
    EXPECT_TRUE(t->find("Effect/WrongItemEffect"));
    expectNoSingleChild(*t);
    EXPECT_EQ(t->name().find('('), std::string::npos);
  }
  ASSERT_GE(sm->PointObj.size(), 4u);
  for (const auto& m : sm->PointObj) EXPECT_TRUE(m->getInChildren<eng::Label3D>(true)) << m->name();
  // The level instance: the end point holds its base marker and the ten markers 5..50.
  eng::Object* end = sm->EndPoint();
  ASSERT_TRUE(end);
  ASSERT_EQ(end->childCount(), 11u);
  EXPECT_EQ(end->child(10)->getInChildren<eng::Label3D>()->text, "50");
}

TEST(SceneContract, EveryPanelElementStaysOnScreenFromNineBySixteenToNineByTwentyOne) {
  for (auto [w, h] :
       {std::pair{540, 960}, std::pair{1080, 1920}, std::pair{1080, 2340}, std::pair{1080, 2520}}) {
    Built b(w, h);
    // Show every panel at once so each element is laid out.
    for (const char* p :
         {"MainPanel", "RunningPanel", "CompletedPanel", "FailedPanel", "GlobalPanel"})
      b.scene.canvas->find(p)->setActive(true);
    b.w.step(1.f / 60.f);
    std::vector<eng::UIRect*> rects;
    for (const char* p : {"MainPanel", "CompletedPanel", "FailedPanel", "GlobalPanel"})
      b.scene.canvas->find(p)->getAllInChildren(rects, false);
    for (const char* p : {"RunningPanel/LevelTxt", "RunningPanel/ChooseTip", "RunningPanel/Tap"})
      b.scene.canvas->find(p)->getAllInChildren(rects, false);
    ASSERT_GT(rects.size(), 20u);
    for (eng::UIRect* r : rects) {
      eng::Vec3 c[4];
      r->worldCorners(c);
      for (const auto& p : c) {
        EXPECT_GE(p.x, -1.f) << r->object().path() << " at " << w << "x" << h;
        EXPECT_LE(p.x, float(w) + 1.f) << r->object().path() << " at " << w << "x" << h;
        EXPECT_GE(p.y, -1.f) << r->object().path() << " at " << w << "x" << h;
        EXPECT_LE(p.y, float(h) + 1.f) << r->object().path() << " at " << w << "x" << h;
      }
    }
  }
}

// On a phone 360 CSS px wide every button is at least 48 px across both ways; the battle's
// keyboard hint stays hidden until a key has been pressed.
TEST(SceneContract, TouchTargetsAreFingerSizedAndKeyboardHintsWaitForAKey) {
  Built b(360, 640);
  for (const char* p : {"MainPanel", "CompletedPanel", "FailedPanel", "GlobalPanel"})
    b.scene.canvas->find(p)->setActive(true);
  b.w.step(1.f / 60.f);
  std::vector<eng::Button*> buttons;
  b.scene.canvas->getAllInChildren(buttons, false);
  int fingerButtons = 0;
  for (eng::Button* button : buttons) {
    eng::UIRect* r = button->object().get<eng::UIRect>();
    ASSERT_TRUE(r) << button->object().path();
    if (button->object().name() == "Mask") continue;  // the whole title screen
    eng::Vec3 c[4];
    r->worldCorners(c);
    EXPECT_GE(c[3].x - c[0].x, 48.f) << button->object().path();
    EXPECT_GE(c[1].y - c[0].y, 48.f) << button->object().path();
    ++fingerButtons;
  }
  EXPECT_GE(fingerButtons, 3);  // haptics, claim, retry

  eng::Object* tap = b.scene.canvas->find("RunningPanel/Tap");
  b.scene.canvas->find("RunningPanel")->setActive(true);
  tap->setActive(true);
  auto* hint = tap->find("Hint")->get<eng::Text>();
  b.w.step(1.f / 60.f);
  EXPECT_FALSE(hint->enabled);
  b.w.input().keyDown(eng::Key::Space);
  b.w.step(1.f / 60.f);
  b.w.input().keyUp(eng::Key::Space);
  b.w.step(1.f / 60.f);
  EXPECT_TRUE(hint->enabled);
}

// The saved "ReduceMotion" setting stills the camera shake and the wallet's bounce; absent, the
// motion stays.
TEST(SceneContract, TheSavedMotionSettingIsReadAtStart) {
  for (const int saved : {0, 1}) {
    eng::screen::setReducedMotion(false);
    eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
    if (saved) eng::Prefs::get().setInt("ReduceMotion", 1);
    eng::World w;
    std::string err;
    ASSERT_TRUE(content::buildScene(w, err)) << err;
    EXPECT_EQ(eng::screen::reducedMotion(), saved == 1);
  }
  eng::screen::setReducedMotion(false);
}

// Highest point of the meshes that show under `o`, in world units.
float TopOf(const eng::Object& o) {
  std::vector<eng::MeshRenderer*> meshes;
  o.getAllInChildren(meshes, false);
  float top = -1e9f;
  for (eng::MeshRenderer* m : meshes) {
    if (!m->mesh()) continue;
    const eng::Mat4 world = m->object().worldMatrix();
    for (const auto& v : m->mesh()->vertices)
      top = std::max(top, (world * eng::Vec4(v.position, 1.f)).y);
  }
  return top;
}

// Screen rectangle of an element (pixels from the bottom-left).
std::pair<eng::Vec2, eng::Vec2> ScreenRect(const eng::Object& o) {
  eng::Vec3 c[4];
  o.get<eng::UIRect>()->worldCorners(c);
  eng::Vec2 mn(c[0]), mx(c[0]);
  for (const auto& p : c) {
    mn = glm::min(mn, eng::Vec2(p));
    mx = glm::max(mx, eng::Vec2(p));
  }
  return {mn, mx};
}

// The bar and the year float over the runner's head while it rides, and in the battle both
// fighters' bars over their heads, with the battle's texts under none of them, at 9:16 and 9:21.
TEST(SceneContract, MarkersFloatOverTheHeadsAndBattleTextsStayClearOfTheBars) {
  for (auto [w, h] : {std::pair{360, 640}, std::pair{360, 840}}) {
    Built b(w, h);
    auto* gm = Velquin::Manager::GameManager::Instance();
    gm->GameStart();
    for (int i = 0; i < 60; ++i) b.w.step(1.f / 60.f);
    const eng::Camera* cam = eng::Camera::main();
    const auto headOnScreen = [&](const eng::Object& o) {
      const eng::Vec3 p = o.position();
      return cam->worldToScreenPoint({p.x, TopOf(o), p.z}).y;
    };
    eng::Object* panel = b.scene.canvas->find("RunningPanel");
    const auto [barMin, barMax] = ScreenRect(*panel->find("ProgressImage"));
    const auto [yearMin, yearMax] = ScreenRect(*panel->find("ProgressImage/Year"));
    EXPECT_GT(std::min(barMin.y, yearMin.y), headOnScreen(*b.scene.player)) << w << "x" << h;
    EXPECT_LT(barMax.y, float(h)) << "the bar stays on screen";

    gm->ReachEnd();  // no way chosen: straight into the battle
    for (int i = 0; i < 60 * 4; ++i) b.w.step(1.f / 60.f);
    eng::Object* boss = b.w.findWithTag("Emeny");
    ASSERT_TRUE(boss);
    const auto [pMin, pMax] = ScreenRect(*panel->find("PlayerHP"));
    const auto [eMin, eMax] = ScreenRect(*panel->find("EmenyHP"));
    EXPECT_GT(pMin.y, headOnScreen(*b.scene.player)) << w << "x" << h;
    EXPECT_GT(eMin.y, headOnScreen(*boss) - 0.02f * float(h)) << w << "x" << h;
    for (const char* text : {"Tap/Label", "Tap/Hint"}) {
      const auto [tMin, tMax] = ScreenRect(*panel->find(text));
      for (const auto& [bMin, bMax] : {std::pair{pMin, pMax}, std::pair{eMin, eMax}}) {
        const bool apart =
            tMax.x <= bMin.x || bMax.x <= tMin.x || tMax.y <= bMin.y || bMax.y <= tMin.y;
        EXPECT_TRUE(apart) << text << " under a bar at " << w << "x" << h;
      }
    }
  }
}

}  // namespace
