// Test content for the runner and the bosses: stage models whose animation controllers raise the
// battle's animation events (as docs/battle-animations.md asks of the real models), four weapons,
// the runner's effects, a boss with its rig and hit effect, the camera anchor and the light.
// Everything is built in code into the current world; the managers are the caller's.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/anim/animator_controller.h"
#include "engine/core/world.h"

namespace eng {
class Animator;
class ParticleEffect;
class TrackFollower;
class TrackSpline;
}  // namespace eng
namespace Velquin::Behaviour {
class PlayerBehaviour;
class EmenyBehaviour;
}  // namespace Velquin::Behaviour

namespace playtest {

// Times of the test clips, seconds from the clip's start.
struct ClipTimes {
  static constexpr float kAttackLength = 0.5f;      // every runner attack clip
  static constexpr float kAttackBlow = 0.2f;        // GetDamager("emeny")
  static constexpr float kAttackStrikeBack = 0.3f;  // Attack()
  static constexpr float kBossAttackLength = 0.4f;
  static constexpr float kBossAttackBlow = 0.2f;  // GetDamager("player")
  static constexpr float kHurtLength = 0.25f;
};

// Every attack trigger a stage model's controller knows.
inline constexpr std::array<const char*, 8> kAttackTriggers = {"qiang1", "jian1", "jian2", "zhang1",
                                                               "zhang2", "quan1", "quan2", "quan3"};

// The controller of every stage model: bools "walk", "win", "battleidle", "fail"; triggers
// "rotate", the attack triggers and "gethurt1".."gethurt3". Each attack clip raises IsAnim(1) at
// its start, GetDamager("emeny") at its blow, Attack() after it and IsAnim(0) at its end.
std::shared_ptr<const eng::AnimatorController> RunnerController();
// The boss's controller: triggers "attack" (its clip raises GetDamager("player") at the blow) and
// "gethurt".
std::shared_ptr<const eng::AnimatorController> BossController();

struct Runner {
  eng::Object* follower = nullptr;  // carries the TrackFollower (and the track)
  eng::TrackFollower* track = nullptr;
  eng::TrackSpline* spline = nullptr;
  eng::Object* object = nullptr;  // tag "Player": PlayerBehaviour, SlideController, trigger
  Velquin::Behaviour::PlayerBehaviour* player = nullptr;
  std::array<eng::Object*, 7> models{};  // stages -3..3
  std::array<eng::Object*, 4> weapons{};
  eng::ParticleEffect* itemFX = nullptr;   // two children with effects
  eng::ParticleEffect* levelFX = nullptr;  // child "CenterGlow"
  eng::ParticleEffect* hitFX = nullptr;
  eng::Object* cameraAnchor = nullptr;  // CameraCtrl, beside the runner
};

// The runner under a new "Follower" object (a straight 100-unit track along +z), inactive when
// `inactive` is set so a start-up order can wake it. The models and weapons still need handing
// to PlayerManager (GiveModels).
Runner BuildRunner(eng::World& world, bool inactive = false);
// Hands the runner's models and weapons to the scene's PlayerManager (before it wakes).
void GiveModels(eng::Object* playerManagerObject, const Runner& r);

struct Boss {
  eng::Object* object = nullptr;  // tag "Emeny"
  Velquin::Behaviour::EmenyBehaviour* emeny = nullptr;
  eng::Animator* animator = nullptr;
};
// A boss with an animator, AnimationEvent, a rig of two parts and a hit effect.
Boss BuildBoss(eng::World& world, eng::Object* parent, const std::string& name);

// The main camera (tag "MainCamera") and the light with the object "Follow" it turns with.
eng::Object* BuildCamera(eng::World& world);
eng::Object* BuildLight(eng::World& world);

}  // namespace playtest
