// Behaviours: components with a lifecycle, run by the World's frame loop.
// wake: once, when attached to an active object or at its first activation;
// first frame: once, before the first per-frame update, only while active;
// per-frame and late per-frame updates: every frame while active;
// destruction step: when the object is destroyed (only for behaviours that woke).
// An exception thrown by any of these is caught by the frame loop, logged, and the frame goes on.
#pragma once

#include <cstdint>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace eng {

class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& o) : Component(o) {}
  Behaviour& operator=(const Behaviour&) { return *this; }
  ~Behaviour() override = default;

  bool woken() const { return woken_; }
  bool started() const { return started_; }
  bool isActive() const { return owner() && owner()->activeInHierarchy(); }

  // Starts a routine hosted by this behaviour; its first part runs before this returns.
  // Returns 0 when the routine already finished within that first part.
  RoutineId startRoutine(Routine routine);
  // Stops one routine of this behaviour (never resumed again).
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  // Lifecycle hooks, called by the World.
  virtual void onWake() {}
  virtual void onFirstFrame() {}
  virtual void onUpdate() {}
  virtual void onLateUpdate() {}
  virtual void onDestroy() {}
  // Another object's collider entered a trigger volume on this behaviour's object.
  virtual void onTriggerEnter(Collider&) {}

  const char* typeName() const override { return "Behaviour"; }

 private:
  friend class World;
  bool woken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  uint64_t attachOrder_ = 0;  // the world's count of behaviours attached before this one
};

}  // namespace eng
