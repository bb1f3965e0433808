/*
 * Assembles the runner, the boss, the camera and the light inside a world the caller passes in,
 * with clips and controllers made in code. Both controllers are built once and shared by the
 * animators; the events in their clips mark the blows and the start and end of an attack.
 * BuildRunner and BuildBoss order their steps so that the main behaviours find children, colours
 * and effects in place when they join their objects. The pointers returned belong to that world
 * and are of no use after it. GiveModels is a separate step, because the PlayerManager is made
 * elsewhere.
 */
#include "tests/game/play_fixture.h"

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/rig.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"
#include "game/player/animation_event.h"
#include "game/player/camera_ctrl.h"
#include "game/player/emeny_behaviour.h"
#include "game/player/light_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_manager.h"
#include "game/player/slide_controller.h"

namespace playtest {

using eng::AnimationEventArg;
using eng::ClipBuilder;
using T = ClipTimes;

// The static is filled on the first call, and later calls return the same const controller, so the
// seven stage models of each runner share it.
std::shared_ptr<const eng::AnimatorController> RunnerController() {
  static std::shared_ptr<const eng::AnimatorController> made = [] {
    // A still clip: both keys hold the same rotation, so only the length and the looping matter.
    // "rotate", for example, is simply 0.4 s that an exitTime(1.f) transition waits out.
    auto pose = [](const char* name, float length, bool loop) {
      return ClipBuilder(name, length)
          .loop(loop)
          .rotation("", {{0.f, {0, 0, 0}}, {length, {0, 0, 0}}})
          .build();
    };
    // No transition leads straight from "walk" to "battleidle". With "walk" cleared and
    // "battleidle" set, a model goes through "idle" first.
    eng::ControllerBuilder b("stage model");
    b.boolean("walk").boolean("win").boolean("battleidle").boolean("fail").trigger("rotate");
    for (const char* t : kAttackTriggers) b.trigger(t);
    for (const char* t : {"gethurt1", "gethurt2", "gethurt3"}) b.trigger(t);
    b.state("idle", pose("idle", 1.f, true))
        .state("walk", pose("walk", 0.6f, true))
        .state("battleidle", pose("battleidle", 1.f, true))
        .state("win", pose("win", 1.f, true))
        .state("fail", pose("fail", 1.f, false))
        .state("rotate", pose("rotate", 0.4f, false));
    // The trigger's name is also the name of the state and the clip, so a test can tell an attack
    // by comparing currentState() with kAttackTriggers.
    for (const char* t : kAttackTriggers) {
      b.state(t, ClipBuilder(t, T::kAttackLength)
                     .rotation("", {{0.f, {0, 0, 0}},
                                    {T::kAttackBlow, {0, 20, 0}},
                                    {T::kAttackLength, {0, 0, 0}}})
                     .event(0.f, "IsAnim", AnimationEventArg::ofInt(1))
                     .event(T::kAttackBlow, "GetDamager", AnimationEventArg::ofString("emeny"))
                     .event(T::kAttackStrikeBack, "Attack")
                     .event(T::kAttackLength, "IsAnim", AnimationEventArg::ofInt(0))
                     .build());
    }
    for (const char* t : {"gethurt1", "gethurt2", "gethurt3"})
      b.state(t, pose(t, T::kHurtLength, false));
    // Poses held by bools; triggers from any state.
    b.transition("any", "win")
        .whenBool("win", true)
        .transition("win", "idle")
        .whenBool("win", false)
        .transition("any", "fail")
        .whenBool("fail", true)
        .transition("fail", "idle")
        .whenBool("fail", false)
        .transition("any", "rotate")
        .whenTrigger("rotate")
        .transition("rotate", "walk")
        .whenBool("walk", true)
        .exitTime(1.f)
        .transition("rotate", "idle")
        .exitTime(1.f)
        .transition("idle", "walk")
        .whenBool("walk", true)
        .transition("walk", "idle")
        .whenBool("walk", false)
        .transition("idle", "battleidle")
        .whenBool("battleidle", true)
        .transition("battleidle", "idle")
        .whenBool("battleidle", false);
    for (const char* t : kAttackTriggers) {
      // Leaving only at the full length, 0.5 s, lets the clip reach the IsAnim(0) placed on its
      // last instant.
      b.transition("any", t).whenTrigger(t).transition(t, "battleidle").exitTime(1.f);
    }
    // A hurt waits for the attack clip to end: cutting it off would lose its IsAnim(0).
    for (const char* t : {"gethurt1", "gethurt2", "gethurt3"}) {
      b.transition("battleidle", t).whenTrigger(t).transition(t, "battleidle").exitTime(1.f);
    }
    return b.build();
  }();
  return made;
}

// Shared like the runner's controller. The clips turn the path "Body", so an object using it needs
// a child of that name, as BuildBoss makes. An attack may start from any state and so cut a hurt
// short, while a hurt starts from "idle" alone.
std::shared_ptr<const eng::AnimatorController> BossController() {
  static std::shared_ptr<const eng::AnimatorController> made = [] {
    return eng::ControllerBuilder("boss")
        .trigger("attack")
        .trigger("gethurt")
        .state("idle", ClipBuilder("idle", 1.f)
                           .loop()
                           .rotation("Body", {{0.f, {0, 0, 0}}, {1.f, {0, 0, 0}}})
                           .build())
        .state("attack",
               ClipBuilder("attack", T::kBossAttackLength)
                   .rotation("Body", {{0.f, {0, 0, 0}},
                                      {T::kBossAttackBlow, {-25, 0, 0}},
                                      {T::kBossAttackLength, {0, 0, 0}}})
                   .event(T::kBossAttackBlow, "GetDamager", AnimationEventArg::ofString("player"))
                   .build())
        .state("gethurt",
               ClipBuilder("gethurt", T::kHurtLength)
                   .rotation("Body",
                             {{0.f, {0, 0, 0}}, {0.1f, {10, 0, 0}}, {T::kHurtLength, {0, 0, 0}}})
                   .build())
        .transition("any", "attack")
        .whenTrigger("attack")
        .transition("attack", "idle")
        .exitTime(1.f)
        .transition("idle", "gethurt")
        .whenTrigger("gethurt")  // never cuts off a blow
        .transition("gethurt", "idle")
        .exitTime(1.f)
        .build();
  }();
  return made;
}

namespace {
// Makes a child object carrying a small effect, with a cap of 8 particles against 4 a burst. The
// caller gets the component and can still set its colour.
eng::ParticleEffect* effect(eng::World& world, const char* name, eng::Object* parent) {
  eng::Object* o = world.create(name, parent);
  auto* fx = o->add<eng::ParticleEffect>();
  fx->burstCount = 4;
  fx->maxParticles = 8;
  return fx;
}
}  // namespace

Runner BuildRunner(eng::World& world, bool inactive) {
  Runner r;
  r.follower = world.create("Follower");
  // Switched off before anything is added, so the runner and the camera anchor built below it stay
  // inactive with it until the caller wakes the follower.
  if (inactive) r.follower->setActive(false);
  // The track is an object of its own, not a child of the follower, so the follower's motion along
  // the spline does not move the spline.
  eng::Object* trackObject = world.create("Track");
  r.spline = trackObject->add<eng::TrackSpline>(
      std::vector<eng::Vec3>{{0, 0, 0}, {0, 0, 50}, {0, 0, 100}});
  r.track = r.follower->add<eng::TrackFollower>();
  r.track->setSpline(r.spline);

  r.object = world.create("Runner", r.follower);
  r.object->setTag("Player");
  auto* slide = r.object->add<Velquin::Controller::SlideController>();
  slide->widthLimit = 2.f;
  r.object->add<eng::Collider>()->setBox({0.4f, 1.f, 0.4f}, {0.f, 1.f, 0.f}).isTrigger = true;

  eng::Object* models = world.create("Models", r.object);
  // Stage s goes to index s + 3: -3 to 0, 0 to 3 and 3 to 6. Tests compare curPlayerIndex() with
  // the same sum, so this order must stay.
  for (int s = -3; s <= 3; ++s) {
    eng::Object* m = world.create("Stage" + std::to_string(s), models);
    m->add<eng::Animator>(RunnerController());
    // Sits on the same object as the animator whose clips raise the events.
    m->add<AnimationEvent>();
    r.models[static_cast<size_t>(s + 3)] = m;
  }
  const char* weaponNames[4] = {"Sword-2", "Staff-3", "Gun2", "Blade3"};
  for (int i = 0; i < 4; ++i)
    r.weapons[static_cast<size_t>(i)] = world.create(weaponNames[i], r.object);

  eng::Object* itemFx = world.create("ItemFX", r.object);
  r.itemFX = itemFx->add<eng::ParticleEffect>();
  // The two children get different alphas, 0.5 and 0.25, so a test of PlayItemFX can see that
  // recolouring keeps each child's own.
  effect(world, "Sparks", itemFx)->setStartColor({1, 1, 1, 0.5f});
  effect(world, "Ring", itemFx)->setStartColor({1, 1, 1, 0.25f});
  eng::Object* levelFx = world.create("LevelFX", r.object);
  r.levelFX = levelFx->add<eng::ParticleEffect>();
  // The stage test finds this child by name and expects its alpha of 0.75 to survive a change of
  // colour.
  effect(world, "CenterGlow", levelFx)->setStartColor({1, 1, 1, 0.75f});
  effect(world, "Rays", levelFx)->setStartColor({0.1f, 0.2f, 0.3f, 1.f});
  r.hitFX = effect(world, "HitFX", r.object);

  // Created by hand instead of with add, so that colours and effects are set before the component
  // joins its object.
  auto* player = new Velquin::Behaviour::PlayerBehaviour;
  player->PlusColor = {0.f, 0.8f, 1.f, 1.f};
  player->SubColor = {1.f, 0.5f, 0.f, 1.f};
  player->setItemFX(r.itemFX);
  player->setLevelFX(r.levelFX);
  player->setHitFX(r.hitFX);
  // Ownership passes to the object here; the pointer kept in the Runner only refers to it.
  r.object->attach(std::unique_ptr<eng::Component>(player));
  r.player = player;

  // A child of the follower, not of the runner: it travels along the track but does not share the
  // runner's sideways steps. It sits 5 above and 7 behind, tilted by 25 degrees.
  r.cameraAnchor = world.create("CameraAnchor", r.follower);
  r.cameraAnchor->setLocalPosition({0.f, 5.f, -7.f});
  r.cameraAnchor->setLocalEulerAngles({25.f, 0.f, 0.f});
  r.cameraAnchor->add<Velquin::Controller::CameraCtrl>();
  return r;
}

// The object must already carry a PlayerManager, as the result of get is used unchecked. Models go
// over in array order, which keeps index 3 for stage 0.
void GiveModels(eng::Object* playerManagerObject, const Runner& r) {
  auto* pm = playerManagerObject->get<Velquin::Manager::PlayerManager>();
  pm->setPlayers({r.models.begin(), r.models.end()});
  pm->setWeapons({r.weapons.begin(), r.weapons.end()});
}

// Body and head come first, since the rig and the clips name them by path from the boss object.
Boss BuildBoss(eng::World& world, eng::Object* parent, const std::string& name) {
  Boss b;
  b.object = world.create(name, parent);
  b.object->setTag("Emeny");
  eng::Object* body = world.create("Body", b.object);
  body->setLocalPosition({0.f, 2.f, 0.f});
  world.create("Head", body)->setLocalPosition({0.f, 1.f, 0.5f});
  b.animator = b.object->add<eng::Animator>(BossController());
  b.object->add<AnimationEvent>();
  auto* rig = new eng::CharacterRig;
  // Set before the rig is attached, so it never sits on the boss with an empty list.
  rig->partPaths = {"Body", "Body/Head"};
  b.object->attach(std::unique_ptr<eng::Component>(rig));
  effect(world, "BossHit", b.object);
  // Added last, when the animator, the rig and the hit effect are already there.
  b.emeny = b.object->add<Velquin::Behaviour::EmenyBehaviour>();
  return b;
}

eng::Object* BuildCamera(eng::World& world) {
  eng::Object* cam = world.create("Main Camera");
  cam->setTag("MainCamera");
  cam->add<eng::Camera>();
  return cam;
}

eng::Object* BuildLight(eng::World& world) {
  // Made before the light, so it exists by the time LightBehaviour is added.
  world.create("Follow");
  eng::Object* light = world.create("Light");
  light->setEulerAngles({50.f, 330.f, 0.f});
  light->add<Velquin::Behaviour::LightBehaviour>();
  return light;
}

}  // namespace playtest
