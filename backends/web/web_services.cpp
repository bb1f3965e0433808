/*
 * Connects the engine's preference and haptics interfaces to the browser calls in web_platform.
 * Preference text passes whole through one storage key, and a failed write comes back as a
 * message. Haptic requests are reduced to a duration in milliseconds, the one thing the vibration
 * call takes.
 */
#include "backends/web/web_services.h"

#include <cmath>
#include <memory>

#include "backends/web/web_platform.h"

namespace eng::backend::web {

std::optional<std::string> LocalStoragePrefsBackend::read(std::string&) { return storageGet(key_); }

bool LocalStoragePrefsBackend::write(const std::string& text, std::string& error) {
  if (storageSet(key_, text)) return true;
  error = "the browser refused to store " + describe() + " (private mode or storage full)";
  return false;
}

std::string LocalStoragePrefsBackend::quarantine() {
  const std::string aside = key_ + ".damaged";
  // The copy must come before the removal, or there would be nothing left to read. A later
  // quarantine overwrites the earlier copy.
  if (auto text = storageGet(key_)) storageSet(aside, *text);
  storageRemove(key_);
  return "localStorage velquin." + aside;
}

void VibrationHaptics::pulse(HapticKind kind) {
  int ms = 10;
  switch (kind) {
    case HapticKind::Selection:
      ms = 8;
      break;
    case HapticKind::LightImpact:
      ms = 12;
      break;
    case HapticKind::SoftImpact:
      ms = 15;
      break;
    case HapticKind::MediumImpact:
      ms = 20;
      break;
    case HapticKind::RigidImpact:
      ms = 25;
      break;
    case HapticKind::HeavyImpact:
      ms = 35;
      break;
    case HapticKind::Success:
      ms = 30;
      break;
    case HapticKind::Warning:
      ms = 40;
      break;
    case HapticKind::Failure:
      ms = 60;
      break;
  }
  vibrate(ms);
}

void VibrationHaptics::startContinuous(float intensity, float, float duration) {
  if (intensity <= 0.f || duration <= 0.f) return;
  // Seconds become whole milliseconds, so 0.25 gives 250; intensity only decides whether to
  // vibrate at all.
  vibrate(int(std::lround(duration * 1000.f)));
}

void VibrationHaptics::stopContinuous() { vibrateStop(); }

std::string VibrationHaptics::deviceModel() const { return userAgent(); }

void installWebServices() {
  Prefs::get().open(std::make_unique<LocalStoragePrefsBackend>());
  haptics::setBackend(std::make_unique<VibrationHaptics>());
}

}  // namespace eng::backend::web
