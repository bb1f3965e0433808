// Finding a panel's child elements by path in its wake step. A missing child or component is a
// broken scene contract: it throws eng::MissingReference naming the panel, the path and the type,
// instead of leaving a null element to crash later.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace Velquin::UI::detail {

inline eng::Object& ChildAt(const eng::Object& panel, std::string_view path) {
  eng::Object* child = panel.find(path);
  if (!child)
    throw eng::MissingReference(panel.name() + ": missing child \"" + std::string(path) + "\"");
  return *child;
}

template <class T>
T& ComponentAt(const eng::Object& panel, std::string_view path, const char* typeName) {
  eng::Object& child = ChildAt(panel, path);
  T* c = child.get<T>();
  if (!c)
    throw eng::MissingReference(panel.name() + ": child \"" + std::string(path) + "\" has no " +
                                typeName);
  return *c;
}

}  // namespace Velquin::UI::detail
