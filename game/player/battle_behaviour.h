// A fighter of the boss battle: the base of the runner and of the boss. Holds the animation
// controller that plays the fighter's animations, the history of the trigger names it fired
// (latest on top, never popped), its hit points and its attack (damage per blow).
#pragma once

#include <stack>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

namespace eng {
class Animator;
}

namespace Velquin::Behaviour {

// A stack of trigger names over reserved storage, so that a battle's pushes do not allocate.
class TriggerStack : public std::stack<std::string, std::vector<std::string>> {
 public:
  TriggerStack() { c.reserve(kReserved); }
  TriggerStack(const TriggerStack& o) : std::stack<std::string, std::vector<std::string>>(o) {
    c.reserve(kReserved);  // a copy keeps the reservation
  }
  TriggerStack& operator=(const TriggerStack&) = default;

 private:
  static constexpr size_t kReserved = 64;
};

class BattleBehaviour : public eng::Behaviour {
 public:
  BattleBehaviour();
  ENG_COMPONENT(BattleBehaviour)

  // The controller of this fighter's animations; for the runner it is the active stage model's.
  eng::Ref<eng::Animator> animator;
  float HP;
  float ATK;

 protected:
  // Trigger names fired by the attack and hurt operations, the latest on top.
  TriggerStack triggers;

  // animator = the first animation controller on this object or its (active) children.
  void onWake() override;
};

}  // namespace Velquin::Behaviour
