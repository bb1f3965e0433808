// Typed face of the preference store. Keys the game persists: "VLQLevel" (int, absent = 1),
// "VLQCoin" (int, absent = 0), "VibratorEnable" and "SoundEnable" (int 1/0, absent = 1). Every
// Save is written to the store at once; reads of absent keys give the type code's default and
// never fail. The keys' types and ranges, which the store holds stored values to, are in
// game/foundation/pref_keys.h.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"

namespace Util::Tools {

class SaveExtend {
 public:
  SaveExtend() = delete;

  // Type codes of Get: 1 int (absent = 1), 2 string (absent = ""), 3 float (absent = 0).
  static constexpr int kInt = 1;
  static constexpr int kString = 2;
  static constexpr int kFloat = 3;

  // Stores `data` under `key` as an int, string or float entry; any other T stores nothing and
  // logs the error line "type not right".
  template <class T>
  static void Save(const T& data, const std::string& key) {
    using U = std::decay_t<T>;
    auto& prefs = eng::Prefs::get();
    if constexpr (std::is_same_v<U, int>) {
      prefs.setInt(key, data);
    } else if constexpr (std::is_same_v<U, float>) {
      prefs.setFloat(key, data);
    } else if constexpr (std::is_same_v<U, std::string>) {
      prefs.setString(key, data);
    } else {
      eng::log::error("type not right");
    }
  }

  // Reads `key` as the value type of `type` and returns it as T. A code other than 1, 2, 3
  // throws std::runtime_error("type not right"); a T that does not match the code throws
  // std::bad_cast.
  template <class T>
  static T Get(const std::string& key, int type) {
    if (type != kInt && type != kString && type != kFloat)
      throw std::runtime_error("type not right");
    auto& prefs = eng::Prefs::get();
    if constexpr (std::is_same_v<T, int>) {
      if (type == kInt) return prefs.getInt(key, 1);
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (type == kString) return prefs.getString(key, std::string());
    } else if constexpr (std::is_same_v<T, float>) {
      if (type == kFloat) return prefs.getFloat(key, 0.0f);
    }
    throw std::bad_cast();
  }

  static void DeleteKey(const std::string& key) { eng::Prefs::get().remove(key); }
  static void DeleteAll() { eng::Prefs::get().clear(); }
};

}  // namespace Util::Tools
