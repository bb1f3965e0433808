// A sound bank read from any text: a fault is reported with the sound and the field, never a
// crash; an accepted bank is synthesised whole (its work is bounded, so no hang) and every sound
// keeps to its peak, finite, and plays through the mixer without leaving the limiter's ceiling;
// made a little at a time, as the game makes it while frames go by, it has the very same samples.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/sound_recipe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto bank = eng::audio::parseSoundBank(text, error);
  if (!bank) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  eng::audio::Mixer mixer(22050), later(22050);
  for (const auto& recipe : bank->sounds) later.addRecipe(recipe, bank->rate);
  while (later.warm(4096)) {
  }
  for (const auto& recipe : bank->sounds) {
    auto s = eng::audio::synthesise(recipe, bank->rate);
    for (float v : s.samples)
      if (!std::isfinite(v) || std::abs(v) > 0.951f) __builtin_trap();
    const auto* made = later.sound(later.find(recipe.name));
    if (!made || made->samples != s.samples) __builtin_trap();
    mixer.play(mixer.add(std::move(s)), 1.f, 4.f);
  }
  std::vector<float> out(2048);
  for (int i = 0; i < 8; ++i) {
    mixer.mix(out.data(), int(out.size()));
    for (float v : out)
      if (!std::isfinite(v) || std::abs(v) > eng::audio::Mixer::kCeiling + 1e-4f) __builtin_trap();
  }
  return 0;
}
