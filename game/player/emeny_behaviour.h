// The boss of a way (tag "Emeny"): a fighter whose physics-driven rig takes over its body when its
// hit points are used up. It falls once: blows that arrive later (from an attack clip already
// under way) change nothing, and a fallen boss strikes no more.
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

  // The boss strikes: trigger "attack" (nothing once it has fallen).
  void Attack();
  // One blow of `damager` hit points; the first that leaves it at 0 or below makes the rig take
  // over and runs dieAction. After the fall a blow does nothing at all.
  void GetHurt(float damager, Velquin::Callback dieAction);
  bool Fallen() const { return fallen_; }

 protected:
  void onWake() override;

 private:
  bool fallen_ = false;
};

}  // namespace Velquin::Behaviour
