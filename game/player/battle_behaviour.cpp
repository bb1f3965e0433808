/*
 * Gives a fighter its starting hit points and attack from Config, then finds its animator on
 * waking.
 */
#include "game/player/battle_behaviour.h"

#include "engine/anim/animator.h"
#include "game/foundation/config.h"

namespace Velquin::Behaviour {

BattleBehaviour::BattleBehaviour()
    : HP(Velquin::Data::Config::BaseHP), ATK(Velquin::Data::Config::BaseATK) {}

void BattleBehaviour::onWake() { animator = object().getInChildren<eng::Animator>(); }

}  // namespace Velquin::Behaviour
