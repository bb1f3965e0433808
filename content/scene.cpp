/*
 * Assembles the game world from its data files and wakes it in one go. buildScene reads the game
 * description, builds the level and item templates, then adds the runner, camera and managers
 * under inactive objects, so that their fields are set before they run. An ordered list handed to
 * WakeScene then starts them. Work put off by the options goes into SceneBacklog, a service of the
 * same world, from which buildDeferred takes one piece per call. A broken level is recorded and
 * passed over; an unreadable game description or an empty level list ends the build before
 * anything is woken.
 */
#include "content/scene.h"

#include <algorithm>
#include <cstdlib>

#include "content/characters.h"
#include "content/interface.h"
#include "content/level_builder.h"
#include "content/parts.h"
#include "content/sounds.h"
#include "content/track_items.h"
#include "engine/core/log.h"
#include "engine/fx/hit_feedback.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/platform/prefs.h"
#include "engine/platform/resources.h"
#include "engine/platform/screen.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/spline/track_follower.h"
#include "game/devtools/screen_shot.h"
#include "game/foundation/pref_keys.h"
#include "game/player/battle_manager.h"
#include "game/player/camera_ctrl.h"
#include "game/player/light_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_manager.h"
#include "game/player/slide_controller.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/run/play_state_manager.h"
#include "game/run/start_up.h"
#include "game/sound/sound_board.h"
#include "game/ui/ui_manager.h"
#include "game/world/environment_manager.h"
#include "game/world/object_pool.h"
#include "game/world/scene_manager.h"

namespace content {
namespace {

using eng::Color;
using eng::Object;
using eng::Vec3;
using eng::World;
using Velquin::Enum::ItemType;

// Makes a new material on each call, unlike the shared ones of Palette, so the sky in use can
// change without touching the material of either era.
std::shared_ptr<eng::Material> skyMaterial(const char* name, const Era& e) {
  auto m = eng::Material::create(name, eng::MaterialKind::Sky);
  m->setColor("_SkyColor", e.skyColor);
  m->setColor("_EquatorColor", e.equatorColor);
  m->setFloat("_EquatorHeight", e.equatorHeight);
  return m;
}

std::shared_ptr<eng::Material> waterMaterial(const char* name, const Era& e) {
  auto m = eng::Material::create(name, eng::MaterialKind::Water);
  m->setColor("_WaterColor", e.waterColor);
  m->setColor("_RimColor", e.rimColor);
  m->setColor("_DepthColor", e.depthColor);
  m->setFloat("_RimMin", e.rimMin);
  return m;
}

// A very flat cylinder serves as the water surface. The callers pass the same size, so they share
// one mesh from the palette while each keeps its own material. The object starts inactive; of the
// three made below, only the used one is in the wake list.
Object* water(World& w, const char* name, std::shared_ptr<eng::Material> mat, float level) {
  Object* o = w.create(name);
  o->setActive(false);
  o->setLocalPosition({0.f, level, 40.f});
  o->add<eng::MeshRenderer>(palette().cylinder(260.f, 0.02f, 40), std::move(mat));
  return o;
}

// Sets the values the runner's effects have in common; callers then adjust the returned effect
// where it differs, as with spreadAngle or endSizeFactor. Each caller passes its own fixed seed.
eng::ParticleEffect* effect(Object* o, int burst, float life, float speed, float size,
                            const Color& c, uint64_t seed) {
  auto* p = o->add<eng::ParticleEffect>();
  p->burstCount = burst;
  p->lifetime = life;
  p->lifetimeSpread = 0.2f;
  p->startSpeed = speed;
  p->startSize = size;
  p->endSizeFactor = 0.2f;
  // Leaves room for two bursts at once, with a floor of 4: a burst of 24 gives 48, and a burst of
  // 0 still gives 4.
  p->maxParticles = burst * 2 < 4 ? 4 : burst * 2;
  p->worldSpace = false;
  p->setStartColor(c);
  p->setSeed(seed);
  return p;
}

// The runner: stage models first (the end sequence moves the first child), then its effects.
Object* buildRunner(World& w, Object* follow, const GameDesc& g) {
  // `follow` must be inactive when this is called. The player is never switched off itself, so its
  // inactive parent is what holds the components back until their fields are set.
  Object* player = w.create("Player", follow);
  player->setTag("Player");
  Object* models = w.create("Models", player);
  const StageModels sm = buildStageModels(w, models);

  Object* fx = w.create("FX", player);
  Object* itemFX = node(w, fx, "ItemFX", {{0.f, 1.0f, 0.f}});
  // A burst of 0 and a fully clear colour make this a carrier with nothing of its own to show;
  // Sparks and Ring hang below it, and PlayerBehaviour is given only this parent.
  auto* item = effect(itemFX, 0, 0.5f, 0.f, 0.1f, Color{1, 1, 1, 0.f}, 11);
  effect(node(w, itemFX, "Sparks"), 16, 0.5f, 3.f, 0.18f, Color{1, 1, 1, 1}, 12);
  auto* ringFx = effect(node(w, itemFX, "Ring"), 20, 0.35f, 5.f, 0.12f, Color{1, 1, 1, 0.8f}, 13);
  ringFx->spreadAngle = 90.f;
  Object* levelFX = node(w, fx, "LevelFX", {{0.f, 0.2f, 0.f}});
  auto* level = effect(levelFX, 24, 0.9f, 2.5f, 0.22f, Color{1, 1, 0.8f, 1}, 14);
  level->spreadAngle = 30.f;
  auto* glowFx = effect(node(w, levelFX, "CenterGlow", {{0.f, 0.9f, 0.f}}), 10, 0.7f, 0.4f, 1.1f,
                        Color{1, 1, 1, 0.7f}, 15);
  glowFx->endSizeFactor = 1.6f;
  Object* hitFX = node(w, fx, "HitFX", {{0.f, 1.2f, 0.3f}});
  auto* hit = effect(hitFX, 14, 0.4f, 3.5f, 0.2f, rgb(255, 90, 70), 16);
  // Overrides the local space set by effect(): hit particles stay where they were emitted while
  // the runner moves on.
  hit->worldSpace = true;

  auto* col = player->add<eng::Collider>();
  col->setSphere(g.triggerRadius, {0.f, 0.9f, 0.f});
  col->isTrigger = true;
  auto* slide = player->add<Velquin::Controller::SlideController>();
  slide->widthLimit = g.widthLimit;
  slide->speed = g.slideSpeed;
  auto* pb = player->add<Velquin::Behaviour::PlayerBehaviour>();
  player->add<eng::HitFlash>();
  player->add<eng::BlobShadow>(0.6f, 0.5f);
  pb->PlusColor = g.plusColor;
  pb->SubColor = g.subColor;
  pb->setItemFX(item);
  pb->setLevelFX(level);
  pb->setHitFX(hit);
  (void)sm;
  return player;
}

// A level template from its file, checked against the scene contract; nullptr (every fault
// reported as an error line and kept in `faults`) when it cannot be used.
Object* buildLevel(World& w, const std::string& file, const GameDesc& g,
                   std::vector<std::string>& faults, std::string* name = nullptr) {
  std::string err;
  auto desc = loadLevel(file, err);
  if (!desc) {
    eng::log::error(err);
    faults.push_back(err);
    return nullptr;
  }
  Object* tmpl = buildLevelTemplate(w, *desc, g);
  // The check walks the finished object tree, so the template has to be built first. One file can
  // yield several faults here, each kept with the file name in front, and the rejected template is
  // destroyed so that it does not linger in the world.
  const auto broken = checkLevelContract(*tmpl);
  if (!broken.empty()) {
    for (const auto& f : broken) {
      eng::log::error(file + ": " + f);
      faults.push_back(file + ": " + f);
    }
    w.destroy(tmpl);
    return nullptr;
  }
  // Optional because SceneBacklog builds its levels after the Scene with its name list has been
  // returned, and so passes no name.
  if (name) *name = desc->name;
  return tmpl;
}

// What the scene left for later (SceneOptions::deferSounds, deferLevels), done one piece per call
// of buildDeferred: the sound bank first, then the level templates, each into its place in
// LevelManager.Levels; the unusable ones leave the list after the last.
class SceneBacklog final : public eng::Service {
 public:
  explicit SceneBacklog(World& w) : world_(w) {}

  // Keeps its own copy of the game description, since the caller's belongs to the Scene and the
  // backlog outlives that call. The pending numbers index both levelFiles and LevelManager.Levels,
  // so the two must line up until the last piece is done.
  void start(const GameDesc& game, std::vector<size_t> pending) {
    game_ = game;
    pending_ = std::move(pending);
  }
  void deferSounds() { sounds_ = true; }

  bool buildNext() {
    if (sounds_) {
      // Cleared before loading, so a broken bank is tried once and not again on each later call.
      sounds_ = false;
      loadSounds();  // a broken sound bank leaves the game silent, never unplayable
      Velquin::Sound::SoundBoard::Music(Velquin::Sound::SoundBoard::MusicEra());
      return true;
    }
    auto* lm = Velquin::Manager::LevelManager::HasInstance()
                   ? Velquin::Manager::LevelManager::Instance()
                   : nullptr;
    // Without a LevelManager the pending list is left as it is, and a later call can still take it
    // up.
    if (pending_.empty() || !lm) return false;
    const size_t index = pending_.front();
    // Taken off the list before building, so a level that fails is not tried again.
    pending_.erase(pending_.begin());
    std::vector<std::string> faults;
    if (Object* tmpl = buildLevel(world_, game_.levelFiles[index], game_, faults)) {
      lm->Levels[index] = eng::Ref<Object>(tmpl);
    } else {
      // The empty slot stays for now: erasing it here would shift the places the remaining pending
      // numbers point at.
      unusable_.push_back(index);
    }
    if (pending_.empty()) {
      // Sorting through reverse iterators gives descending order, so each erase leaves the lower
      // positions valid. With 1 and 3 unusable out of five, slot 3 goes first and slot 1 is still
      // the right one.
      std::sort(unusable_.rbegin(), unusable_.rend());
      for (size_t i : unusable_) lm->Levels.erase(lm->Levels.begin() + std::ptrdiff_t(i));
      unusable_.clear();
    }
    return true;
  }

 private:
  World& world_;
  GameDesc game_;
  std::vector<size_t> pending_;
  std::vector<size_t> unusable_;
  bool sounds_ = false;
};

}  // namespace

void useContentFolder(const std::string& probe) {
  // A successful read of the probe ends the search. An environment variable that is set but empty
  // counts as not set, and where no build folder is defined the root stays unchanged, leaving
  // loadGame to report the failure.
  if (eng::resources::readText(probe)) return;
  const char* env = std::getenv("VELQUIN_CONTENT");
  if (env && *env) return;  // an explicit folder is kept, so its faults are reported as they are
#ifdef VELQUIN_CONTENT_DIR
  eng::resources::setRoot(VELQUIN_CONTENT_DIR);
#endif
}

std::optional<Scene> buildScene(World& w, std::string& error, const SceneOptions& options) {
  Velquin::Data::DeclarePrefKeys();
  Scene scene;
  std::string err;
  // The content folder: $VELQUIN_CONTENT, else ./content, else the one this build was made from.
  useContentFolder(options.gameFile);
  auto game = loadGame(options.gameFile, err);
  if (!game) {
    error = err;
    return std::nullopt;
  }
  scene.game = *game;
  // Only ever switches the setting on; a stored 0 does not undo what was set before.
  const GameDesc& g = scene.game;
  // The saved motion setting (1 = reduce); the browser's own preference may have set it already.
  if (eng::Prefs::get().getInt("ReduceMotion", 0) == 1) eng::screen::setReducedMotion(true);
  if (options.deferSounds) {
    w.service<SceneBacklog>().deferSounds();
  } else {
    loadSounds();  // a broken sound bank leaves the game silent, never unplayable
  }
  Velquin::Sound::SoundBoard::Apply();

  // ---- levels ----------------------------------------------------------------------------------
  // Deferred: the saved level number picks the template LevelManager will ask for first
  // (counting every listed file); the rest come after the first frame.
  std::vector<Object*> levels;
  std::vector<size_t> backlog;
  const size_t files = g.levelFiles.size();
  // `files` is one past the last index, so by default the loop further down skips nothing.
  size_t skip = files;
  if (options.deferLevels && files > 1) {
    const size_t first = Velquin::Manager::LevelManager::TemplateIndex(
        eng::Prefs::get().getInt("VLQLevel", 1), files);
    std::string name;
    if (Object* tmpl = buildLevel(w, g.levelFiles[first], g, scene.faults, &name)) {
      // Full-length list with empty slots, so that each deferred template has a fixed place. With
      // three files and first = 1, levels is {null, template, null} and backlog is {0, 2}.
      levels.assign(files, nullptr);
      levels[first] = tmpl;
      for (size_t i = 0; i < files; ++i)
        if (i != first) backlog.push_back(i);
      scene.levelNames.push_back(name);
      scene.levelFiles.push_back(g.levelFiles[first]);
    } else {
      skip = first;  // reported already; the others are built now, as without deferring
    }
  }
  // Reached without deferring, or after the first level failed. Usable templates are packed
  // together here with no empty slots, so positions may differ from those in levelFiles; that is
  // harmless because backlog is empty on this path.
  if (levels.empty()) {
    for (size_t i = 0; i < files; ++i) {
      if (i == skip) continue;
      const std::string& file = g.levelFiles[i];
      std::string name;
      if (Object* tmpl = buildLevel(w, file, g, scene.faults, &name)) {
        levels.push_back(tmpl);
        scene.levelNames.push_back(name);
        scene.levelFiles.push_back(file);
      }
    }
  }
  if (levels.empty()) {
    error = "no usable level: every level file listed in " + options.gameFile +
            " is damaged (see the error lines above)";
    return std::nullopt;
  }
  // Started only after a usable level is certain.
  if (!backlog.empty()) w.service<SceneBacklog>().start(g, std::move(backlog));

  // ---- templates of the pooled things ----------------------------------------------------------
  Object* ancientItem = buildItemTemplate(w, ItemType::Ancient, g.ancientPoint);
  Object* futureItem = buildItemTemplate(w, ItemType::Future, g.futurePoint);
  const auto markers = buildCoinMarkerTemplates(w);

  // ---- environment -----------------------------------------------------------------------------
  auto& rs = w.service<eng::RenderSettings>();
  rs.fog = true;
  rs.fogStart = 28.f;
  rs.fogEnd = 150.f;
  auto futureSky = skyMaterial("FutureSky", g.future);
  auto ancientSky = skyMaterial("AncientSky", g.ancient);
  // A third material that begins with the ancient era's values. It is separate from ancientSky, so
  // both era materials keep their own colours.
  auto usedSky = skyMaterial("Sky", g.ancient);
  Object* futureWater =
      water(w, "FutureWater", waterMaterial("FutureWater", g.future), g.waterLevel);
  Object* ancientWater =
      water(w, "AncientWater", waterMaterial("AncientWater", g.ancient), g.waterLevel);
  Object* usedWater = water(w, "UsedWater", waterMaterial("Water", g.ancient), g.waterLevel);

  // ---- light, runner, camera -------------------------------------------------------------------
  Object* light = w.create("Directional Light");
  light->setActive(false);
  light->setEulerAngles(g.lightEuler);
  auto* l = light->add<eng::Light>();
  l->color = g.lightColor;
  l->intensity = g.lightIntensity;
  light->add<Velquin::Behaviour::LightBehaviour>();

  Object* follow = w.create("Follow");
  // Switched off before components are added, here and for the light and camera, so that none
  // wakes with default values.
  follow->setActive(false);
  follow->add<eng::TrackFollower>();
  Object* player = buildRunner(w, follow, g);
  Object* anchor = w.create("CameraCtrl", follow);
  anchor->setLocalPosition(g.cameraAnchor);
  anchor->setLocalEulerAngles({g.cameraPitch, 0.f, 0.f});
  anchor->add<Velquin::Controller::CameraCtrl>();

  Object* camera = w.create("Main Camera");
  camera->setActive(false);
  camera->setTag("MainCamera");
  // The camera is not a child of the anchor, so it copies the anchor's world pose as its starting
  // point. The anchor's local position and pitch must be set before this.
  camera->setPosition(anchor->position());
  camera->setRotation(anchor->rotation());
  auto* cam = camera->add<eng::Camera>();
  camera->add<eng::CameraShake>();
  cam->fieldOfView = g.fieldOfView;
  cam->nearPlane = 0.3f;
  // Lies well beyond fogEnd (150), so distant geometry is fogged before the far plane cuts it off.
  // Keep that order when changing either.
  cam->farPlane = 320.f;

  const Interface ui = buildInterface(w);

  // ---- managers (values set with the scene before they wake) -----------------------------------
  auto manager = [&w](const char* name) {
    Object* o = w.create(name);
    o->setActive(false);
    return o;
  };
  Object* levelMgr = manager("LevelManager");
  auto* lm = levelMgr->add<Velquin::Manager::LevelManager>();
  // Empty slots are copied too; SceneBacklog later fills them by index.
  for (Object* t : levels) lm->Levels.emplace_back(t);
  Object* poolMgr = manager("ObjectPool");
  poolMgr->add<Velquin::Manager::ObjectPool>();
  Object* envMgr = manager("EnvironmentManager");
  auto* em = envMgr->add<Velquin::Manager::EnvironmentManager>();
  em->SetSkyboxes(futureSky, ancientSky, usedSky);
  em->SetWaters(futureWater, ancientWater, usedWater);
  Object* playerMgr = manager("PlayerManager");
  auto* pm = playerMgr->add<Velquin::Manager::PlayerManager>();
  {
    Object* models = player->find("Models");
    // Takes the direct children in the order buildStageModels created them, so any extra child
    // under "Models" would count as a player model.
    std::vector<Object*> list(models->children().begin(), models->children().end());
    pm->setPlayers(list);
    // Weapons hang in the right hands: legionary, cave dweller, trooper, ascendant.
    pm->setWeapons({player->find("Models/Stage-2_Legionary/Body/ArmR/BronzeSword"),
                    player->find("Models/Stage-3_CaveDweller/Body/ArmR/Staff"),
                    player->find("Models/Stage2_Trooper/Body/ArmR/LaserGun"),
                    player->find("Models/Stage3_Ascendant/Body/ArmR/EnergyBlade")});
  }
  Object* battleMgr = manager("BattleManager");
  battleMgr->add<Velquin::Manager::BattleManager>();
  Object* sceneMgr = manager("SceneManager");
  auto* sc = sceneMgr->add<Velquin::Manager::SceneManager>();
  // Ancient comes first and future second; the order is part of what SceneManager receives.
  sc->LvItems = {eng::Ref<Object>(ancientItem), eng::Ref<Object>(futureItem)};
  for (Object* m : markers) sc->PointObj.emplace_back(m);
  sc->EndTotalCoin = g.endTotalCoin;
  sc->Space = g.space;
  Object* stateMgr = manager("PlayStateManager");
  stateMgr->add<Velquin::Manager::PlayStateManager>();
  Object* uiMgr = manager("UIManager");
  uiMgr->add<Velquin::Manager::UIManager>();
  Object* gameMgr = manager("GameManager");
  gameMgr->add<Velquin::Manager::GameManager>();

  // "Follow" first: the light looks it up by name as it wakes.
  std::vector<Object*> wake{usedWater, follow, light, camera, ui.canvas};
  if (options.screenshotKeys) {
    Object* dev = manager("DevTools");
    dev->add<ScreenShot>();
    wake.push_back(dev);
  }
  // GameManager stays last, because it builds the first level as it wakes and needs the managers
  // and panels before it. Add a new manager ahead of it; one left off this list stays inactive.
  for (Object* o :
       {levelMgr, poolMgr, envMgr, playerMgr, battleMgr, sceneMgr, stateMgr, uiMgr, ui.mainPanel,
        ui.runningPanel, ui.globalPanel, ui.completedPanel, ui.failedPanel, gameMgr})
    wake.push_back(o);
  Velquin::Manager::WakeScene(wake);

  // Plain pointers to objects the world created, usable only as long as the world keeps them.
  scene.follow = follow;
  scene.player = player;
  scene.camera = camera;
  scene.canvas = ui.canvas;
  return scene;
}

// The service exists only if an option deferred something, so a scene built whole returns false at
// once.
bool buildDeferred(World& world) {
  auto* backlog = world.findService<SceneBacklog>();
  return backlog && backlog->buildNext();
}

}  // namespace content
