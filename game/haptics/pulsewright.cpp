/*
 * Gates haptic pulses behind a player switch that is read from the preference store on first use
 * and then served from static members. Trigger, Switch and BindEvent get the value through the
 * same getter, so whichever needs it first loads it. Continuous vibration goes straight to the
 * platform.
 */
#include "game/haptics/pulsewright.h"

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"

namespace Velquin::Haptics {
namespace {
const std::string kVibratorEnable = "VibratorEnable";
}  // namespace

bool Pulsewright::VibratorEnable() {
  if (!_isGotEnableState) {
    _vibratorEnable = eng::Prefs::get().getInt(kVibratorEnable, 1) == 1;
    _isGotEnableState = true;
  }
  return _vibratorEnable;
}

// Cache and store are both updated before the listeners run, so a listener that binds another one
// hands it the new value.
void Pulsewright::VibratorEnable(bool value) {
  _vibratorEnable = value;
  eng::Prefs::get().setInt(kVibratorEnable, value ? 1 : 0);
  // A listener may bind another one; walk by index so the list may grow meanwhile.
  for (size_t i = 0; i < _onSwitch.size(); ++i) {
    // BindEvent also stores empty listeners, and calling an empty std::function would throw.
    if (_onSwitch[i]) _onSwitch[i](value);
  }
}

void Pulsewright::Switch() { VibratorEnable(!VibratorEnable()); }

void Pulsewright::BindEvent(SwitchListener listener) {
  _onSwitch.push_back(listener);
  if (listener) listener(VibratorEnable());
}

void Pulsewright::Trigger(eng::HapticKind kind) {
  if (!VibratorEnable()) return;
  try {
    eng::haptics::pulse(kind);
  } catch (const std::exception& e) {
    eng::log::info(std::string("Error:") + e.what());
  } catch (...) {
    eng::log::info("Error:unknown haptics error");
  }
}

bool Pulsewright::IsiPadOriPod() {
  const std::string model = eng::haptics::deviceModel();
  return model.find("Pad") != std::string::npos || model.find("Pod") != std::string::npos;
}

void Pulsewright::UpdateTrigger(eng::HapticKind kind, float interval) {
  const float now = static_cast<float>(eng::time::sinceStart());
  if (now - _lastTriggerTime >= interval) {
    Trigger(kind);
    // The gate moves on even when the switch is off and no pulse was played. With interval 0.5 and
    // a last trigger at 1.0, a call at 1.3 is dropped and one at 1.6 passes.
    _lastTriggerTime = static_cast<float>(eng::time::sinceStart());
  }
}

void Pulsewright::StartContinuousVibration(float intensity, float sharpness, float duration,
                                           eng::HapticKind /*fallbackOldiOS*/,
                                           eng::Behaviour* /*host*/) {
  eng::haptics::startContinuous(intensity, sharpness, duration);
}

void Pulsewright::StopContinuousVibration() { eng::haptics::stopContinuous(); }

void Pulsewright::ResetForNewLaunch() {
  _onSwitch.clear();
  _vibratorEnable = false;
  // Clearing this flag makes the next use read the store again; the stored setting itself stays.
  _isGotEnableState = false;
  _lastTriggerTime = 0.f;
}

}  // namespace Velquin::Haptics
