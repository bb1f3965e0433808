#include "game/player/emeny_behaviour.h"

#include "engine/anim/animator.h"
#include "engine/anim/rig.h"
#include "engine/fx/particle_effect.h"

namespace Velquin::Behaviour {

void EmenyBehaviour::onWake() {
  BattleBehaviour::onWake();
  master = object().getInChildren<eng::CharacterRig>();
  HitFX = object().getInChildren<eng::ParticleEffect>();
}

void EmenyBehaviour::Attack() {
  if (fallen_) return;
  animator->setTrigger("attack");
}

void EmenyBehaviour::GetHurt(float damager, Velquin::Callback dieAction) {
  // A second fall would start a second flight and a second win, whose panel switch would then
  // show over the next run.
  if (fallen_) return;
  HP = HP - damager;
  animator->setTrigger("gethurt");
  HitFX->play();
  if (HP > 0.f) return;
  fallen_ = true;
  // The physics body takes over the pose, loosely pinned to the animation.
  eng::CharacterRig& rig = *master;
  rig.mappingWeight = 1.f;
  rig.pinWeight = 0.35f;
  rig.muscleWeight = 0.6f;
  rig.pinPower = 6.f;
  rig.pinDistanceFalloff = 0.f;
  Velquin::Invoke(dieAction);
}

}  // namespace Velquin::Behaviour
