// The boss of a way (tag "Emeny"): a fighter whose physics-driven rig takes over its body when its
// hit points are used up. Every blow that leaves it at 0 or below runs the fall again.
#pragma once

#include "engine/core/object.h"
#include "game/foundation/callback.h"
#include "game/player/battle_behaviour.h"

namespace eng {
class CharacterRig;
class ParticleEffect;
}  // namespace eng

namespace Velquin::Behaviour {

class EmenyBehaviour : public BattleBehaviour {
 public:
  ENG_COMPONENT(EmenyBehaviour)

  // The rig that takes over the body when the boss falls (first one on the object or children).
  eng::Ref<eng::CharacterRig> master;
  // The hit effect (first particle effect on the object or children).
  eng::Ref<eng::ParticleEffect> HitFX;

  // The boss strikes: trigger "attack".
  void Attack();
  // One blow of `damager` hit points; at 0 or below the rig takes over and dieAction runs.
  void GetHurt(float damager, Velquin::Callback dieAction);

 protected:
  void onWake() override;
};

}  // namespace Velquin::Behaviour
