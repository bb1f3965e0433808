// A fighter of the boss battle: the base of the runner and of the boss. Holds the animation
// controller that plays the fighter's animations, the history of the trigger names it fired
// (latest on top, never popped), its hit points and its attack (damage per blow).
#pragma once

#include <stack>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"

namespace eng {
class Animator;
}

namespace Velquin::Behaviour {

// A stack of trigger names over reserved storage, so that a battle's pushes do not allocate. It
// keeps the latest kKept names only: nothing reads further back, and a history that grew with
// every blow of every level would only ever take memory.
class TriggerStack : public std::stack<std::string, std::vector<std::string>> {
 public:
  static constexpr size_t kKept = 64;

  TriggerStack() { c.reserve(kKept); }
  TriggerStack(const TriggerStack& o) : std::stack<std::string, std::vector<std::string>>(o) {
    c.reserve(kKept);  // a copy keeps the reservation
  }
  TriggerStack& operator=(const TriggerStack&) = default;

  void push(const std::string& name) { emplace(name); }
  template <class... Args>
  void emplace(Args&&... args) {
    if (c.size() >= kKept) c.erase(c.begin());  // the oldest goes; the storage stays
    c.emplace_back(std::forward<Args>(args)...);
  }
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
