// The preference store read from any text: it never crashes, whatever it keeps is within the
// declared keys' types and ranges, and a store it accepted writes back to the same values.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "game/foundation/pref_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::LogCapture quiet;
  auto backend = std::make_unique<eng::MemoryPrefsBackend>();
  backend->text_ = std::string(reinterpret_cast<const char*>(data), size);
  eng::Prefs prefs;
  Velquin::Data::DeclarePrefKeys(prefs);
  prefs.open(std::move(backend));
  const int level = prefs.getInt("VLQLevel", 1);
  const int coins = prefs.getInt("VLQCoin", 0);
  if (level < 1 || level > Velquin::Data::kMaxLevel) __builtin_trap();
  if (coins < 0 || coins > Velquin::Data::kMaxCoin) __builtin_trap();

  auto again = std::make_unique<eng::MemoryPrefsBackend>();
  again->text_ = prefs.serialise();
  eng::Prefs reread;
  Velquin::Data::DeclarePrefKeys(reread);
  reread.open(std::move(again));
  if (reread.values() != prefs.values()) __builtin_trap();
  return 0;
}
