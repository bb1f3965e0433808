/*
 * Keeps the scene tree: parent and child links, transforms, active state and attached components.
 * Local values are what an object stores; world values and the active state of the whole parent
 * chain are worked out through the parents when asked for, and partly cached. Switching an object
 * on or moving it under another parent ends by waking the behaviours that have become active. The
 * World is told of tag changes, new parents and attached behaviours after the object's own fields
 * are updated.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/world.h"

namespace eng {

// With no current world every id counts as dead, so every Ref then reads as null.
bool isAlive(const ObjectId& id) {
  World* w = World::currentOrNull();
  return w && w->isAlive(id);
}

void throwMissingReference(const char* typeName) {
  throw MissingReference(std::string("reference to a destroyed or missing ") + typeName);
}

// Null means the object lies outside the copied template; RefRemap then leaves that reference as
// it was.
Object* RefRemap::map(const Object* o) const {
  auto it = objects.find(o);
  return it == objects.end() ? nullptr : it->second;
}

Component* RefRemap::map(const Component* c) const {
  auto it = components.find(c);
  return it == components.end() ? nullptr : it->second;
}

Object::Object(World* world, ObjectId id, std::string name)
    : world_(world), id_(id), name_(std::move(name)) {}

Object::~Object() = default;

void Object::setTag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  world_->onTagChanged(this, old);
}

bool Object::activeInHierarchy() const { return !template_ && chainActive(); }

bool Object::chainActive() const {
  if (chainStale_) {
    // An inactive object does not ask its parent, so it can be up to date below a stale one. Its
    // false holds whatever the parents do, and switching it on marks it stale again.
    chainActive_ = active_ && (!parent_ || parent_->chainActive());
    chainStale_ = false;
  }
  return chainActive_;
}

void Object::touchActive() {
  if (chainStale_) return;
  chainStale_ = true;
  for (Object* c : children_) c->touchActive();
}

void Object::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  touchActive();
  // Under an inactive parent nothing wakes yet; wakeTree gets here when that parent is switched
  // on.
  if (active && activeInHierarchy()) wakeTree();
}

// Wakes this object's behaviours before its children's, and skips those already woken, so repeated
// activation wakes nothing twice.
void Object::wakeTree() {
  // Index loops: a wake may add components or children.
  for (size_t i = 0; i < components_.size(); ++i)
    if (auto* b = dynamic_cast<Behaviour*>(components_[i].get()))
      if (!b->woken()) world_->wake(b);
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->active_ && !children_[i]->pendingDestroy_) children_[i]->wakeTree();
}

int Object::siblingIndex() const {
  if (!parent_) return 0;
  const auto& v = parent_->children_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

// The object becomes the last child of its new parent. Asking for the current parent or for one
// inside its own subtree changes nothing.
void Object::setParent(Object* parent, bool keepWorld) {
  if (parent == parent_) return;
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Read before the links change, while they still follow from the old parent.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  Object* old = parent_;
  if (old) {
    auto& v = old->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  parent_ = parent;
  if (parent) parent->children_.push_back(this);
  touch();
  touchActive();
  // World placement is not yet restored here: during this call the old local values apply under
  // the new parent.
  world_->onReparented(this, old);
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    const Vec3 ps = parent ? parent->lossyScale() : Vec3(1.f);
    // World scale 6 under a parent scale of 2 gives local 3. On an axis where the parent's scale
    // is zero, the world value is used to avoid dividing by it.
    localScale_ = {ps.x != 0.f ? ws.x / ps.x : ws.x, ps.y != 0.f ? ws.y / ps.y : ws.y,
                   ps.z != 0.f ? ws.z / ps.z : ws.z};
    touch();
  }
  if (active_ && !template_ && activeInHierarchy()) wakeTree();
}

// For "A/B" it finds child A, then B below it. The first child with a matching name is followed
// without going back to try a namesake, and an empty path gives this object.
Object* Object::find(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (const Object* c : cur->children_) {
      if (c->name_ == part && !c->pendingDestroy_) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(cur);
}

void Object::collectActive(std::vector<Object*>& out) const {
  if (!template_ && !activeInHierarchy()) return;
  // activeInHierarchy is false throughout a template, so there the object's own flag decides.
  if (template_ && !active_) return;
  out.push_back(const_cast<Object*>(this));
  for (const Object* c : children_)
    if (c->active_) c->collectActive(out);
}

std::string Object::path() const {
  std::string p = name_;
  for (const Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

Mat4 Object::localMatrix() const {
  Mat4 m = glm::mat4_cast(localRot_);
  // Scaling the rotation's columns applies scale first, then rotation, then the translation in the
  // last column.
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = Vec4(localPos_, 1.f);
  return m;
}

void Object::touch() {
  if (matrixStale_ && rotationStale_) return;
  matrixStale_ = rotationStale_ = true;
  for (Object* c : children_) c->touch();
}

Mat4 Object::worldMatrix() const {
  if (matrixStale_) {
    worldMatrix_ = parent_ ? parent_->worldMatrix() * localMatrix() : localMatrix();
    matrixStale_ = false;
  }
  return worldMatrix_;
}

Vec3 Object::position() const {
  // Only the parent's matrix is needed, since an object's own rotation and scale do not move its
  // origin.
  return parent_ ? Vec3(parent_->worldMatrix() * Vec4(localPos_, 1.f)) : localPos_;
}

void Object::setPosition(const Vec3& world) {
  localPos_ = parent_ ? Vec3(glm::inverse(parent_->worldMatrix()) * Vec4(world, 1.f)) : world;
  touch();
}

Quat Object::rotation() const {
  if (!parent_) return localRot_;
  if (rotationStale_) {
    worldRot_ = parent_->rotation() * localRot_;
    rotationStale_ = false;
  }
  return worldRot_;
}

void Object::setRotation(const Quat& world) {
  // World rotation is parent * local, so the parent's inverse goes on the left.
  localRot_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  touch();
}

Vec3 Object::lossyScale() const {
  // Multiplied axis by axis: parent (2, 1, 1) and local (3, 1, 1) give (6, 1, 1).
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Object::lookAt(const Vec3& target, const Vec3& up) {
  const Vec3 dir = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
  if (glm::dot(dir, dir) < 1e-12f) return;
  setRotation(lookRotation(dir, up));
}

Vec3 Object::transformPoint(const Vec3& local) const {
  return Vec3(worldMatrix() * Vec4(local, 1.f));
}

Vec3 Object::inverseTransformPoint(const Vec3& world) const {
  return Vec3(glm::inverse(worldMatrix()) * Vec4(world, 1.f));
}

Component* Object::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner is set and the component stored before the World hears of it, so a behaviour woken
  // at once can already use object(). The pointer must not be null.
  raw->owner_ = this;
  components_.push_back(std::move(c));
  if (auto* b = dynamic_cast<Behaviour*>(raw)) world_->onAttached(b);
  return raw;
}

}  // namespace eng
