// The world's trigger volumes, stepped in Phase::Triggers (right after input, before first-frame
// calls and per-frame updates). Each frame, for every participating trigger collider T (in the
// order colliders woke) and every participating collider C of another object that overlaps T,
// a contact that did not exist in the previous frame raises onTriggerEnter(C) on every woken
// behaviour of T's object that is still active, in component order. A contact lasts until the two
// stop overlapping or one of them stops participating (inactive, disabled, destroyed); a later
// overlap raises again. An exception from a handler is logged and the next handler runs.
// Overlap tests are brute force over the registered colliders; contact lists are reserved, so a
// steady frame allocates nothing.
#pragma once

#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace eng {

class PhysicsService : public Service {
 public:
  explicit PhysicsService(World& world);
  ~PhysicsService() override;

  void onPhase(Phase phase, float dt) override;
  // Runs the contact pass now (the frame loop calls it in Phase::Triggers).
  void step();

  void add(Collider* c);
  void remove(Collider* c);
  size_t colliderCount() const { return colliders_.size(); }
  // Current contacts of a trigger collider (empty for non-triggers).
  const std::vector<Collider*>& contactsOf(const Collider& trigger) const {
    return trigger.contacts_;
  }

 private:
  World& world_;
  std::vector<Collider*> colliders_;
  struct Bounds {
    Vec3 centre{0.f};
    float radius = 0.f;
    bool valid = false;
  };
  std::vector<Bounds> bounds_;  // per collider, valid within one step()
  bool stepping_ = false;
};

}  // namespace eng
