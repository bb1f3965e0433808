/*
 * Translates clip events, matched by exact name, into calls on the shared BattleManager, and
 * answers false for a name it does not know.
 */
#include "game/player/animation_event.h"

#include "game/player/battle_manager.h"

using Velquin::Manager::BattleManager;

void AnimationEvent::GetDamager(const std::string& name) {
  BattleManager::Instance()->GetDamager(name);
}

void AnimationEvent::Attack() { BattleManager::Instance()->EmenyAttack(); }

// The clip event carries an int, so any non-zero value stands for true.
void AnimationEvent::IsAnim(int isAnim) { BattleManager::Instance()->IsAnimation = isAnim != 0; }

bool AnimationEvent::onAnimationEvent(std::string_view function,
                                      const eng::AnimationEventArg& arg) {
  if (function == "GetDamager") {
    GetDamager(arg.asString());
  } else if (function == "Attack") {
    Attack();
  } else if (function == "IsAnim") {
    IsAnim(arg.asInt());
  } else {
    return false;
  }
  return true;
}
