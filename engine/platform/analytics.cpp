/*
 * Counts initialize() calls in one file-local integer, which the other functions read or set back
 * to zero.
 */
#include "engine/platform/analytics.h"

#include "engine/core/log.h"

namespace eng::analytics {

namespace {
int gInitCount = 0;
}

void initialize() {
  // Raised before the test, so the first call sees 1.
  ++gInitCount;
  if (gInitCount == 1)
    log::info(LogCategory::Platform, "Analytics initialised (offline)");
  else
    log::warning(LogCategory::Platform,
                 "Analytics already initialised (" + std::to_string(gInitCount) + " calls)");
}

bool initialized() { return gInitCount > 0; }
int initCount() { return gInitCount; }
void reset() { gInitCount = 0; }

}  // namespace eng::analytics
