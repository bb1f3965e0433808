// The animation controllers of the scene, made in code: the runner's (shared by the seven stage
// models, which have the same part names), the two bosses', the end doors' and the spinning trap.
//
// Runner parameters: bools "walk", "win", "battleidle", "fail"; triggers "rotate",
// "quan1".."quan3", "jian1", "jian2", "zhang1", "zhang2", "qiang1", "gethurt1".."gethurt3". Every
// attack clip raises, in this order: IsAnim(1) as it starts, GetDamager("Emeny") at its blow,
// Attack() (the boss strikes back) and IsAnim(0) as it ends. Boss triggers "attack" and "gethurt";
// the boss's attack clip raises GetDamager("player") at its blow. Door bool "character_nearby"
// opens the door.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator_controller.h"

namespace content {

// Names of the runner's parameters (for tests and tools).
const std::vector<std::string>& runnerBoolNames();
const std::vector<std::string>& runnerTriggerNames();

// Part paths the runner's clips animate (each stage model has all of them).
inline constexpr const char* kBody = "Body";
inline constexpr const char* kHead = "Body/Head";
inline constexpr const char* kArmL = "Body/ArmL";
inline constexpr const char* kArmR = "Body/ArmR";
inline constexpr const char* kLegL = "LegL";
inline constexpr const char* kLegR = "LegR";

std::shared_ptr<const eng::AnimatorController> runnerController();
// Bosses: parts "Body", "Body/Head", "Body/Head/Jaw", "LegL", "LegR", "Tail" (dinosaur) /
// "Body/ArmL", "Body/ArmR" (robot).
std::shared_ptr<const eng::AnimatorController> dinosaurController();
std::shared_ptr<const eng::AnimatorController> robotController();
// Door leaves "LeafL" and "LeafR" swing open on "character_nearby".
std::shared_ptr<const eng::AnimatorController> doorController();
// Part "Blade" turns for ever about its z axis.
std::shared_ptr<const eng::AnimatorController> sawController();

// Seconds from an attack trigger to its blow (the autoplay and tests use it to pace taps).
inline constexpr float kAttackBlow = 0.28f;

}  // namespace content
