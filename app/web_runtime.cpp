// What the page leaves out of the C++ runtime. The runtime's terminate handler names the type of
// an uncaught exception through __cxa_demangle, and that alone brings the whole demangler (about
// 40 kB of code) into the page, for a line in the browser console. Defined here, it gives the
// demangler's "cannot demangle" answer, so that line shows the mangled type name instead. Nothing
// else in the game demangles. Web build only.
#ifdef __EMSCRIPTEN__
#include <cstddef>

extern "C" char* __cxa_demangle(const char* /*mangled*/, char* /*buffer*/, size_t* /*length*/,
                                int* status) {
  if (status) *status = -2;  // "not a valid mangled name": the caller prints the name as it is
  return nullptr;
}
#endif
