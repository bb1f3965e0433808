/*
 * Owns the objects of a running game and drives their behaviours, routines and services through a
 * fixed order of phases in each step. Objects live in slots addressed by world serial, index and
 * generation, which lets a stale id be told from a live one. Behaviours move from attached to
 * woken to started, and only started ones are updated. Destruction is deferred: destroy marks and
 * queues, and the end of the step calls the callbacks, unlinks and frees. Worlds can nest, so the
 * current world is saved and put back around each step.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace eng {

World* World::current_ = nullptr;

namespace {
uint32_t nextWorldSerial() {
  static uint32_t serial = 0;
  return ++serial;
}
}  // namespace

// ---- routine awaiters -------------------------------------------------------------------------

void NextFrameAwaiter::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Routine::promise_type::Wait::Frame;
  // Stamped so that runRoutines can tell a wait begun in this frame from an older one and leave it
  // for a later frame.
  p.frame = World::current().frame();
}

void WaitSecondsAwaiter::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  World& w = World::current();
  p.wait = Routine::promise_type::Wait::Seconds;
  p.frame = w.frame();
  // Measured on the scaled game clock: a wait of 0.5 begun at time 2.0 ends at 2.5. A wait of 0 is
  // over at once by this test, and the frame stamp alone holds it until the next frame.
  p.until = w.time() + static_cast<double>(seconds);
}

RoutineId Behaviour::startRoutine(Routine routine) {
  if (!owner()) return 0;
  return owner()->world().startRoutine(this, std::move(routine));
}
void Behaviour::stopRoutine(RoutineId id) {
  if (owner()) owner()->world().stopRoutine(this, id);
}
void Behaviour::stopAllRoutines() {
  if (owner()) owner()->world().stopAllRoutines(this);
}

// ---- construction ------------------------------------------------------------------------------

World::World() : previous_(current_), serial_(nextWorldSerial()) {
  current_ = this;
  behaviours_.reserve(1024);
  running_.reserve(1024);
  snapshot_.reserve(1024);
  pendingStart_.reserve(256);
  startSnapshot_.reserve(256);
  routines_.reserve(256);
  runningStack_.reserve(16);
  destroyQueue_.reserve(64);
}

World::~World() {
  World* prev = current_;
  // Made current for the teardown so that onDestroy callbacks asking for World::current() reach
  // this world, even if another one was current.
  current_ = this;
  for (Behaviour* b : behaviours_) {
    if (b->woken_ && !b->destroyed_) guarded(b->typeName(), [&] { b->onDestroy(); });
  }
  // Set only after the callbacks, which can therefore still resolve ids. From here on isAlive
  // answers false, destroy does nothing and startRoutine refuses, so destructors run below cannot
  // bring in new work.
  tearingDown_ = true;
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  // Routine frames are destroyed ahead of the objects, because the locals in a frame may still
  // refer to their host when they are destructed.
  routines_.clear();
  behaviours_.clear();
  running_.clear();
  pendingStart_.clear();
  roots_.clear();
  templates_.clear();
  tagged_.clear();
  slots_.clear();
  services_.clear();
  // If this world was the current one, the world it was constructed over takes its place;
  // otherwise the current one stays.
  current_ = (prev == this) ? previous_ : prev;
}

World& World::current() {
  if (!current_) throw MissingReference("no world is running");
  return *current_;
}

World* World::currentOrNull() { return current_; }

// ---- objects -----------------------------------------------------------------------------------

Object* World::allocate(std::string name) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    // A reused slot keeps the generation that runDestruction raised, so the new object's id
    // differs from that of the slot's former occupant.
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.object.reset(new Object(this, ObjectId{serial_, index, s.generation}, std::move(name)));
  ++liveCount_;
  ++hierarchyVersion_;
  return s.object.get();
}

Object* World::create(std::string name, Object* parent) {
  Object* o = allocate(std::move(name));
  if (parent) {
    o->parent_ = parent;
    // A child takes the template flag of its parent, so whatever is built under a template belongs
    // to the template too. Only parentless objects are listed in roots_.
    o->template_ = parent->template_;
    parent->children_.push_back(o);
  } else {
    roots_.push_back(o);
  }
  return o;
}

Object* World::createTemplate(std::string name) {
  Object* o = allocate(std::move(name));
  o->template_ = true;
  // Kept out of roots_, which is why findByName and unloadScene never come across templates.
  templates_.push_back(o);
  return o;
}

void World::copyTree(const Object& src, Object* dstParent, RefRemap& remap,
                     std::vector<Object*>& made, bool isRoot) {
  Object* dst = create(isRoot ? cloneName(src.name()) : src.name(), dstParent);
  if (!dstParent) dst->template_ = false;
  dst->active_ = src.active_;
  dst->localPos_ = src.localPos_;
  dst->localRot_ = src.localRot_;
  dst->localScale_ = src.localScale_;
  dst->touch();
  dst->touchActive();
  if (!src.tag_.empty()) dst->setTag(src.tag_);
  // Each source object and component is paired with its copy here; instantiate uses the pairs once
  // the whole tree exists.
  remap.objects[&src] = dst;
  made.push_back(dst);
  for (const auto& c : src.components_) {
    std::unique_ptr<Component> copy = c->clone();
    if (!copy) continue;
    remap.components[c.get()] = copy.get();
    dst->attach(std::move(copy));
  }
  for (const Object* child : src.children_) copyTree(*child, dst, remap, made, false);
}

Object* World::instantiate(const Object& source, Object* parent) {
  RefRemap remap;
  std::vector<Object*> made;
  made.reserve(32);
  // While this count is above zero, onAttached does not wake behaviours. Waking has to wait until
  // the references are remapped, or onWake could see pointers into the source tree. It is a count
  // rather than a flag so that nested copies work.
  ++copying_;
  copyTree(source, parent, remap, made, true);
  --copying_;
  // A separate pass, because a component may refer to an object or component that is copied after
  // it.
  for (Object* o : made)
    for (auto& c : o->components_) c->remapRefs(remap);
  // copyTree records an object before its children, so the first entry is the root of the copy.
  Object* root = made.front();
  if (root->activeInHierarchy()) root->wakeTree();
  return root;
}

void World::destroy(Object* object) {
  if (!object || object->pendingDestroy_ || tearingDown_) return;
  std::vector<Object*> stack{object};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    // The whole subtree is marked at once, so tag and name lookups skip it from now on, although
    // ids still resolve until runDestruction frees the objects. Only the top object is queued; its
    // descendants are collected again from there.
    o->pendingDestroy_ = true;
    for (Object* c : o->children_) stack.push_back(c);
  }
  destroyQueue_.push_back(object);
}

bool World::isAlive(const ObjectId& id) const {
  // The serial rejects ids from other worlds, the bounds test guards the index, and the generation
  // rejects ids whose slot has since been freed or reused.
  if (tearingDown_ || id.world != serial_ || id.index >= slots_.size()) return false;
  const Slot& s = slots_[id.index];
  return s.object && s.generation == id.generation;
}

Object* World::resolve(const ObjectId& id) const {
  return isAlive(id) ? slots_[id.index].object.get() : nullptr;
}

void World::unloadScene() {
  const std::vector<Object*> roots = roots_;
  for (Object* r : roots)
    if (!r->keep_) destroy(r);
}

Object* World::findWithTag(std::string_view tag) const {
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return nullptr;
  // Objects are listed in the order they received the tag, so the earliest one that is active
  // wins.
  for (Object* o : it->second)
    if (!o->pendingDestroy_ && o->activeInHierarchy()) return o;
  return nullptr;
}

void World::findAllWithTag(std::string_view tag, std::vector<Object*>& out) const {
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return;
  // Matches are appended; what the caller already has in out stays there.
  for (Object* o : it->second)
    if (!o->pendingDestroy_ && o->activeInHierarchy()) out.push_back(o);
}

namespace {
// Depth first, parent before children, in child order; inactive or doomed subtrees are skipped.
// Recursive rather than over an explicit stack, so that a lookup allocates nothing.
Object* findActiveNamed(const std::vector<Object*>& list, std::string_view name) {
  for (Object* o : list) {
    // Testing only the object's own flag is enough, since the walk never goes below an inactive
    // parent.
    if (!o->activeSelf() || o->pendingDestroy()) continue;
    if (o->name() == name) return o;
    if (Object* hit = findActiveNamed(o->children(), name)) return hit;
  }
  return nullptr;
}
}  // namespace

Object* World::findByName(std::string_view name) const { return findActiveNamed(roots_, name); }

void World::markTemplate(Object* o, bool tmpl) {
  o->template_ = tmpl;
  for (Object* c : o->children_) markTemplate(c, tmpl);
}

void World::onTagChanged(Object* o, const std::string& oldTag) {
  if (!oldTag.empty()) {
    auto& v = tagged_[oldTag];
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
  }
  if (!o->tag_.empty()) tagged_[o->tag_].push_back(o);
}

void World::onReparented(Object* o, Object* oldParent) {
  ++hierarchyVersion_;
  // parent_ already holds the new parent when this runs. With no old parent the object was listed
  // at top level, so it leaves those lists before being filed again.
  if (!oldParent) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
    templates_.erase(std::remove(templates_.begin(), templates_.end(), o), templates_.end());
  }
  if (o->parent_) {
    const bool tmpl = o->parent_->template_;
    // The flag follows the new parent through the whole subtree: moving an object under a template
    // makes it a template, and moving it under a live object makes it live. Without a new parent
    // the object keeps its flag, which picks the list below.
    if (o->template_ != tmpl) markTemplate(o, tmpl);  // recursion, no allocation
  } else if (o->template_) {
    templates_.push_back(o);
  } else {
    roots_.push_back(o);
  }
}

// ---- behaviours --------------------------------------------------------------------------------

void World::onAttached(Behaviour* b) {
  // A rising number that fixes the update order for good, however late the behaviour is started.
  b->attachOrder_ = ++attached_;
  behaviours_.push_back(b);
  if (copying_ == 0 && b->owner()->activeInHierarchy()) wake(b);
}

void World::wake(Behaviour* b) {
  if (b->woken_ || b->destroyed_) return;
  // Set before the callback, so that a wake reached again from inside onWake returns at once.
  // Queuing first also puts this behaviour ahead of those its onWake creates.
  b->woken_ = true;
  pendingStart_.push_back(b);
  guarded(b->typeName(), [&] { b->onWake(); });
}

void World::runStarts() {
  // Works on a copy because onFirstFrame may wake further behaviours. Those land in the emptied
  // pendingStart_ and start in the next step, as do the inactive ones put back below.
  startSnapshot_.assign(pendingStart_.begin(), pendingStart_.end());
  pendingStart_.clear();
  for (Behaviour* b : startSnapshot_) {
    if (b->destroyed_ || b->started_) continue;
    if (b->isActive()) {
      b->started_ = true;
      // Mostly the newest of all; otherwise into its place by attach order.
      auto at = running_.end();
      // With orders 3, 7 and 9 running, a behaviour of order 5 goes in before 7, while one of
      // order 12 skips the search and is appended.
      if (!running_.empty() && running_.back()->attachOrder_ > b->attachOrder_)
        at = std::upper_bound(running_.begin(), running_.end(), b,
                              [](const Behaviour* x, const Behaviour* y) {
                                return x->attachOrder_ < y->attachOrder_;
                              });
      running_.insert(at, b);
      guarded(b->typeName(), [&] { b->onFirstFrame(); });
    } else {
      pendingStart_.push_back(b);
    }
  }
}

void World::runUpdates(bool late) {
  snapshot_.assign(running_.begin(), running_.end());
  for (Behaviour* b : snapshot_) {
    // Tested right before each call, so a behaviour switched off by an earlier one in the same
    // pass is skipped in that pass.
    if (!b->started_ || b->destroyed_ || !b->isActive()) continue;
    if (late)
      guarded(b->typeName(), [&] { b->onLateUpdate(); });
    else
      guarded(b->typeName(), [&] { b->onUpdate(); });
  }
}

// ---- routines ----------------------------------------------------------------------------------

RoutineId World::startRoutine(Behaviour* host, Routine routine) {
  // The coroutine frame now belongs to this world, so every path from here has to store the handle
  // or destroy it.
  Routine::Handle h = routine.release();
  if (!h) return 0;
  if (!host || host->destroyed_ || tearingDown_) {
    h.destroy();
    return 0;
  }
  const RoutineId id = nextRoutineId_++;
  routines_.push_back({h, host, id, false});
  const size_t index = routines_.size() - 1;
  // The first part runs now. A routine that finishes, fails or is stopped during it has no slot
  // handle left, so the caller gets 0.
  return resumeRoutine(routines_[index]) ? id : 0;
}

bool World::resumeRoutine(RoutineSlot& slotRef) {
  // The slot vector may grow while the routine runs (it may start others): keep the index.
  const size_t index = static_cast<size_t>(&slotRef - routines_.data());
  Routine::Handle h = slotRef.handle;
  // A stack, because a routine may start another from inside its own run. The stop functions look
  // here to learn which frames are executing.
  runningStack_.push_back(slotRef.id);
  h.promise().wait = Routine::promise_type::Wait::None;
  h.resume();
  runningStack_.pop_back();
  RoutineSlot& slot = routines_[index];
  if (auto err = h.promise().error) {
    h.promise().error = nullptr;
    try {
      std::rethrow_exception(err);
    } catch (const std::exception& e) {
      reportException(slot.host ? slot.host->typeName() : "routine", e.what());
    } catch (...) {
      reportException(slot.host ? slot.host->typeName() : "routine", "unknown error");
    }
    // The final suspend keeps a finished frame allocated, so it must be destroyed by hand. The
    // slot is only emptied, not erased, because outer calls of resumeRoutine still hold indexes
    // into the vector.
    h.destroy();
    slot.handle = {};
    routinesDirty_ = true;
    return false;
  }
  if (h.done() || slot.stopRequested) {
    h.destroy();
    slot.handle = {};
    routinesDirty_ = true;
    return false;
  }
  return true;
}

void World::stopRoutine(Behaviour* host, RoutineId id) {
  for (auto& r : routines_) {
    if (r.id != id || r.host != host || !r.handle) continue;
    if (isRunning(id)) {
      // Destroying a coroutine that is executing is undefined behaviour, so the request is noted
      // and resumeRoutine destroys the frame once control comes back.
      r.stopRequested = true;
    } else {
      r.handle.destroy();
      r.handle = {};
      routinesDirty_ = true;
    }
  }
}

void World::stopAllRoutines(Behaviour* host) {
  for (auto& r : routines_) {
    if (r.host != host || !r.handle) continue;
    if (isRunning(r.id)) {
      r.stopRequested = true;
    } else {
      r.handle.destroy();
      r.handle = {};
      routinesDirty_ = true;
    }
  }
}

bool World::isRunning(RoutineId id) const {
  return std::find(runningStack_.begin(), runningStack_.end(), id) != runningStack_.end();
}

size_t World::routineCount() const {
  size_t n = 0;
  for (const auto& r : routines_)
    if (r.handle) ++n;
  return n;
}

void World::runRoutines() {
  using Wait = Routine::promise_type::Wait;
  // Indexed because a resumed routine may start others and grow the vector. These are visited in
  // this same loop, but the frame test below holds back any that began a wait in this frame.
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineSlot& r = routines_[i];
    if (!r.handle || r.stopRequested) continue;
    // The game clock runs on while the host is inactive, so a seconds wait may already be over
    // when the host becomes active again.
    if (!r.host->isActive()) continue;
    const auto& p = r.handle.promise();
    if (p.frame >= frame_) continue;  // suspended during this frame: resumes in a later one
    // The small margin absorbs rounding in the summed clock: with until at 2.5, a time of
    // 2.4999999995 counts as reached.
    if (p.wait == Wait::Seconds && time_ + 1e-9 < p.until) continue;
    resumeRoutine(r);
  }
  if (routinesDirty_ && runningStack_.empty()) {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const RoutineSlot& s) { return !s.handle; }),
                    routines_.end());
    routinesDirty_ = false;
  }
}

// ---- destruction -------------------------------------------------------------------------------

void World::runDestruction() {
  // Repeats because onDestroy may destroy further objects, which then form the next batch.
  // Swapping the queue out keeps those additions apart from the batch being walked.
  while (!destroyQueue_.empty()) {
    std::vector<Object*> batch;
    batch.swap(destroyQueue_);
    // Whole subtrees, parents before children.
    std::vector<Object*> doomed;
    for (Object* root : batch) {
      std::vector<Object*> stack{root};
      while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        doomed.push_back(o);
        // Pushed in reverse so that the stack yields the children in their own order.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
      }
    }
    for (Object* o : doomed)
      for (auto& c : o->components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get()))
          if (b->woken_ && !b->destroyed_) guarded(b->typeName(), [&] { b->onDestroy(); });
    for (Object* o : doomed)
      for (auto& c : o->components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) b->destroyed_ = true;
    // Frames go while their hosts still exist, since runRoutines and this test both read through
    // the host pointer.
    for (auto& r : routines_) {
      if (r.handle && r.host->destroyed_) {
        r.handle.destroy();
        r.handle = {};
      }
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const RoutineSlot& s) { return !s.handle; }),
                    routines_.end());
    auto gone = [](Behaviour* b) { return b->destroyed_; };
    // These lists hold plain pointers, so entries must leave before the objects that own the
    // behaviours are freed.
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), gone),
                      behaviours_.end());
    running_.erase(std::remove_if(running_.begin(), running_.end(), gone), running_.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), gone),
                        pendingStart_.end());
    // Only the tops of the subtrees need unlinking from something that stays; inner links vanish
    // with the objects.
    for (Object* root : batch) {
      if (Object* p = root->parent_) {
        auto& v = p->children_;
        v.erase(std::remove(v.begin(), v.end(), root), v.end());
        // A parent destroyed in the same batch goes too; it is handled by its own entry.
      } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), root), roots_.end());
        templates_.erase(std::remove(templates_.begin(), templates_.end(), root), templates_.end());
      }
      root->parent_ = nullptr;
      root->touch();
      root->touchActive();
    }
    for (Object* o : doomed) {
      if (!o->tag_.empty()) {
        auto& v = tagged_[o->tag_];
        v.erase(std::remove(v.begin(), v.end(), o), v.end());
      }
    }
    // Free each object once, even when it appears under two roots of the batch.
    for (Object* o : doomed) {
      Slot& s = slots_[o->id_.index];
      if (s.object.get() != o) continue;
      // Outdates every id given out for this object: if the slot was at generation 3, it is now at
      // 4 and isAlive rejects the old id.
      ++s.generation;
      freeSlots_.push_back(o->id_.index);
      --liveCount_;
      ++hierarchyVersion_;
      s.object.reset();
    }
  }
}

// ---- frame -------------------------------------------------------------------------------------

void World::addPhaseHook(Phase phase, Service* service) {
  // Hooks run in the order they were added. Only the pointer is kept, so the service has to
  // outlive the steps that call it.
  hooks_[static_cast<int>(phase)].push_back(service);
}

void World::reportException(const char* what, const char* message) {
  log::error(LogCategory::Engine, std::string(what) + ": " + message);
}

void World::step(float dt) {
  World* prev = current_;
  current_ = this;
  // Written as a negation so that NaN becomes 0 as well as negative values. The cap below turns a
  // hitch of 0.5 seconds into a step of 0.1.
  if (!(dt > 0.f)) dt = 0.f;
  if (dt > 0.1f) dt = 0.1f;
  ++frame_;
  unscaledDelta_ = dt;
  realTime_ += dt;
  input_.beginFrame(frame_);
  // While paused, the frame number, real time and input still advance, but game time does not. No
  // phase runs, so queued destruction waits too. stepOnce_ lets one full step through.
  if (paused_ && !stepOnce_) {
    delta_ = 0.f;
    current_ = prev;
    return;
  }
  stepOnce_ = false;
  delta_ = dt * timeScale_;
  time_ += delta_;

  auto hooks = [&](Phase ph) {
    // Index loop: a service made during a phase may register for the same phase.
    auto& list = hooks_[static_cast<int>(ph)];
    for (size_t i = 0; i < list.size(); ++i) {
      Service* s = list[i];
      guarded("service", [&] { s->onPhase(ph, delta_); });
    }
  };
  hooks(Phase::Triggers);
  // Starts come before updates, so a new behaviour gets onFirstFrame and its first onUpdate in the
  // same step.
  runStarts();
  runUpdates(false);
  runRoutines();
  hooks(Phase::Tweens);
  hooks(Phase::Animation);
  hooks(Phase::Effects);
  // Late updates follow tweens, animation and effects, so they see what those phases changed.
  // Destruction comes last, which keeps objects destroyed during the step in their slots until all
  // phases are through.
  runUpdates(true);
  runDestruction();
  current_ = prev;
}

}  // namespace eng
