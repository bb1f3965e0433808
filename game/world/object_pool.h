// Keeps objects made from templates for reuse, grouped by the template's name: a returned object
// is deactivated and hung under a holder child (named with the group key) of the pool's object;
// a request hands back an inactive queued object of that group, or makes a new one. Queued
// objects are owned by the pool; handed-out ones by whoever placed them. The pool never places
// what it hands out. A second return of an object that is already queued is ignored (error line).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/string_hash.h"
#include "game/foundation/singleton.h"

namespace Velquin::Manager {

class ObjectPool : public Singleton<ObjectPool> {
 public:
  ENG_COMPONENT(ObjectPool)

  // An active object of template `go`: the first inactive queued one of its group (taken out of
  // the queue), else a new copy. A creation error is logged ("CreateError[...] => ...") and
  // answered with null.
  eng::Object* CreateGameObject(eng::Object* go);
  // Takes `go` back: queued at the tail of its group (name before the first "("), deactivated,
  // re-parented under the group's holder keeping its world placement.
  void DestoryGameObject(eng::Object* go);
  // Deactivates every queued object, keeping it queued in its order.
  void DestoryAll();
  // Hands out every queued object of group `name` at once, activated, under `parent`.
  // Throws std::out_of_range when no group has that name.
  void ResetGameObject(const std::string& name, eng::Object* parent);
  // Activates every queued object, keeping it queued (requests then skip them).
  void ResetGameObject();
  // Destroys every queued object; groups and holders remain.
  void ClearAll();

  // The group key of an object name: the part before the first "(".
  static std::string_view GroupKey(std::string_view name);
  // Queued objects of a group, head first (empty for an unknown group). For tools and tests.
  std::vector<eng::Object*> Queued(const std::string& key) const;
  // The holder child of a group, or null when nothing was returned under that key yet.
  eng::Object* Holder(const std::string& key) const;
  // Objects queued in all groups (inactive or not).
  size_t QueuedCount() const;
  // Number of objects made by CreateGameObject since the pool woke.
  size_t createdCount() const { return created_; }

 protected:
  void onWake() override;

 private:
  using Queue = std::deque<eng::Ref<eng::Object>>;
  Queue& QueueFor(const std::string& key);
  Queue* FindQueue(std::string_view key);
  // Turns every live pooled object on or off, keeping each queue's order.
  void SetAllActive(bool active);

  // Groups in the order they were first registered, and the index by key.
  std::deque<std::pair<std::string, Queue>> ObjectPoolDic;
  eng::StringMap<size_t> index_;
  size_t created_ = 0;
};

}  // namespace Velquin::Manager
