/*
 * Moves tracked objects to blended positions for a draw, then puts the stepped ones back.
 * beforeStep notes where a step starts, apply saves where it ended, and restore must run before
 * the next step, which would otherwise start from a blended position.
 */
#include "engine/core/pose_blend.h"

#include <glm/geometric.hpp>

namespace eng {

void PoseBlend::setTracked(const std::vector<Object*>& objects) {
  // Keep the notes of objects still tracked; forget the others.
  std::vector<Entry> next;
  next.reserve(objects.size());
  for (Object* o : objects) {
    if (!o) continue;
    Entry e;
    e.object = o;
    for (const Entry& old : entries_)
      if (old.object.get() == o) e = old;
    next.push_back(e);
  }
  entries_.swap(next);
}

void PoseBlend::beforeStep() {
  for (Entry& e : entries_) {
    if (Object* o = e.object.get()) {
      e.before = o->localPosition();
      e.hasBefore = true;
    }
  }
}

void PoseBlend::apply(float alpha) {
  alpha = alpha < 0.f ? 0.f : alpha > 1.f ? 1.f : alpha;
  for (Entry& e : entries_) {
    Object* o = e.object.get();
    if (!o) continue;
    // Saved ahead of the jump test because restore writes it back to every live entry, moved or
    // not.
    e.after = o->localPosition();
    if (!e.hasBefore || glm::distance(e.before, e.after) > kMaxJump) continue;
    o->setLocalPosition(e.before + (e.after - e.before) * alpha);
  }
  applied_ = true;
}

void PoseBlend::restore() {
  if (!applied_) return;
  applied_ = false;
  for (Entry& e : entries_)
    if (Object* o = e.object.get()) o->setLocalPosition(e.after);
}

}  // namespace eng
