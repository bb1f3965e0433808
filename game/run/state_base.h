// Abstract state of a state machine keyed by any enumeration value. Nothing in the game derives
// from it: the run's states are the PlayState values of PlayStateManager alone.
#pragma once

#include <any>

class StateBase {
 public:
  virtual ~StateBase() = default;

  // The state's key: a value of any enumeration type.
  std::any StateType;

  virtual void Init(std::any stateType) { StateType = std::move(stateType); }
  virtual void OnEnter() = 0;
  virtual void OnUpdate() = 0;
  virtual void OnExit() = 0;
};
