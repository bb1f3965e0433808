/*
 * Builds a playable level entirely in code and drives it in fixed steps. The constructor first
 * sets the process-wide state (random seed, preference store, shown year, screen size, default
 * way), then makes runner, camera, templates and managers, and last wakes the collected list and
 * runs one frame. After that the helpers feed input, move the runner along the track or read the
 * managers' singletons, with frames between to let the game react. The destructor gives back the
 * default way.
 */
#include "tests/game/play_scene.h"

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/render/label3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"
#include "game/foundation/config.h"
#include "game/haptics/pulsewright.h"
#include "game/player/battle_manager.h"
#include "game/player/emeny_behaviour.h"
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

namespace playtest {

using Velquin::Behaviour::ObjectBehaviour;
using Velquin::Enum::ItemType;
using Velquin::Enum::PlayState;
using Velquin::Enum::UIState;
namespace M = Velquin::Manager;

// Registers under `key`, so the key has to be set before the panel wakes; the scene constructor
// does so while the panel's object is still inactive.
void RecordingPanel::onWake() {
  AddUI(key, this);
  AddUIEvent([this](const Velquin::Callback& cb) {
    // The count rises before the callback runs, so code inside the callback already sees this
    // notification included.
    ++notifications;
    Velquin::Invoke(cb);
  });
}

namespace {

eng::ParticleEffect* addEffect(eng::World& world, const char* name, eng::Object* parent) {
  eng::Object* o = world.create(name, parent);
  auto* fx = o->add<eng::ParticleEffect>();
  fx->burstCount = 2;
  fx->maxParticles = 4;
  return fx;
}

// A door with an animator that knows "character_nearby".
void buildDoor(eng::World& world, const char* name, eng::Object* parent) {
  // Built on the first call and shared by the doors of later scenes too. The one transition goes
  // from closed to open with none back, so a door that has opened stays open.
  static auto ctl = eng::ControllerBuilder("door")
                        .boolean("character_nearby")
                        .state("closed", nullptr)
                        .state("open", nullptr)
                        .transition("closed", "open")
                        .whenBool("character_nearby", true)
                        .build();
  eng::Object* door = world.create(name, parent);
  door->add<eng::Animator>(ctl);
}

eng::Object* buildMarker(eng::World& world, const std::string& name) {
  eng::Object* m = world.createTemplate(name);
  world.create("Label", m)->add<eng::Label3D>();
  return m;
}

// The mesh is null: the object carries a water colour through its material but has no geometry.
eng::Object* waterObject(eng::World& world, const char* name, eng::Color c) {
  eng::Object* o = world.create(name);
  auto mat = eng::Material::create(name, eng::MaterialKind::Water);
  mat->setColor("_WaterColor", c);
  o->add<eng::MeshRenderer>(nullptr, mat);
  return o;
}

}  // namespace

eng::Object* BuildItemTemplate(eng::World& world, const std::string& name, ItemType type, int point,
                               bool withYear) {
  eng::Object* root = world.createTemplate(name);
  auto* item = root->add<ObjectBehaviour>();
  item->type = type;
  item->point = point;
  root->add<eng::Collider>()->setBox({0.5f, 1.f, 0.2f}, {0.f, 1.f, 0.f});
  if (withYear) world.create("Year", root)->add<eng::Label3D>();
  eng::Object* effect = world.create("Effect", root);
  addEffect(world, "RightItemEffect", effect);
  addEffect(world, "WrongItemEffect", effect);
  // Items keeps the order of creation, so Items[0] is "Look0" and Items[2] is "Look2".
  for (int i = 0; i < 3; ++i)
    item->Items.emplace_back(world.create("Look" + std::to_string(i), root));
  return root;
}

// The old way is saved in the initializer list, before the body overwrites it with the one from
// the options.
PlayScene::PlayScene(SceneOptions options) : savedWay_(Velquin::Data::Config::DefaultWay) {
  eng::random::seed(options.seed);
  // The new store must be open before the coin is written below; opened later, it would replace
  // the store that holds the coin.
  eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
  // A new launch: the year shown from the start, the haptics switch read afresh from the store.
  // The haptics backend stays the caller's (the benchmark silences it).
  Velquin::Data::Config::curYear = 2021;
  Velquin::Haptics::Pulsewright::ResetForNewLaunch();
  eng::screen::setSize(540, 960);
  Velquin::Data::Config::DefaultWay = options.defaultWay;
  // Zero is a real balance and is stored; a negative value leaves the key absent, which a first
  // launch would find.
  if (options.storedCoin >= 0) eng::Prefs::get().setInt("VLQCoin", options.storedCoin);
  std::vector<eng::Object*> scene;

  runner = BuildRunner(world, /*inactive=*/true);
  // Set while the runner is still asleep and after the screen size, since the steering ratio
  // depends on both.
  runner.object->get<Velquin::Controller::SlideController>()->widthLimit = options.widthLimit;
  scene.push_back(runner.follower);
  camera = BuildCamera(world);
  camera->setActive(false);
  scene.push_back(camera);
  // Unlike runner and camera, the light is neither switched off here nor put in the wake list.
  light = BuildLight(world);

  // ---- the level template --------------------------------------------------------------------
  levelTemplate = world.createTemplate("Level1");
  // A straight track of 100 units along z, so relative position f lies at z = 100 * f. The jumps
  // in touchGate and reachEnd count on this.
  levelTemplate->add<eng::TrackSpline>(std::vector<eng::Vec3>{{0, 0, 0}, {0, 0, 50}, {0, 0, 100}});
  eng::Object* item = world.create("Item", levelTemplate);
  eng::Object* more = world.create("More", item);
  eng::Object* less = world.create("Less", item);
  for (int i = 0; i < options.rowPoints; ++i) {
    // Spreads the points from z = 30 and stays below 75 for any count: three points stand at 30,
    // 45 and 60. With no points the rows exist but are empty.
    const float z = 30.f + 45.f * static_cast<float>(i) / static_cast<float>(options.rowPoints);
    world.create("M" + std::to_string(i), more)->setLocalPosition({-options.rowX, 0.f, z});
    world.create("L" + std::to_string(i), less)->setLocalPosition({options.rowX, 0.f, z});
  }
  eng::Object* doors = world.create("Doors", levelTemplate);
  eng::Object* gates = world.create("Gate1", doors);
  gates->setLocalPosition({0.f, 0.f, 10.f});
  for (auto [gateName, type, x] : {std::tuple{"AncientGate", ItemType::Ancient, -1.f},
                                   std::tuple{"FutureGate", ItemType::Future, 1.f}}) {
    eng::Object* g = world.create(gateName, gates);
    // touchGate steers to these same x values, -1 for the ancient gate and 1 for the future one;
    // change both together.
    g->setLocalPosition({x, 0.f, 0.f});
    auto* ob = g->add<ObjectBehaviour>();
    ob->type = type;
    ob->point = options.itemPoints;
    ob->destoryFather = true;
    g->add<eng::Collider>()->setBox({0.5f, 1.f, 0.2f}, {0.f, 1.f, 0.f});  // clear of lane 0
  }
  eng::Object* endDoor = world.create("EndDoor", levelTemplate);
  buildDoor(world, "EndFutureDoor", endDoor);
  buildDoor(world, "EndAncientDoor", endDoor);
  eng::Object* end = world.create("End", levelTemplate);
  world.create("EndPlayerPos", end)->setLocalPosition({0.f, 0.f, 100.f});
  world.create("EndCameraPos", end)->setLocalPosition({2.f, 4.f, 94.f});
  // Both bosses share one spot, 4 units past the end of the track where the player stops.
  BuildBoss(world, end, "T Rex").object->setLocalPosition({0.f, 0.f, 104.f});
  BuildBoss(world, end, "jqr").object->setLocalPosition({0.f, 0.f, 104.f});
  eng::Object* zhongdian = world.create("zhongdian", end);
  zhongdian->setLocalPosition({0.f, 0.f, 108.f});
  world.create("Base", zhongdian)->add<eng::Label3D>("1");

  ancientItem = BuildItemTemplate(world, "AncientItem", ItemType::Ancient, options.itemPoints);
  futureItem = BuildItemTemplate(world, "FutureItem", ItemType::Future, options.itemPoints);
  trapItem = BuildItemTemplate(world, "TrapItem", ItemType::Trap, 0);
  std::vector<eng::Ref<eng::Object>> markers;
  for (int i = 0; i < 4; ++i) markers.emplace_back(buildMarker(world, "Coin" + std::to_string(i)));

  // ---- managers, inactive until the start-up order wakes them -------------------------------
  auto manager = [&](const char* name) {
    eng::Object* o = world.create(name);
    // Switched off before the caller adds a component, so the component does not wake until its
    // fields (levels, items, panel key) are filled.
    o->setActive(false);
    scene.push_back(o);
    return o;
  };
  manager("LevelManager")->add<M::LevelManager>()->Levels.emplace_back(levelTemplate);
  manager("ObjectPool")->add<M::ObjectPool>();
  auto* env = manager("EnvironmentManager")->add<M::EnvironmentManager>();
  env->SetSkyboxes(eng::Material::create("FutureSky", eng::MaterialKind::Sky),
                   eng::Material::create("AncientSky", eng::MaterialKind::Sky),
                   eng::Material::create("UsedSky", eng::MaterialKind::Sky));
  env->SetWaters(waterObject(world, "FutureWater", {0, 0, 1, 1}),
                 waterObject(world, "AncientWater", {1, 0.5f, 0, 1}),
                 waterObject(world, "UsedWater", {0.5f, 0.5f, 0.5f, 1}));
  eng::Object* pm = manager("PlayerManager");
  pm->add<M::PlayerManager>();
  GiveModels(pm, runner);
  manager("BattleManager")->add<M::BattleManager>();
  auto* sm = manager("SceneManager")->add<M::SceneManager>();
  // The trap template is not in this list; spawnItem makes traps from it.
  sm->LvItems = {eng::Ref<eng::Object>(ancientItem), eng::Ref<eng::Object>(futureItem)};
  sm->PointObj = markers;
  manager("PlayStateManager")->add<M::PlayStateManager>();
  manager("UIManager")->add<M::UIManager>();
  // Ties each panel's object name to its key and to the member that tests read, so a new panel
  // needs one more row here.
  for (auto [name, key, out] : {std::tuple{"MainPanel", UIState::Main, &mainPanel},
                                std::tuple{"RunningPanel", UIState::Running, &running},
                                std::tuple{"GlobalPanel", UIState::Global, &global}}) {
    eng::Object* o = manager(name);
    auto* p = o->add<RecordingPanel>();
    p->key = key;
    *out = p;
  }
  manager("GameManager")->add<M::GameManager>();
  M::WakeScene(scene);
  // One frame lets first-frame work finish before a test touches the scene.
  frame();
}

// Gives back the default way alone. Year, screen size and store stay as they are until the next
// scene sets them.
PlayScene::~PlayScene() { Velquin::Data::Config::DefaultWay = savedWay_; }

void PlayScene::frame(int n) {
  for (int i = 0; i < n; ++i) world.step(kDt);
}

void PlayScene::tap() {
  // 270 is the middle of the 540 px screen. No frame runs here, so the caller must step before the
  // game sees the tap.
  world.input().pointerDown(270.f, 300.f);
  world.input().pointerUp(270.f, 300.f);
}

void PlayScene::space() {
  world.input().keyDown(eng::Key::Space);
  world.input().keyUp(eng::Key::Space);
}

PlayState PlayScene::state() const { return M::PlayStateManager::Instance()->curState(); }

eng::Object* PlayScene::spawnItem(ItemType type, int point, const eng::Vec3& at) {
  // A type other than Ancient or Future falls through to the trap template.
  eng::Object* tpl = type == ItemType::Ancient  ? ancientItem
                     : type == ItemType::Future ? futureItem
                                                : trapItem;
  eng::Object* o = world.instantiate(*tpl);
  // Set on the new instance, so the template keeps the points from the options for later items.
  o->get<ObjectBehaviour>()->point = point;
  o->setPosition(at);
  return o;
}

void PlayScene::jumpTo(float f) { runner.track->setRelativePosition(f); }

void PlayScene::start() {
  M::GameManager::Instance()->GameStart();
  frame();
}

void PlayScene::setProgress(int progress) { M::GameManager::Instance()->Progress = progress; }

void PlayScene::touchGate(Velquin::Enum::ChooseWay way) {
  const float x = way == Velquin::Enum::ChooseWay::Future ? 1.f : -1.f;
  const bool playing = runner.track->playing();
  // The follower is held still for the one frame of contact; otherwise it could carry the runner
  // off the gate position. Whether it was playing is remembered, so a waiting runner is not set
  // off by the touch.
  runner.track->stop();
  jumpTo(0.1f);  // the gate group stands 10 units along the 100-unit track
  runner.object->setLocalPosition({x, 0.f, 0.f});
  frame();
  // Back to the middle of the lane, which the gate colliders do not reach, so the touch ends after
  // one frame.
  runner.object->setLocalPosition({0.f, 0.f, 0.f});
  if (playing) runner.track->play();
}

void PlayScene::reachEnd() {
  runner.track->stop();
  // Puts the runner at z = 97.5, beyond the last item point (below 75). The follower stays stopped
  // afterwards.
  jumpTo(0.975f);
  frame();
}

// Counts attacks by their effect rather than by taps, since a tap may be ignored: a frame in which
// emenyPercent differs from the last value seen adds one, such as a fall from 0.5 to 0.25. Outside
// a battle it returns 0 at once, and a fight that outlasts maxFrames returns the count so far.
int PlayScene::fight(int maxFrames) {
  auto* battle = M::BattleManager::Instance();
  int attacks = 0;
  float last = battle->emenyPercent;
  for (int i = 0; i < maxFrames && state() == PlayState::Battle; ++i) {
    // Tapping waits while an animation runs, so taps are not spent when the runner may not attack.
    if (!battle->IsAnimation) tap();
    frame();
    if (battle->emenyPercent != last) {
      ++attacks;
      last = battle->emenyPercent;
    }
  }
  return attacks;
}

bool PlayScene::waitFor(PlayState s, int maxFrames) {
  return frameUntil([&] { return state() == s; }, maxFrames);
}

// Takes the first model whose own active flag is set, whatever its parents' state, and gives null
// if no model is active.
eng::Animator* PlayScene::modelAnimator() const {
  for (auto* m : runner.models)
    if (m->activeSelf()) return m->get<eng::Animator>();
  return nullptr;
}

}  // namespace playtest
