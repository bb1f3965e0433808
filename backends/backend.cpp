#include "backends/backend.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace eng::backend {

void keepGlDriverLoaded() {
#ifndef __EMSCRIPTEN__
  std::vector<std::string> driver;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium")))
          static_cast<std::vector<std::string>*>(out)->push_back(name);
        return 0;
      },
      &driver);
  // Outside the iteration: dlopen may not run while the loader's list is being walked. The
  // handle is kept on purpose; RTLD_NODELETE keeps the library past every dlclose.
  for (const std::string& lib : driver)
    (void)dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

void Backend::run(const std::function<bool()>& frame) {
  while (!shouldClose()) {
    if (!frame()) break;
  }
}

std::unique_ptr<Backend> makeBackend(bool headless) {
#ifdef __EMSCRIPTEN__
  (void)headless;
  return makeWebBackend();
#else
  return headless ? makeHeadlessBackend() : makeDesktopBackend();
#endif
}

}  // namespace eng::backend
