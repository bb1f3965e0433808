// Base of every manager: one live instance per manager class T, reached through T::Instance().
// The first instance to wake registers; a later one destroys its whole object (at the end of the
// frame). Instance() never returns null: with no live instance it makes one on a new object named
// "[T]" (simple class name), which carries none of the values set with the scene.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/world.h"

namespace Velquin::Manager {

namespace detail {
// "Velquin::Manager::ObjectPool" -> "ObjectPool": the class name of a type, without namespaces.
std::string SimpleTypeName(const char* mangled);
}  // namespace detail

template <class T>
class Singleton : public eng::Behaviour {
 public:
  // The single T; made on demand (object "[T]") when none is registered or it was destroyed.
  static T* Instance() {
    if (T* live = instance.get()) return live;
    eng::Object* holder =
        eng::World::current().create("[" + detail::SimpleTypeName(typeid(T).name()) + "]");
    T* made = holder->add<T>();  // wakes at once and registers itself
    if (instance.get() != made) instance.reset(made);
    return made;
  }

  // True when a live instance is registered (no instance is made).
  static bool HasInstance() { return instance.get() != nullptr; }

 protected:
  // Base wake step: registers this behaviour, or destroys its object when one is registered.
  // A derived manager's own set-up follows it unconditionally (also on a duplicate).
  void onWake() override {
    if (T* live = instance.get(); live && live != this) {
      eng::World::current().destroy(&object());
      return;
    }
    instance.reset(static_cast<T*>(this));
    object().keepAcrossLoads();
  }

  // Clears the registration when this very behaviour is the registered one.
  void onDestroy() override {
    if (instance.raw() == static_cast<T*>(this)) instance.reset();
  }

 private:
  static inline eng::Ref<T> instance{};
};

}  // namespace Velquin::Manager
