// Scene objects, the components attached to them and handles that outlive them.
// An Object has a name, a tag, an own active flag, a parent and ordered children, a transform
// (local position / rotation / scale, world values derived through the parents) and components.
// The World owns every object; destruction is deferred to the end of the frame. Anything that may
// outlive its object is held as a Ref<T>, whose get() is null once the object is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class World;
class Object;
class Component;
class Collider;

// Identifies an object across its lifetime: the world it lives in, its slot and the slot's use.
struct ObjectId {
  uint32_t world = 0;
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
};

// Liveness test for an id in the current world.
bool isAlive(const ObjectId& id);

// A handle to an object or a component that tests whether its object still exists.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : ptr_(o.raw()), owner_(o.owner()) {}

  void reset(T* p = nullptr);
  // The target, or null when it was never set or its object has been destroyed.
  T* get() const { return (ptr_ && isAlive(owner_)) ? ptr_ : nullptr; }
  T* operator->() const { return checked(); }
  T& operator*() const { return *checked(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }

  // The stored pointer without the liveness test (for remapping copies only).
  T* raw() const { return ptr_; }
  const ObjectId& owner() const { return owner_; }

 private:
  T* checked() const;
  T* ptr_ = nullptr;
  ObjectId owner_{};
};

// Thrown when a destroyed or empty reference is used; the frame loop logs it and goes on.
class MissingReference : public std::exception {
 public:
  explicit MissingReference(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};
[[noreturn]] void throwMissingReference(const char* typeName);

// Maps objects and components of a template to those of its copy, for Ref fields of clones.
class RefRemap {
 public:
  template <class T>
  void operator()(Ref<T>& ref) const;
  template <class T>
  void operator()(std::vector<Ref<T>>& refs) const {
    for (auto& r : refs) (*this)(r);
  }
  Object* map(const Object* o) const;
  Component* map(const Component* c) const;

  std::unordered_map<const Object*, Object*> objects;
  std::unordered_map<const Component*, Component*> components;
};

// Base of everything attached to an object. Components are owned by their object.
class Component {
 public:
  Component() = default;
  // Copies carry the values set with the scene, never the runtime link to an owner.
  Component(const Component&) : owner_(nullptr) {}
  Component& operator=(const Component&) { return *this; }
  virtual ~Component() = default;

  Object& object() const { return *owner_; }
  Object* owner() const { return owner_; }

  // A copy for template instantiation; null means the component is not copied.
  virtual std::unique_ptr<Component> clone() const { return nullptr; }
  // Re-points Ref fields that pointed inside the template at the copy's own objects.
  virtual void remapRefs(const RefRemap&) {}
  // The class name for error messages.
  virtual const char* typeName() const { return "Component"; }

 private:
  friend class Object;
  Object* owner_ = nullptr;
};

// Declares clone() and typeName() for a component class that can be copied with templates.
#define ENG_COMPONENT(T)                                                                        \
  std::unique_ptr<eng::Component> clone() const override { return std::make_unique<T>(*this); } \
  const char* typeName() const override { return #T; }

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  // ---- identity ------------------------------------------------------------------------------
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  ObjectId id() const { return id_; }
  World& world() const { return *world_; }
  // Part of a template (a hierarchy kept out of the live scene): never woken, never updated.
  bool isTemplate() const { return template_; }
  // Destruction requested this frame; the object still exists until the end of the frame.
  bool pendingDestroy() const { return pendingDestroy_; }
  void keepAcrossLoads() { keep_ = true; }
  bool keptAcrossLoads() const { return keep_; }

  // ---- activation ----------------------------------------------------------------------------
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  // Activating wakes behaviours that have not woken yet (depth first, parents first).
  void setActive(bool active);

  // ---- hierarchy -----------------------------------------------------------------------------
  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Object* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  int siblingIndex() const;
  // Re-parents; with keepWorld the world position, rotation and scale stay as they were.
  void setParent(Object* parent, bool keepWorld = true);
  // Descendant by name path ("EndDoor/EndFutureDoor"); inactive ones included; null if none.
  Object* find(std::string_view path) const;
  // Every active object of this hierarchy, depth first, this object first (none if inactive).
  void collectActive(std::vector<Object*>& out) const;
  std::vector<Object*> activeHierarchy() const {
    std::vector<Object*> v;
    collectActive(v);
    return v;
  }
  // Full path from the scene root, for messages.
  std::string path() const;

  // ---- transform -----------------------------------------------------------------------------
  const Vec3& localPosition() const { return localPos_; }
  void setLocalPosition(const Vec3& p) {
    localPos_ = p;
    touch();
  }
  const Quat& localRotation() const { return localRot_; }
  void setLocalRotation(const Quat& q) {
    localRot_ = glm::normalize(q);
    touch();
  }
  const Vec3& localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s) {
    localScale_ = s;
    touch();
  }
  Vec3 localEulerAngles() const { return quatToEuler(localRot_); }
  void setLocalEulerAngles(const Vec3& deg) {
    localRot_ = eulerToQuat(deg);
    touch();
  }

  Mat4 localMatrix() const;
  Mat4 worldMatrix() const;
  Vec3 position() const;
  void setPosition(const Vec3& world);
  Quat rotation() const;
  void setRotation(const Quat& world);
  Vec3 eulerAngles() const { return quatToEuler(rotation()); }
  void setEulerAngles(const Vec3& deg) { setRotation(eulerToQuat(deg)); }
  // World scale, ignoring shear from rotated non-uniform parents.
  Vec3 lossyScale() const;
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  Vec3 forward() const { return rotation() * kForward; }
  // Moves by `delta` given in this object's own axes (world units, unscaled).
  void translateLocal(const Vec3& delta) { setPosition(position() + rotation() * delta); }
  void translateWorld(const Vec3& delta) { setPosition(position() + delta); }
  // Turns so that +z points at `target`.
  void lookAt(const Vec3& target, const Vec3& up = kUp);
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;

  // ---- components ----------------------------------------------------------------------------
  // Attaches and, if the object is active in the scene, wakes a behaviour at once.
  template <class T, class... Args>
  T* add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  Component* attach(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* get() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // First T on this object or a descendant (depth first); inactive objects only when asked.
  template <class T>
  T* getInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy() && !template_) return nullptr;
    if (T* t = get<T>()) return t;
    for (Object* c : children_) {
      if (!includeInactive && !c->activeSelf()) continue;
      if (T* t = c->template getInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  void getAllInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !active_) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Object* ch : children_) ch->template getAllInChildren<T>(out, includeInactive);
  }
  // First T on this object or an ancestor.
  template <class T>
  T* getInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (T* t = o->get<T>()) return t;
    return nullptr;
  }

 private:
  friend class World;
  Object(World* world, ObjectId id, std::string name);
  void wakeTree();
  // The local transform or the parent changed: this object's and its descendants' world values
  // are worked out again when next asked for. A node whose cached values are out of date has
  // every descendant out of date too, so the walk stops at the first one that already is.
  void touch();
  // The same for whether this object and every parent are switched on.
  void touchActive();
  bool chainActive() const;

  World* world_;
  ObjectId id_;
  std::string name_;
  std::string tag_;
  bool active_ = true;
  bool template_ = false;
  bool pendingDestroy_ = false;
  bool keep_ = false;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  Vec3 localPos_{0.f};
  Quat localRot_{1.f, 0.f, 0.f, 0.f};
  Vec3 localScale_{1.f};
  // World values kept from the last time they were asked for (the same arithmetic as working
  // them out through every parent each time, so the results are bit for bit the same).
  mutable Mat4 worldMatrix_{1.f};
  mutable Quat worldRot_{1.f, 0.f, 0.f, 0.f};
  mutable bool matrixStale_ = true, rotationStale_ = true;
  mutable bool chainActive_ = true, chainStale_ = true;  // this object and every parent active
  std::vector<std::unique_ptr<Component>> components_;
};

// ---- Ref implementation ----------------------------------------------------------------------

template <class T>
void Ref<T>::reset(T* p) {
  ptr_ = p;
  if (!p) {
    owner_ = {};
  } else if constexpr (std::is_base_of_v<Object, T>) {
    owner_ = p->id();
  } else {
    owner_ = p->owner() ? p->owner()->id() : ObjectId{};
  }
}

template <class T>
T* Ref<T>::checked() const {
  T* p = get();
  if (!p) throwMissingReference(typeid(T).name());
  return p;
}

template <class T>
void RefRemap::operator()(Ref<T>& ref) const {
  T* p = ref.raw();
  if (!p) return;
  if constexpr (std::is_base_of_v<Object, T>) {
    if (Object* m = map(p)) ref.reset(static_cast<T*>(m));
  } else {
    if (Component* m = map(p)) ref.reset(static_cast<T*>(m));
  }
}

}  // namespace eng
