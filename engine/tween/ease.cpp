/*
 * Evaluates the easing curves and converts between ease values and their names. evaluateEase()
 * settles both ends first, so the formulas only see t strictly between 0 and 1. kNames is indexed
 * by the numeric value of Ease, so its order must follow the enum.
 */
#include "engine/tween/ease.h"

#include <cmath>

#include "engine/core/fp_math.h"

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // about 10 % overshoot
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of equal curvature that meet at height 1, at t = 1/2.75, 2/2.75 and 2.5/2.75.
// Subtracting the centre of a piece puts its lowest point there: the second dips to 0.75 at t =
// 1.5/2.75.
float outBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.f / d) return n * t * t;
  if (t < 2.f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

constexpr std::string_view kNames[] = {"Linear",    "InQuad",    "OutQuad",    "InOutQuad",
                                       "InCubic",   "OutCubic",  "InOutCubic", "InSine",
                                       "OutSine",   "InOutSine", "InBack",     "OutBack",
                                       "InOutBack", "InBounce",  "OutBounce",  "InOutBounce"};
// Stops the build when an ease is added without a name. It compares counts only, not the order.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Ease::Count));
}  // namespace

float evaluateEase(Ease ease, float t) {
  if (!(t > 0.f)) return 0.f;  // also catches NaN
  if (t >= 1.f) return 1.f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      // The same as 1 - (1 - t)^2: t = 0.5 gives 0.75.
      return t * (2.f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.f * t * t : 1.f - 2.f * (1.f - t) * (1.f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1.f - t;
      return 1.f - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.f * t * t * t;
      const float u = 1.f - t;
      return 1.f - 4.f * u * u * u;
    }
    case Ease::InSine:
      return 1.f - fp::cos(t * kPi * 0.5f);
    case Ease::OutSine:
      return fp::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
      return 0.5f * (1.f - fp::cos(t * kPi));
    case Ease::InBack:
      // Negative until t reaches kBack / (kBack + 1), about 0.63; that is the pull back behind the
      // start.
      return t * t * ((kBack + 1.f) * t - kBack);
    case Ease::OutBack: {
      const float u = t - 1.f;
      return 1.f + u * u * ((kBack + 1.f) * u + kBack);
    }
    case Ease::InOutBack: {
      const float s = kBackInOut;
      if (t < 0.5f) {
        const float u = 2.f * t;
        return 0.5f * u * u * ((s + 1.f) * u - s);
      }
      // u runs from -1 to 0 in this half, and both halves give 0.5 at t = 0.5, so the curve has no
      // jump.
      const float u = 2.f * t - 2.f;
      return 0.5f * (u * u * ((s + 1.f) * u + s) + 2.f);
    }
    case Ease::InBounce:
      // OutBounce turned round in both time and value, so the small bounces come first.
      return 1.f - outBounce(1.f - t);
    case Ease::OutBounce:
      return outBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? 0.5f * (1.f - outBounce(1.f - 2.f * t))
                      : 0.5f * (1.f + outBounce(2.f * t - 1.f));
    case Ease::Count:
      break;
  }
  // Count and values outside the enum behave as Linear.
  return t;
}

std::string_view easeName(Ease ease) {
  const auto i = static_cast<size_t>(ease);
  return i < static_cast<size_t>(Ease::Count) ? kNames[i] : std::string_view("?");
}

// The match is exact and case-sensitive; `out` keeps its old value when nothing matches.
bool easeFromName(std::string_view name, Ease& out) {
  for (size_t i = 0; i < static_cast<size_t>(Ease::Count); ++i) {
    if (kNames[i] == name) {
      out = static_cast<Ease>(i);
      return true;
    }
  }
  return false;
}

}  // namespace eng
