/*
 * Builds a full game scene in code and wakes it as a separate step. The constructor makes runner,
 * camera, canvas, templates and managers, keeping the live objects inactive and collecting them in
 * wakeList; wake() then hands that list to WakeScene and steps once. Between the two,
 * options.beforeWake can still change what was built. The fixture at the end owns one world and
 * one scene, always drops the scene before the world it was built in, and resets process-wide
 * state so that each scene starts like a new launch.
 */
#include "tests/game/test_scene.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/random.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/platform/analytics.h"
#include "engine/platform/haptics.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/label3d.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "game/foundation/config.h"
#include "game/haptics/pulsewright.h"
#include "game/player/battle_manager.h"
#include "game/player/emeny_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_manager.h"
#include "game/player/slide_controller.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/run/play_state_manager.h"
#include "game/run/start_up.h"
#include "game/ui/ui_manager.h"
#include "game/world/environment_manager.h"
#include "game/world/object_behaviour.h"
#include "game/world/object_pool.h"
#include "game/world/scene_manager.h"

namespace gametest {

using Velquin::Enum::ItemType;
using Velquin::Enum::UIState;
namespace M = Velquin::Manager;

// ---- RecordingPanel ----------------------------------------------------------------------------

void RecordingPanel::onWake() {
  // Main and Global start shown, the other panels hidden. The key must already be set here, since
  // it decides both visibility and the entry in the UI manager.
  Show(key == UIState::Main || key == UIState::Global);
  AddUI(key, this);
}

// Subscribes in the first frame, not on waking, so a scene that has been woken but not stepped
// counts no notifications yet.
void RecordingPanel::onFirstFrame() {
  AddUIEvent([this](const Velquin::Callback& cb) {
    ++notifications;
    if (handOver && key == UIState::Main) Switch(UIState::Running, 0.f);
    if (handOver && key == UIState::Running) {
      // The running panel leaves only on Fail or Win; a notification in another state is counted
      // and keeps it in place.
      const auto state = M::PlayStateManager::Instance()->curState();
      if (state == Velquin::Enum::PlayState::Fail) Switch(UIState::Failed, 0.f);
      if (state == Velquin::Enum::PlayState::Win) Switch(UIState::Completed, 0.f);
    }
    // Runs after the hand-over, so the callback finds the panel switch already requested. It runs
    // without handOver too.
    Velquin::Invoke(cb);
  });
}

// ---- building ----------------------------------------------------------------------------------

namespace {

// Switched off straight after creation, so components added later stay asleep until the object is
// woken from the wake list.
eng::Object* Inactive(eng::World& w, const char* name, eng::Object* parent = nullptr) {
  eng::Object* o = w.create(name, parent);
  o->setActive(false);
  return o;
}

eng::Object* Child(eng::World& w, eng::Object* parent, const char* name, eng::Vec3 local = {}) {
  eng::Object* o = w.create(name, parent);
  o->setLocalPosition(local);
  return o;
}

std::shared_ptr<const eng::AnimatorController> DoorController() {
  // One controller serves all end doors of all levels. It has no transition back to "closed", so
  // an opened door stays open.
  static auto ctl = eng::ControllerBuilder("door")
                        .boolean("character_nearby")
                        .state("closed", nullptr)
                        .state("open", nullptr)
                        .transition("closed", "open")
                        .whenBool("character_nearby", true)
                        .build();
  return ctl;
}

// Shared by the runner's stage models and the bosses. There is one state and no transition, so
// setting a parameter or trigger leaves the animator in "idle"; the parameters exist for game code
// to set and tests to read.
std::shared_ptr<const eng::AnimatorController> FighterController() {
  static auto ctl = eng::ControllerBuilder("fighter")
                        .boolean("walk")
                        .boolean("fail")
                        .boolean("win")
                        .boolean("battleidle")
                        .trigger("rotate")
                        .trigger("attack")
                        .trigger("gethurt")
                        .state("idle", nullptr)
                        .build();
  return ctl;
}

std::shared_ptr<eng::Material> SkyMaterial(const char* name, eng::Color sky) {
  auto m = eng::Material::create(name, eng::MaterialKind::Sky);
  // Sky and equator start with the same colour, so a later difference between them comes from code
  // that changed one of them.
  m->setColor("_SkyColor", sky);
  m->setColor("_EquatorColor", sky);
  m->setFloat("_EquatorHeight", 0.25f);
  return m;
}

eng::Object* Water(eng::World& w, const char* name, eng::Color c) {
  auto m = eng::Material::create(name, eng::MaterialKind::Water);
  // The three colour properties start equal for the same reason as in the sky materials.
  m->setColor("_WaterColor", c);
  m->setColor("_RimColor", c);
  m->setColor("_DepthColor", c);
  m->setFloat("_RimMin", 0.4f);
  eng::Object* o = w.create(name);
  o->add<eng::MeshRenderer>(nullptr, m);
  return o;
}

// A UI element with a rectangle (and, through `fn`, its own components).
template <class Fn>
eng::Object* Element(eng::World& w, eng::Object* parent, const char* name, Fn&& fn) {
  eng::Object* o = w.create(name, parent);
  o->add<eng::UIRect>();
  // Runs after the rectangle is added, so components that `fn` adds can find it on the object.
  fn(o);
  return o;
}
eng::Object* Element(eng::World& w, eng::Object* parent, const char* name) {
  // An element without components of its own still goes through the version above, so it gets its
  // rectangle the same way.
  return Element(w, parent, name, [](eng::Object*) {});
}
void AddText(eng::Object* o) { o->add<eng::Text>(); }
void AddImage(eng::Object* o) { o->add<eng::Image>(); }
void AddButton(eng::Object* o) {
  // The image goes on before the button, so the button has a graphic on its own object from the
  // start.
  o->add<eng::Image>();
  o->add<eng::Button>();
}

}  // namespace

// The scene keeps working on the caller's world, so it has to be destroyed before that world.
TestScene::TestScene(eng::World& w, TestSceneOptions opts) : world(w), options(std::move(opts)) {
  eng::screen::setSize(540, 960);
  makeRunner();
  // Camera and canvas wake before the managers (unranked objects first).
  camera = Inactive(world, "Main Camera");
  camera->setTag("MainCamera");
  camera->add<eng::Camera>();
  camera->setLocalPosition({0.f, 4.f, -6.f});
  wakeList.push_back(camera);
  makeCanvas();

  ancientItem = makeItemTemplate("AncientItem", ItemType::Ancient);
  futureItem = makeItemTemplate("FutureItem", ItemType::Future);
  for (int i = 0; i < 4; ++i) {
    eng::Object* m = world.createTemplate("Marker" + std::to_string(i));
    eng::Object* label = Child(world, m, "Label", {0.f, 0.5f, 0.f});
    label->add<eng::Label3D>("?");
    markers[static_cast<size_t>(i)] = m;
  }
  // Numbering starts at 1, so "Level1" is levelTemplates[0]. With zero levels the list stays
  // empty.
  for (int i = 1; i <= options.levels; ++i) levelTemplates.push_back(makeLevelTemplate(i));

  // Must come after the parts above, because it hands models, weapons, item templates, markers and
  // level templates to the managers.
  makeManagers();
  // The last chance to change fields before waking: everything is built and the managers are
  // filled, but nothing in wakeList is awake yet.
  if (options.beforeWake) options.beforeWake(*this);
}

// The tree is Follow, Runner, Model, then stages and weapons. The follower moves Follow along the
// track, so the runner's local position is its offset from the track. Follow alone is inactive and
// in the wake list; waking it wakes everything below.
void TestScene::makeRunner() {
  follow = Inactive(world, "Follow");
  follow->add<eng::TrackFollower>();
  runner = Child(world, follow, "Runner");
  runner->setTag("Player");
  // The offset is not zero, so code that overwrites the model's local position can be told from
  // code that keeps it.
  runnerModelRoot = Child(world, runner, "Model", {0.3f, 0.2f, 0.f});
  for (int i = 0; i < 7; ++i) {
    // The index runs from 0 but the names from -3: models[0] is "Stage-3", models[3] is "Stage0"
    // and models[6] is "Stage3".
    eng::Object* m = Child(world, runnerModelRoot, ("Stage" + std::to_string(i - 3)).c_str());
    m->add<eng::Animator>(FighterController());
    models[static_cast<size_t>(i)] = m;
  }
  for (int i = 0; i < 4; ++i) {
    weapons[static_cast<size_t>(i)] =
        Child(world, runnerModelRoot, ("Weapon" + std::to_string(i)).c_str());
  }
  eng::Object* itemFx = Child(world, runner, "ItemFX");
  auto* itemEffect = itemFx->add<eng::ParticleEffect>();
  // The ring is not handed to the player behaviour, which gets the parent effect; the ring is
  // reached through the hierarchy. "CenterGlow" below works the same way.
  Child(world, itemFx, "Ring")->add<eng::ParticleEffect>();
  eng::Object* levelFx = Child(world, runner, "LevelFX");
  auto* levelEffect = levelFx->add<eng::ParticleEffect>();
  Child(world, levelFx, "CenterGlow")->add<eng::ParticleEffect>();
  auto* hitEffect = Child(world, runner, "HitFX")->add<eng::ParticleEffect>();

  // Bound by reference so that the trigger flag lands on the runner's own collider and not on a
  // copy.
  auto& trigger = runner->add<eng::Collider>()->setBox({0.4f, 1.f, 0.4f});
  trigger.isTrigger = true;
  runner->add<Velquin::Controller::SlideController>();
  auto* pb = runner->add<Velquin::Behaviour::PlayerBehaviour>();
  pb->PlusColor = eng::Color(0.2f, 0.6f, 1.f);
  pb->SubColor = eng::Color(1.f, 0.5f, 0.1f);
  pb->setItemFX(itemEffect);
  pb->setLevelFX(levelEffect);
  pb->setHitFX(hitEffect);
  wakeList.push_back(follow);
}

void TestScene::makeCanvas() {
  canvas = Inactive(world, "Canvas");
  canvas->add<eng::UIRect>();
  canvas->add<eng::Canvas>();
  wakeList.push_back(canvas);

  // The order must match the values of UIState: the loop below turns the index into the key, and
  // recording() turns the key back into the index.
  static constexpr std::array<const char*, 5> kNames = {"MainPanel", "RunningPanel", "GlobalPanel",
                                                        "CompletedPanel", "FailedPanel"};
  for (size_t i = 0; i < kNames.size(); ++i) {
    eng::Object* p = Element(world, canvas, kNames[i]);
    p->get<eng::UIRect>()->stretchToParent();
    // Each panel is inactive in its own right, so waking the canvas does not wake the panels; they
    // have their own entries in the wake list.
    p->setActive(false);
    panels[i] = p;
  }
  // Main: start button, level label, breathing hint.
  Element(world, panels[0], "Mask", AddButton);
  Element(world, panels[0], "LevelTxt", AddText);
  Element(world, panels[0], "Tip", AddText);
  // Running: level label, floating progress group, choice tip, tap hint, fight bars.
  eng::Object* running = panels[1];
  Element(world, running, "LevelTxt", AddText);
  eng::Object* progress = Element(world, running, "ProgressImage", AddImage);
  Element(world, progress, "Progress", AddImage);
  Element(world, progress, "Text", AddText);
  Element(world, progress, "Year", AddText);
  eng::Object* tip = Element(world, running, "ChooseTip");
  Element(world, tip, "Image", AddImage);
  Element(world, running, "Tap", AddImage);
  // The inner call runs first and returns the bar, which then becomes the parent of the "Image"
  // element. The player's bar and the note on the failed panel nest in the same way.
  Element(world, Element(world, running, "EmenyHP", AddImage), "Image", AddImage);
  Element(world, Element(world, running, "PlayerHP", AddImage), "Image", AddImage);
  // Global: wallet icon and balance, coin spawn point, claim amount.
  eng::Object* coinBg = Element(world, panels[2], "CoinBg", AddImage);
  Element(world, coinBg, "Image", AddImage);
  Element(world, coinBg, "Value", AddText);
  Element(world, panels[2], "CreateCoinPoint");
  Element(world, panels[2], "Claim", AddText);
  // Completed and Failed: their buttons.
  Element(world, panels[3], "ClaimBtn", AddButton);
  Element(world, panels[4], "RetryBtn", AddButton);
  Element(world, Element(world, panels[4], "Card"), "Note", AddText);

  for (size_t i = 0; i < panels.size(); ++i) {
    const auto key = static_cast<UIState>(i);
    if (options.attachPanel) {
      options.attachPanel(panels[i], key);
    } else {
      panels[i]->add<RecordingPanel>(key);
    }
    // Listed after its component is attached, so the panel is complete when it wakes.
    wakeList.push_back(panels[i]);
  }
}

eng::Object* TestScene::makeItemTemplate(const char* name, ItemType type) {
  eng::Object* t = world.createTemplate(name);
  auto* item = t->add<Velquin::Behaviour::ObjectBehaviour>();
  item->type = type;
  // A start value from the options, copied into the instances made from this template.
  item->point = options.itemPoint;
  t->add<eng::Collider>()->setBox({0.5f, 1.f, 0.2f}).isTrigger = true;
  // "Effect" has two parts, and each part exactly one child: the shape that a clearing pass
  // visiting the items' own parts would mistake for an item point.
  eng::Object* effect = Child(world, t, "Effect");
  eng::Object* right = Child(world, effect, "RightItemEffect");
  right->add<eng::ParticleEffect>();
  Child(world, right, "Spark");
  eng::Object* wrong = Child(world, effect, "WrongItemEffect");
  wrong->add<eng::ParticleEffect>();
  Child(world, wrong, "Spark");
  Child(world, t, "Year", {0.f, 2.f, 0.f})->add<eng::Label3D>();
  for (int i = 0; i < 3; ++i) {
    item->Items.emplace_back(Child(world, t, ("Look" + std::to_string(i)).c_str()));
  }
  return t;
}

eng::Object* TestScene::makeGate(eng::Object* group, const char* name, ItemType type) {
  // The type alone decides the side: Ancient stands at x = -1 and another type at 1, measured from
  // the group.
  eng::Object* g = Child(world, group, name, {type == ItemType::Ancient ? -1.f : 1.f, 0.f, 0.f});
  auto* item = g->add<Velquin::Behaviour::ObjectBehaviour>();
  item->type = type;
  item->point = options.itemPoint;
  item->destoryFather = true;
  g->add<eng::Collider>()->setBox({1.f, 1.f, 0.2f}).isTrigger = true;
  return g;
}

eng::Object* TestScene::makeBoss(eng::Object* end, const char* name, float x) {
  // Relative to the end group at z = 52, so the boss stands at z = 60, level with the end of the
  // track. The two bosses differ in x alone.
  eng::Object* b = Child(world, end, name, {x, 0.f, 8.f});
  b->setTag("Emeny");
  b->add<eng::Animator>(FighterController());
  Child(world, b, "HitFX")->add<eng::ParticleEffect>();
  // Added last, when tag, animator and hit effect are already in place.
  b->add<Velquin::Behaviour::EmenyBehaviour>();
  return b;
}

eng::Object* TestScene::makeLevelTemplate(int number) {
  eng::Object* t = world.createTemplate("Level" + std::to_string(number));
  // A straight track of 60 units along z, so the z values of the parts below can be read as
  // distances along it.
  t->add<eng::TrackSpline>(
      std::vector<eng::Vec3>{{0.f, 0.f, 0.f}, {0.f, 0.f, 30.f}, {0.f, 0.f, 60.f}});

  eng::Object* rows = Child(world, t, "Item");
  for (auto [name, x] : {std::pair{"More", -1.f}, std::pair{"Less", 1.f}}) {
    eng::Object* row = Child(world, rows, name, {x, 0.f, 0.f});
    float z = 10.f;
    // z keeps its value after the loop, so the group follows one step behind the last plain point:
    // three plain points stand at 10, 16 and 22 and the group at 28. Without plain points the
    // group takes z = 10.
    for (int i = 0; i < options.plainPoints; ++i, z += 6.f) {
      Child(world, row, ("P" + std::to_string(i + 1)).c_str(), {0.f, 0.f, z});
    }
    if (options.groups) {
      // The group has children and the plain points have none, so code that walks a row meets both
      // shapes: a point itself, and a parent holding two points.
      eng::Object* group = Child(world, row, "G1", {0.f, 0.f, z});
      Child(world, group, "A", {-0.5f, 0.f, 0.f});
      Child(world, group, "B", {0.5f, 0.f, 0.f});
    }
  }
  // At z = 5 the gates come before the first item point at 10, so the choice is made before items
  // are met.
  eng::Object* doors = Child(world, t, "Doors", {0.f, 0.f, 5.f});
  for (const char* groupName : {"Choice1", "Choice2"}) {
    eng::Object* group = Child(world, doors, groupName);
    makeGate(group, "GateAncient", ItemType::Ancient);
    makeGate(group, "GateFuture", ItemType::Future);
  }
  eng::Object* endDoors = Child(world, t, "EndDoor", {0.f, 0.f, 50.f});
  // The future door is on the positive side and the ancient one on the negative, as with the
  // gates.
  Child(world, endDoors, "EndFutureDoor", {2.f, 0.f, 0.f})->add<eng::Animator>(DoorController());
  Child(world, endDoors, "EndAncientDoor", {-2.f, 0.f, 0.f})->add<eng::Animator>(DoorController());

  // The children count from here: the player stops at z = 56, the bosses stand at 60 and the end
  // point at 62.
  eng::Object* end = Child(world, t, "End", {0.f, 0.f, 52.f});
  eng::Object* playerPos = Child(world, end, "EndPlayerPos", {0.f, 0.f, 4.f});
  (void)playerPos;
  eng::Object* cameraPos = Child(world, end, "EndCameraPos", {3.f, 3.f, 0.f});
  cameraPos->setLocalEulerAngles({20.f, -30.f, 0.f});
  makeBoss(end, "T Rex", -0.5f);
  makeBoss(end, "jqr", 0.5f);
  eng::Object* endPoint = Child(world, end, "zhongdian", {0.f, 0.f, 10.f});
  Child(world, endPoint, "Base")->add<eng::Label3D>("1");
  return t;
}

void TestScene::makeManagers() {
  auto holder = [&](const char* name) {
    eng::Object* o = Inactive(world, name);
    // Listing happens together with creation, so no manager can be made here and then left asleep.
    wakeList.push_back(o);
    return o;
  };
  // Made in an order unlike the start-up order on purpose: WakeScene sorts them.
  game = holder("GameManager")->add<M::GameManager>();
  ui = holder("UIManager")->add<M::UIManager>();
  states = holder("PlayStateManager")->add<M::PlayStateManager>();
  scene = holder("SceneManager")->add<M::SceneManager>();
  scene->LvItems = {eng::Ref<eng::Object>(ancientItem), eng::Ref<eng::Object>(futureItem)};
  for (eng::Object* m : markers) scene->PointObj.emplace_back(m);
  battle = holder("BattleManager")->add<M::BattleManager>();
  players = holder("PlayerManager")->add<M::PlayerManager>();
  // Passed in array order, so a manager index means the same as in `models`: index 3 is "Stage0".
  players->setPlayers({models.begin(), models.end()});
  players->setWeapons({weapons.begin(), weapons.end()});
  eng::Object* env = holder("EnvironmentManager");
  environment = env->add<M::EnvironmentManager>();
  // The third sky is grey, unlike the future and ancient ones, so a test can see when either has
  // been applied. The third water is chosen in the same way.
  environment->SetSkyboxes(SkyMaterial("FutureSky", {0.1f, 0.4f, 0.9f}),
                           SkyMaterial("AncientSky", {0.9f, 0.5f, 0.2f}),
                           SkyMaterial("Sky", {0.5f, 0.5f, 0.5f}));
  environment->SetWaters(Water(world, "FutureWater", {0.f, 0.5f, 0.8f}),
                         Water(world, "AncientWater", {0.4f, 0.5f, 0.2f}),
                         Water(world, "Water", {0.5f, 0.5f, 0.5f}));
  pool = holder("ObjectPool")->add<M::ObjectPool>();
  level = holder("LevelManager")->add<M::LevelManager>();
  for (eng::Object* t : levelTemplates) level->Levels.emplace_back(t);
}

// Call once, after construction. The step lets first-frame code run, including the subscription of
// the recording panels, so notifications count from here on.
void TestScene::wake() {
  M::WakeScene(wakeList);
  step();
}

void TestScene::step(int frames) {
  for (int i = 0; i < frames; ++i) world.step(kDt);
}

void TestScene::stepSeconds(float seconds) {
  // Rounds up to whole frames, so that at least the asked time passes. The small subtraction
  // absorbs float error: with a kDt of 1/60, half a second may come out a hair above 30 and would
  // round to 31 without it, while 0.51 s (30.6 frames) still gives 31. Zero seconds runs no frame.
  step(static_cast<int>(std::ceil(seconds / kDt - 1e-3f)));
}

Velquin::Behaviour::PlayerBehaviour* TestScene::player() const {
  return runner->get<Velquin::Behaviour::PlayerBehaviour>();
}

eng::TrackFollower* TestScene::follower() const { return follow->get<eng::TrackFollower>(); }

RecordingPanel* TestScene::recording(UIState key) const {
  // Uses the key as index, which holds because makeCanvas fills `panels` in the order of UIState.
  return panels[static_cast<size_t>(key)]->get<RecordingPanel>();
}

eng::Object* TestScene::part(const char* path) const {
  // The local name hides the member `level`, which is the level manager; here it is the level
  // object standing in the scene. Without one the result is null, so tests can ask before a level
  // is made.
  eng::Object* level = scene->scene();
  return level ? level->find(path) : nullptr;
}

#ifndef GAMETEST_SCENE_ONLY
// ---- fixture -----------------------------------------------------------------------------------

SceneTest::SceneTest() : savedWay_(Velquin::Data::Config::DefaultWay) {
  // Set before the first launch, so a scene starts from the same way whatever an earlier test left
  // behind.
  Velquin::Data::Config::DefaultWay = Velquin::Enum::ChooseWay::Ancient;
  freshLaunch();
}

void SceneTest::freshLaunch() {
  // The scene goes first because it points into the world. The old world is then destroyed before
  // the new one is made; assigning alone would build the new world while the old one still
  // existed.
  s.reset();
  world_.reset();
  world_ = std::make_unique<eng::World>();
  // The same seed at each launch gives repeated scenes in one test the same random sequence.
  eng::random::seed(20261223);
  eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
  // A new launch: haptics switch read afresh, pulses recorded from zero, analytics not started.
  Velquin::Haptics::Pulsewright::ResetForNewLaunch();
  eng::haptics::setBackend(nullptr);
  eng::analytics::reset();
}

SceneTest::~SceneTest() {
  // The same order as in freshLaunch; the saved way returns last, once no scene is left that could
  // read it.
  s.reset();
  world_.reset();
  Velquin::Data::Config::DefaultWay = savedWay_;
}

TestScene& SceneTest::makeScene(TestSceneOptions options) {
  // The first scene uses the world made by the constructor, so preferences a test writes
  // beforehand are kept. A further call starts a new launch: stored preferences are gone, and
  // pointers or references into the earlier scene are no longer valid.
  if (s) freshLaunch();
  s = std::make_unique<TestScene>(*world_, std::move(options));
  s->wake();
  return *s;
}

#endif  // GAMETEST_SCENE_ONLY

}  // namespace gametest
