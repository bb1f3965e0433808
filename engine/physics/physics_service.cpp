#include "engine/physics/physics_service.h"

#include <algorithm>

namespace eng {

PhysicsService::PhysicsService(World& world) : world_(world) {
  colliders_.reserve(512);
  world_.addPhaseHook(Phase::Triggers, this);
}

PhysicsService::~PhysicsService() = default;

void PhysicsService::onPhase(Phase phase, float) {
  if (phase == Phase::Triggers) step();
}

void PhysicsService::add(Collider* c) {
  if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end())
    colliders_.push_back(c);
}

void PhysicsService::remove(Collider* c) {
  // Removal only happens in the destruction phase or at teardown, never inside step().
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
  for (Collider* t : colliders_) {
    auto& v = t->contacts_;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
  }
  c->contacts_.clear();
}

void PhysicsService::step() {
  if (stepping_) return;
  stepping_ = true;
  // Bounding spheres of the colliders, made once per step (a collider's world pose walks its
  // parents): a pair whose spheres are apart by more than a hair cannot overlap, so the exact test
  // runs only for near pairs. A trigger handler may move things: the spheres are made again then.
  auto boundsStale = [this] { bounds_.assign(colliders_.size(), Bounds{}); };
  auto boundsOf = [this](size_t i) -> const Bounds& {
    if (bounds_.size() < colliders_.size()) bounds_.resize(colliders_.size());
    Bounds& b = bounds_[i];
    if (!b.valid) {
      const Collider& c = *colliders_[i];
      b.centre = c.worldCenter();
      b.radius =
          c.shape == ColliderShape::Sphere ? c.worldRadius() : glm::length(c.worldHalfExtents());
      b.valid = true;
    }
    return b;
  };
  auto mayOverlap = [&](size_t a, size_t b) {
    const Bounds& x = boundsOf(a);
    const Bounds& y = boundsOf(b);
    const float r = x.radius + y.radius + 1e-3f;
    const Vec3 d = x.centre - y.centre;
    return glm::dot(d, d) <= r * r;
  };
  boundsStale();
  // Index loops: a handler may wake new colliders (appended) while this runs.
  for (size_t ti = 0; ti < colliders_.size(); ++ti) {
    Collider* trigger = colliders_[ti];
    auto& contacts = trigger->contacts_;
    if (!trigger->isTrigger || !trigger->participating()) {
      contacts.clear();
      continue;
    }
    // Drop contacts that ended, so that a new overlap raises again.
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                  [&](Collider* o) {
                                    return !o->participating() || !Collider::overlaps(*trigger, *o);
                                  }),
                   contacts.end());
    for (size_t oi = 0; oi < colliders_.size(); ++oi) {
      if (!trigger->participating()) break;  // a handler switched the trigger off
      Collider* other = colliders_[oi];
      if (other == trigger || other->owner() == trigger->owner() || !other->participating())
        continue;
      if (std::find(contacts.begin(), contacts.end(), other) != contacts.end()) continue;
      if (!mayOverlap(ti, oi) || !Collider::overlaps(*trigger, *other)) continue;
      contacts.push_back(other);
      Object& obj = trigger->object();
      for (size_t k = 0; k < obj.components().size(); ++k) {
        auto* b = dynamic_cast<Behaviour*>(obj.components()[k].get());
        if (!b || !b->woken() || !obj.activeInHierarchy() || obj.pendingDestroy()) continue;
        world_.guarded(b->typeName(), [&] { b->onTriggerEnter(*other); });
      }
      boundsStale();
      // A handler that switched the other off (an item back to its pool) ends the contact now,
      // so the object raises again if it is handed out at an overlapping spot before next frame.
      if (!other->participating())
        contacts.erase(std::remove(contacts.begin(), contacts.end(), other), contacts.end());
    }
  }
  stepping_ = false;
}

}  // namespace eng
