/*
 * Turns the store's declared number settings into comma-separated key:value text and back. Reading
 * works in two stages: the whole text is parsed into a local map first, and the store is touched
 * only once every item has passed, so each early return leaves it unchanged. Both directions use
 * the locale-independent charconv calls, so a float written by one comes back exactly in the
 * other.
 */
#include "app/start_values.h"

#include <charconv>
#include <map>
#include <variant>
#include <vector>

namespace app {

std::string startValuesText(const eng::Prefs& prefs) {
  std::string out;
  for (const auto& [key, value] : prefs.values()) {
    if (!prefs.declared(key)) continue;
    char buf[32];
    std::to_chars_result r{buf, std::errc()};
    if (const int* i = std::get_if<int>(&value)) {
      r = std::to_chars(buf, buf + sizeof buf, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      r = std::to_chars(buf, buf + sizeof buf, *f);  // the shortest text that reads back exactly
    } else {
      continue;
    }
    if (r.ec != std::errc()) continue;
    if (!out.empty()) out += ',';
    out += key;
    out += ':';
    out.append(buf, r.ptr);
  }
  return out;
}

bool applyStartValues(const std::string& text, std::string& error, eng::Prefs& prefs) {
  std::map<std::string, eng::PrefValue> values;
  // For "A:1,B:2" (size 7) the first item ends at 3 and `at` becomes 4; the second ends at 7 and
  // `at` becomes 8, which ends the loop. A trailing comma is accepted, but an empty item between
  // two commas is an error. Empty text gives an empty map, which clears the declared keys below.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(at, end - at);
    at = end + 1;
    const size_t colon = item.find(':');
    const std::string key = item.substr(0, colon);
    const eng::PrefKey* declared = colon == std::string::npos ? nullptr : prefs.declared(key);
    if (!declared) {
      error = colon == std::string::npos ? "expected key:value, got '" + item + "'"
                                         : "unknown saved value '" + key + "'";
      return false;
    }
    const char* b = item.data() + colon + 1;
    const char* e = item.data() + item.size();
    bool ok = false;
    // The type of the declared fallback decides how the text is read, so "3" for a float key is
    // stored as a float.
    if (std::holds_alternative<int>(declared->fallback)) {
      int v = 0;
      auto [p, ec] = std::from_chars(b, e, v);
      // The number must use up the whole item: "12x" or "1.5" for an int key stops short of `e`
      // and is refused, as is a value out of range.
      ok = ec == std::errc() && p == e && b != e;
      values[key] = v;
    } else if (std::holds_alternative<float>(declared->fallback)) {
      float v = 0.f;
      auto [p, ec] = std::from_chars(b, e, v);
      ok = ec == std::errc() && p == e && b != e;
      values[key] = v;
    }
    if (!ok) {
      error = "bad value for '" + key + "': '" + item.substr(colon + 1) + "'";
      return false;
    }
  }
  eng::Prefs::WriteGroup group(prefs);
  // Declared keys first taken out, so the run starts from exactly the recorded values.
  std::vector<std::string> stored;
  // Keys are gathered before any is removed, so the loop does not erase from what it is walking.
  // Those named in the text stay and are overwritten below.
  for (const auto& [key, value] : prefs.values())
    if (prefs.declared(key)) stored.push_back(key);
  for (const std::string& key : stored)
    if (!values.count(key)) prefs.remove(key);
  for (const auto& [key, value] : values) {
    if (const int* i = std::get_if<int>(&value)) {
      prefs.setInt(key, *i);
    } else {
      prefs.setFloat(key, std::get<float>(value));
    }
  }
  return true;
}

}  // namespace app
