// Browser services reached from C++ on the web build: the page's localStorage (the preference
// store's backing), navigator.vibrate (haptics) and the page's visibility. Every call is safe when
// the browser lacks the feature: storage then reports nothing stored, vibration does nothing.
// Only compiled under emscripten; the JS side is documented in docs/web.md.
#pragma once

#include <optional>
#include <string>

namespace eng::backend::web {

// localStorage under the key "velquin." + key. False when storage is unavailable or full.
bool storageSet(const std::string& key, const std::string& value);
std::optional<std::string> storageGet(const std::string& key);
bool storageRemove(const std::string& key);
// One vibration pulse of `milliseconds`; false when the browser offers no vibration.
bool vibrate(int milliseconds);
// Cancels a running vibration.
void vibrateStop();
bool pageHidden();
// The browser's prefers-reduced-motion media query (false when it cannot tell).
bool prefersReducedMotion();
// The user agent string (the haptics' device model text on the web).
std::string userAgent();
// A mark "velquin:<name>" on the page's performance timeline (start-up phases; bench/web/trace.js
// reads them). Costs a few microseconds; does nothing where the browser has no such timeline.
void mark(const char* name);

}  // namespace eng::backend::web
