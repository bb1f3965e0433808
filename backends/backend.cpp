#include "backends/backend.h"

namespace eng::backend {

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
