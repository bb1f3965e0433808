/*
 * Sends haptic calls to one process-wide backend and supplies the recording one that stands in
 * when none is set. The calls in the haptics namespace ask backend() on each use, so a replacement
 * takes effect from the next call. The recorder appends one entry per accepted call, in call
 * order, and the counts are worked out by scanning that list.
 */
#include "engine/platform/haptics.h"

#include <stdexcept>

namespace eng {

const char* hapticKindName(HapticKind kind) {
  switch (kind) {
    case HapticKind::Selection:
      return "Selection";
    case HapticKind::LightImpact:
      return "LightImpact";
    case HapticKind::MediumImpact:
      return "MediumImpact";
    case HapticKind::HeavyImpact:
      return "HeavyImpact";
    case HapticKind::Success:
      return "Success";
    case HapticKind::Warning:
      return "Warning";
    case HapticKind::Failure:
      return "Failure";
    case HapticKind::SoftImpact:
      return "SoftImpact";
    case HapticKind::RigidImpact:
      return "RigidImpact";
  }
  // Reached only by a value outside the enumeration, such as a cast integer.
  return "?";
}

void RecordingHaptics::pulse(HapticKind kind) {
  if (throwOnPulse_) throw std::runtime_error(throwMessage_);
  Call c;
  c.type = Call::Type::Pulse;
  c.kind = kind;
  calls_.push_back(c);
}

void RecordingHaptics::startContinuous(float intensity, float sharpness, float duration) {
  Call c;
  c.type = Call::Type::StartContinuous;
  c.intensity = intensity;
  c.sharpness = sharpness;
  c.duration = duration;
  calls_.push_back(c);
  continuous_ = true;
}

void RecordingHaptics::stopContinuous() {
  Call c;
  c.type = Call::Type::StopContinuous;
  calls_.push_back(c);
  continuous_ = false;
}

int RecordingHaptics::pulseCount() const {
  int n = 0;
  for (const Call& c : calls_)
    if (c.type == Call::Type::Pulse) ++n;
  return n;
}

int RecordingHaptics::pulseCount(HapticKind kind) const {
  int n = 0;
  for (const Call& c : calls_)
    if (c.type == Call::Type::Pulse && c.kind == kind) ++n;
  return n;
}

namespace haptics {
namespace {
// A static inside the function is built on first use, so code running during start-up can call it.
std::shared_ptr<HapticsBackend>& current() {
  static std::shared_ptr<HapticsBackend> b;
  return b;
}
}  // namespace

RecordingHaptics& defaultRecorder() {
  static RecordingHaptics recorder;
  return recorder;
}

// The reference is for immediate use: setBackend() may destroy the old backend when it drops the
// shared pointer.
HapticsBackend& backend() {
  auto& b = current();
  return b ? *b : static_cast<HapticsBackend&>(defaultRecorder());
}

void setBackend(std::shared_ptr<HapticsBackend> b) {
  current() = std::move(b);
  // Null means going back to the recorder, which may carry calls, a throw setting or a model from
  // earlier use.
  if (!current()) {
    RecordingHaptics& r = defaultRecorder();
    r.clear();
    r.setThrowOnPulse(false);
    r.setDeviceModel("Desktop");
  }
}
}  // namespace haptics

}  // namespace eng
