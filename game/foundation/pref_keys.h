// Every key the game keeps in the preference store, with its type, its default and the range a
// stored value is held to (docs/engine-core.md, "Preferences"). A value read back outside its
// range becomes the nearest bound, one of another type the default, each with an error line.
// A new key is one more line in the table.
#pragma once

#include "engine/platform/prefs.h"

namespace Velquin::Data {

// Caps of the saved progress: the level number and the balance saturate here instead of
// overflowing (a level a minute, day and night, takes about two years to reach the cap).
inline constexpr int kMaxLevel = 1'000'000;
inline constexpr int kMaxCoin = 999'999'999;

// Declares the table (idempotent). Called before the store is opened, so a damaged value is
// reported with its key's default.
inline void DeclarePrefKeys(eng::Prefs& prefs = eng::Prefs::get()) {
  prefs.declare({
      {"VLQLevel", 1, 1, kMaxLevel},
      {"VLQCoin", 0, 0, kMaxCoin},
      {"VibratorEnable", 1, 0, 1},
      {"SoundEnable", 1, 0, 1},
      {"ReduceMotion", 0, 0, 1},
  });
}

// `value` + `add` without leaving 0..cap (and without int overflow).
inline int SaturatingAdd(int value, int add, int cap) {
  const long long sum = static_cast<long long>(value) + add;
  return sum < 0 ? 0 : sum > cap ? cap : static_cast<int>(sum);
}

}  // namespace Velquin::Data
