#include "engine/anim/rig.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

CharacterRig::CharacterRig(const CharacterRig& o)
    : Behaviour(o),
      partPaths(o.partPaths),
      gravity(o.gravity),
      damping(o.damping),
      muscleStrength(o.muscleStrength),
      groundAtRoot(o.groundAtRoot),
      mappingWeight(o.mappingWeight),
      pinWeight(o.pinWeight),
      muscleWeight(o.muscleWeight),
      pinPower(o.pinPower),
      pinDistanceFalloff(o.pinDistanceFalloff) {}

CharacterRig::~CharacterRig() {
  if (registered_ && owner() && !object().world().tearingDown())
    object().world().service<RigService>().remove(this);
}

Object* CharacterRig::part(size_t i) const {
  return i < parts_.size() ? parts_[i].object.get() : nullptr;
}

void CharacterRig::onWake() {
  resolveParts();
  if (!registered_) {
    object().world().service<RigService>().add(this);
    registered_ = true;
  }
}

void CharacterRig::onDestroy() {
  if (!registered_) return;
  object().world().service<RigService>().remove(this);
  registered_ = false;
}

void CharacterRig::resolveParts() {
  parts_.clear();
  parts_.reserve(partPaths.size());
  simulating_ = false;
  for (const std::string& path : partPaths) {
    Part part;
    Object* o = object().find(path);
    if (!o)
      log::warning(LogCategory::Engine,
                   "CharacterRig on " + object().path() + ": no body part \"" + path + "\"");
    part.object.reset(o);
    if (o) {
      // The nearest ancestor that is an earlier part is this part's anchor.
      for (Object* a = o->parent(); a && a != &object() && part.parent < 0; a = a->parent())
        for (size_t j = 0; j < parts_.size(); ++j)
          if (parts_[j].object.get() == a) {
            part.parent = int(j);
            break;
          }
      part.animLocal = o->localPosition();
      part.p = part.target = o->position();
    }
    parts_.push_back(part);
  }
}

void CharacterRig::simulate(float dt) {
  if (parts_.empty() || !owner()) return;
  // 1. Give the hierarchy back its animated pose: a part whose local position is still what the
  //    rig wrote was not moved by the animation this frame, so its last animated value holds.
  for (Part& pt : parts_) {
    Object* o = pt.object.get();
    if (!o) continue;
    const Vec3 lp = o->localPosition();
    if (pt.hasWritten && lp == pt.written)
      o->setLocalPosition(pt.animLocal);
    else
      pt.animLocal = lp;
    pt.hasWritten = false;
  }
  for (Part& pt : parts_)
    if (Object* o = pt.object.get()) pt.target = o->position();

  if (!limp()) {
    for (Part& pt : parts_) {
      pt.p = pt.target;
      pt.v = Vec3{0.f};
    }
    simulating_ = false;
    return;
  }
  const Vec3 rootPos = object().position();
  if (!simulating_) {
    for (Part& pt : parts_) {
      pt.p = pt.target;
      pt.v = Vec3{0.f};
    }
    simulating_ = true;
    groundY_ = rootPos.y;
  }
  for (Part& pt : parts_) {
    const Vec3 anchorTarget = pt.parent >= 0 ? parts_[size_t(pt.parent)].target : rootPos;
    pt.rest = glm::length(pt.target - anchorTarget);
  }

  // 2. Integrate in steps of at most 1/60 s: gravity, pins, muscles, damping, then keep each
  //    part at its animated distance from its anchor (parents first, so a limb hangs together).
  const int steps = std::max(1, int(std::ceil(dt * 60.f - 1e-4f)));
  const float h = dt / float(steps);
  if (h <= 0.f) return;
  const float pinW = clamp01(pinWeight), muscleW = clamp01(muscleWeight);
  for (int s = 0; s < steps; ++s) {
    for (Part& pt : parts_) {
      if (!pt.object.get()) continue;
      const bool hasParent = pt.parent >= 0;
      const Vec3 anchor = hasParent ? parts_[size_t(pt.parent)].p : rootPos;
      const Vec3 anchorTarget = hasParent ? parts_[size_t(pt.parent)].target : rootPos;
      const Vec3 toTarget = pt.target - pt.p;
      const float falloff = 1.f / (1.f + std::max(0.f, pinDistanceFalloff) * glm::length(toTarget));
      Vec3 acc{0.f, -gravity, 0.f};
      acc += toTarget * (pinW * std::max(0.f, pinPower) * falloff);
      acc += (anchor + (pt.target - anchorTarget) - pt.p) * (muscleW * muscleStrength);
      acc -= pt.v * damping;
      const Vec3 before = pt.p;
      pt.v += acc * h;
      pt.p += pt.v * h;
      // Joints hold the parts together but do not prop them up: a part may come closer to its
      // anchor (the body folds) but never further than its animated distance.
      const Vec3 d = pt.p - anchor;
      const float len = glm::length(d);
      if (len > pt.rest && len > 1e-6f) pt.p = anchor + d * (pt.rest / len);
      if (groundAtRoot && pt.p.y < groundY_) pt.p.y = groundY_;
      pt.v = (pt.p - before) / h;
    }
  }

  // 3. Show the blend of animated and simulated pose, parents first.
  const float m = clamp01(mappingWeight);
  for (Part& pt : parts_) {
    Object* o = pt.object.get();
    if (!o) continue;
    o->setPosition(pt.target + (pt.p - pt.target) * m);
    pt.written = o->localPosition();
    pt.hasWritten = true;
  }
}

// ---- RigService -------------------------------------------------------------------------------

RigService::RigService(World& world) {
  rigs_.reserve(16);
  world.addPhaseHook(Phase::Effects, this);
}

void RigService::onPhase(Phase phase, float dt) {
  if (phase != Phase::Effects) return;
  for (size_t i = 0; i < rigs_.size(); ++i) {
    CharacterRig* r = rigs_[i];
    if (!r->isActive()) continue;
    r->simulate(dt);
  }
}

void RigService::add(CharacterRig* r) {
  if (std::find(rigs_.begin(), rigs_.end(), r) == rigs_.end()) rigs_.push_back(r);
}

void RigService::remove(CharacterRig* r) {
  rigs_.erase(std::remove(rigs_.begin(), rigs_.end(), r), rigs_.end());
}

}  // namespace eng
