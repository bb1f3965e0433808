/*
 * Reduces a mangled type name to the bare class name with which Singleton labels the objects it
 * makes.
 */
#include "game/foundation/singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Velquin::Manager::detail {

std::string SimpleTypeName(const char* mangled) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // Cut template arguments, then keep what follows the last "::".
  if (auto lt = name.find('<'); lt != std::string::npos) name.resize(lt);
  // Template arguments such as <B::C> would otherwise supply the last separator.
  if (auto sep = name.rfind("::"); sep != std::string::npos) name.erase(0, sep + 2);
  return name;
}

}  // namespace Velquin::Manager::detail
