#include "engine/core/fixed_clock.h"

#include <cmath>

namespace eng {
namespace {
constexpr double kJitter = 0.0005;  // seconds: display timers wobble by about this much
}

int FixedClock::advance(double realSeconds) {
  if (!(realSeconds > 0.0)) realSeconds = 0.0;
  // A frame time within the jitter of a whole or half step is taken as exactly that.
  const double halves = std::round(realSeconds / (kStep * 0.5));
  if (halves >= 1.0 && std::abs(realSeconds - halves * kStep * 0.5) < kJitter) {
    realSeconds = halves * kStep * 0.5;
  }
  pending_ += realSeconds;
  int n = int(std::floor(pending_ / kStep + 1e-9));
  if (n > kMaxSteps) {
    n = kMaxSteps;
    pending_ = 0.0;  // the stall is not played back
  } else {
    pending_ -= n * kStep;
    if (pending_ < 0.0) pending_ = 0.0;
  }
  steps_ += uint64_t(n);
  return n;
}

}  // namespace eng
