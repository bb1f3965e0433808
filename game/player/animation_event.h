// Receives the animation events of the fighters' clips (stage models and bosses) and forwards
// them to BattleManager: GetDamager(name) deals a blow, Attack() makes the boss strike,
// IsAnim(0/1) closes/opens the time in which taps are ignored. docs/battle-animations.md lists
// which clip raises which event.
#pragma once

#include <string>

#include "engine/anim/animation_event.h"
#include "engine/core/behaviour.h"

class AnimationEvent : public eng::Behaviour, public eng::AnimationEventReceiver {
 public:
  ENG_COMPONENT(AnimationEvent)

  void GetDamager(const std::string& name);
  void Attack();
  void IsAnim(int isAnim);

  // The clip events by name: "GetDamager" (text), "Attack" (none), "IsAnim" (int).
  bool onAnimationEvent(std::string_view function, const eng::AnimationEventArg& arg) override;
};
