/*
 * Recycles world objects through one queue per group, so that a request can take back an old
 * object in place of a new copy. DestoryGameObject queues and deactivates an object;
 * CreateGameObject looks in the queue named after the template and copies the template if nothing
 * inactive waits there. ObjectPoolDic holds the queues and index_ their positions, so the two must
 * change together. An object handed out leaves its queue until it is returned.
 */
#include "game/world/object_pool.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/foundation/extend.h"

namespace Velquin::Manager {
namespace {

// Whether `go` waits in `queue`. A walk of one group's queue (a few dozen entries) costs less
// than keeping a set, and allocates nothing.
bool Holds(const std::deque<eng::Ref<eng::Object>>& queue, const eng::Object* go) {
  // The id is compared as well as the address, so a stale entry does not match a new object at the
  // same address.
  for (const auto& ref : queue)
    if (ref.raw() == go && ref.owner() == go->id()) return true;
  return false;
}

}  // namespace

void ObjectPool::onWake() {
  Singleton<ObjectPool>::onWake();
  ObjectPoolDic.clear();
  index_.clear();
}

std::string_view ObjectPool::GroupKey(std::string_view name) {
  // A copy named "Rock(7)" goes to group "Rock". CreateGameObject looks up the template's uncut
  // name, so a template needs a name without "(" for its returned copies to be found.
  const auto paren = name.find('(');
  return paren == std::string_view::npos ? name : name.substr(0, paren);
}

ObjectPool::Queue* ObjectPool::FindQueue(std::string_view key) {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &ObjectPoolDic[it->second].second;
}

ObjectPool::Queue& ObjectPool::QueueFor(const std::string& key) {
  if (Queue* q = FindQueue(key)) return *q;
  index_.emplace(key, ObjectPoolDic.size());
  // Adding at the end of a deque keeps references to its elements valid, so queue pointers from
  // FindQueue outlive new groups.
  ObjectPoolDic.emplace_back(key, Queue{});
  return ObjectPoolDic.back().second;
}

eng::Object* ObjectPool::CreateGameObject(eng::Object* go) {
  const std::string name = go ? go->name() : std::string();
  Queue* queue = go ? FindQueue(name) : nullptr;
  if (queue) {
    // One pass through the queue: the first inactive object is handed out; active ones (made
    // active while pooled) go back to the tail; destroyed ones are dropped.
    for (size_t n = queue->size(); n > 0; --n) {
      // With A active, B destroyed, then C and D inactive, A moves to the tail, B is dropped and C
      // is handed out, leaving D, A.
      eng::Ref<eng::Object> ref = queue->front();
      queue->pop_front();
      eng::Object* o = ref.get();
      if (!o) continue;
      if (!o->activeSelf()) {
        o->setActive(true);
        return o;
      }
      queue->push_back(ref);
    }
  }
  try {
    if (!go) throw eng::MissingReference("the template is missing");
    eng::Object* made = eng::World::current().instantiate(*go);
    ++created_;
    if (!queue) QueueFor(name);
    return made;
  } catch (const std::exception& e) {
    eng::log::error("CreateError[" + name + "] => " + e.what());
    return nullptr;
  }
}

void ObjectPool::DestoryGameObject(eng::Object* go) {
  if (!go) eng::throwMissingReference("Object");
  const std::string key(GroupKey(go->name()));
  Queue& queue = QueueFor(key);
  if (Holds(queue, go)) {
    // Queuing it again would let two later requests receive the same object.
    eng::log::error("ObjectPool: " + go->name() + " is already in the pool; second return ignored");
    return;
  }
  queue.push_back(eng::Ref<eng::Object>(go));
  // Being inactive is what makes a queued object available: CreateGameObject passes over active
  // ones.
  go->setActive(false);
  eng::Object* holder = Holder(key);
  if (!holder) holder = eng::World::current().create(key, &object());
  Util::Tools::Extend::SetParent(go, holder);
}

void ObjectPool::SetAllActive(bool active) {
  // One turn of each queue: live objects keep their place in the order, destroyed ones drop out.
  for (auto& [key, queue] : ObjectPoolDic) {
    // The count is taken before the turn, so objects put back at the tail are not visited twice.
    for (size_t n = queue.size(); n > 0; --n) {
      eng::Ref<eng::Object> ref = queue.front();
      queue.pop_front();
      if (eng::Object* o = ref.get()) {
        o->setActive(active);
        queue.push_back(ref);
      }
    }
  }
}

void ObjectPool::DestoryAll() { SetAllActive(false); }

void ObjectPool::ResetGameObject(const std::string& name, eng::Object* parent) {
  Queue* queue = FindQueue(name);
  if (!queue) throw std::out_of_range("ObjectPool has no group " + name);
  while (!queue->empty()) {
    eng::Ref<eng::Object> ref = queue->front();
    queue->pop_front();
    if (eng::Object* o = ref.get()) {
      o->setActive(true);
      Util::Tools::Extend::SetParent(o, parent);
    }
  }
}

void ObjectPool::ResetGameObject() { SetAllActive(true); }

void ObjectPool::ClearAll() {
  for (auto& [key, queue] : ObjectPoolDic) {
    while (!queue.empty()) {
      eng::Ref<eng::Object> ref = queue.front();
      queue.pop_front();
      if (eng::Object* o = ref.get()) eng::World::current().destroy(o);
    }
  }
}

std::vector<eng::Object*> ObjectPool::Queued(const std::string& key) const {
  std::vector<eng::Object*> out;
  auto it = index_.find(key);
  if (it == index_.end()) return out;
  for (const auto& ref : ObjectPoolDic[it->second].second)
    if (eng::Object* o = ref.get()) out.push_back(o);
  return out;
}

size_t ObjectPool::QueuedCount() const {
  size_t n = 0;
  for (const auto& group : ObjectPoolDic)
    for (const auto& ref : group.second) n += ref.get() != nullptr;
  return n;
}

eng::Object* ObjectPool::Holder(const std::string& key) const {
  // A holder awaiting destruction is skipped, so the caller makes a fresh one and returned objects
  // do not go down with the old.
  for (eng::Object* c : object().children())
    if (c->name() == key && !c->pendingDestroy()) return c;
  return nullptr;
}

}  // namespace Velquin::Manager
