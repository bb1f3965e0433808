// The haptics module: the player's on/off switch (stored under "VibratorEnable" as 1/0, absent =
// on, read from the store once per launch and cached), listeners told about every change, and
// pulses forwarded to the platform's haptics. A platform error during a pulse is logged as
// "Error:" + message and swallowed. All members are static; the class is never instantiated.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/platform/haptics.h"

namespace Velquin::Haptics {

class Pulsewright : public eng::Behaviour {
 public:
  using SwitchListener = std::function<void(bool)>;

  Pulsewright() = delete;

  // One pulse of `kind` when the switch is on; no rate limit.
  static void Trigger(eng::HapticKind kind);
  // Turns the switch over (stored at once, listeners told).
  static void Switch();
  // Adds a listener (never removed) and, when it is set, calls it at once with the current value.
  static void BindEvent(SwitchListener listener);
  // True when the device model text contains "Pad" or "Pod" (case-sensitive).
  static bool IsiPadOriPod();
  // A pulse at most once per `interval` seconds of game time (one gate shared by all kinds).
  static void UpdateTrigger(eng::HapticKind kind, float interval);
  // A continuous haptic (intensity and sharpness 0..1, duration in seconds); ignores the switch.
  // This platform plays no fallback pulse and needs no host, so those two are accepted unused.
  static void StartContinuousVibration(float intensity, float sharpness, float duration,
                                       eng::HapticKind fallbackOldiOS, eng::Behaviour* host);
  static void StopContinuousVibration();

  // Forgets the cached switch, the listeners and the pulse gate, as a new launch would.
  static void ResetForNewLaunch();

 private:
  static bool VibratorEnable();
  static void VibratorEnable(bool value);

  static inline std::vector<SwitchListener> _onSwitch;
  static inline bool _vibratorEnable = false;
  static inline bool _isGotEnableState = false;
  static inline float _lastTriggerTime = 0.f;
};

}  // namespace Velquin::Haptics
