// The web build's platform services: the preference store kept in the browser's localStorage
// (one entry, written whole on every change, as the file backend does) and haptics through
// navigator.vibrate. installWebServices() puts both in place; call it before the game starts.
#pragma once

#include <string>

#include "engine/platform/haptics.h"
#include "engine/platform/prefs.h"

namespace eng::backend::web {

class LocalStoragePrefsBackend final : public PrefsBackend {
 public:
  explicit LocalStoragePrefsBackend(std::string key = "prefs") : key_(std::move(key)) {}
  std::optional<std::string> read(std::string& error) override;
  bool write(const std::string& text, std::string& error) override;
  // Keeps the damaged text under "<key>.damaged" and clears the entry.
  std::string quarantine() override;
  std::string describe() const override { return "localStorage velquin." + key_; }

 private:
  std::string key_;
};

// Pulses as short vibrations (longer for heavier kinds); silently nothing where the browser
// offers no vibration. The device model is the browser's user agent.
class VibrationHaptics final : public HapticsBackend {
 public:
  void pulse(HapticKind kind) override;
  void startContinuous(float intensity, float sharpness, float duration) override;
  void stopContinuous() override;
  std::string deviceModel() const override;
};

void installWebServices();

}  // namespace eng::backend::web
