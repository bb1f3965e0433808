// Haptics: pulses by kind, a continuous haptic, and the device model text, through one
// process-wide backend. The default backend is a RecordingHaptics (desktop, headless and tests
// use it; the web build installs one that calls the browser's vibration). Backends may throw from
// pulse(); callers that must survive that catch it (the engine does not).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class HapticKind : uint8_t {
  Selection,
  LightImpact,
  MediumImpact,
  HeavyImpact,
  Success,
  Warning,
  Failure,
  SoftImpact,
  RigidImpact,
};

// "Selection", "LightImpact", ... ("?" for an unknown value).
const char* hapticKindName(HapticKind kind);

class HapticsBackend {
 public:
  virtual ~HapticsBackend() = default;
  virtual void pulse(HapticKind kind) = 0;
  // intensity and sharpness 0..1, duration in seconds (real time).
  virtual void startContinuous(float intensity, float sharpness, float duration) = 0;
  virtual void stopContinuous() = 0;
  // The device model text ("iPhone12,1", "iPad8,1", a browser's platform text, ...).
  virtual std::string deviceModel() const = 0;
};

// Records every call; optionally throws from pulse() to exercise callers' error handling.
class RecordingHaptics : public HapticsBackend {
 public:
  struct Call {
    enum class Type : uint8_t { Pulse, StartContinuous, StopContinuous };
    Type type = Type::Pulse;
    HapticKind kind = HapticKind::Selection;                 // Pulse
    float intensity = 0.f, sharpness = 0.f, duration = 0.f;  // StartContinuous
  };

  explicit RecordingHaptics(std::string model = "Desktop") : model_(std::move(model)) {}

  void pulse(HapticKind kind) override;
  void startContinuous(float intensity, float sharpness, float duration) override;
  void stopContinuous() override;
  std::string deviceModel() const override { return model_; }

  void setDeviceModel(std::string model) { model_ = std::move(model); }
  // While set, pulse() records nothing and throws std::runtime_error(message).
  void setThrowOnPulse(bool enabled, std::string message = "haptics unavailable") {
    throwOnPulse_ = enabled;
    throwMessage_ = std::move(message);
  }

  const std::vector<Call>& calls() const { return calls_; }
  int pulseCount() const;
  int pulseCount(HapticKind kind) const;
  bool continuousRunning() const { return continuous_; }
  void clear() { calls_.clear(); }

 private:
  std::string model_;
  std::vector<Call> calls_;
  bool continuous_ = false;
  bool throwOnPulse_ = false;
  std::string throwMessage_;
};

namespace haptics {
// The current backend (a process-wide RecordingHaptics until one is set).
HapticsBackend& backend();
// Replaces the backend; null restores the default recording backend (cleared).
void setBackend(std::shared_ptr<HapticsBackend> backend);
// The default recording backend, also when another backend is current.
RecordingHaptics& defaultRecorder();

inline void pulse(HapticKind kind) { backend().pulse(kind); }
inline void startContinuous(float intensity, float sharpness, float duration) {
  backend().startContinuous(intensity, sharpness, duration);
}
inline void stopContinuous() { backend().stopContinuous(); }
inline std::string deviceModel() { return backend().deviceModel(); }
}  // namespace haptics

}  // namespace eng
