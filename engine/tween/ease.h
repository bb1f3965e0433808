// Easing curves for tweens: each maps the elapsed fraction of a leg (0..1) to the fraction of the
// way from the start value to the end value. Every curve gives 0 at 0 and exactly 1 at 1; the Back
// curves overshoot (below 0 or above 1) in between, the Bounce curves stay within 0..1.
#pragma once

#include <cstdint>
#include <string_view>

namespace eng {

enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  Count
};

// The easing of a tween for which none is chosen: fast start, gentle arrival.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction for an elapsed fraction t (clamped to 0..1).
float evaluateEase(Ease ease, float t);

// "OutQuad" and so on; "?" for an invalid value.
std::string_view easeName(Ease ease);
// The ease with that name (as easeName gives it); false when there is none.
bool easeFromName(std::string_view name, Ease& out);

}  // namespace eng
