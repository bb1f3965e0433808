/*
 * Bridges C++ to browser features through small JavaScript bodies, each wrapped by a function in
 * the namespace below. Arguments cross as C string pointers or plain numbers; results, where there
 * are any, come back as 0 or 1, or as a pointer to UTF-8 text allocated on the C++ heap. The
 * wrappers turn these into bool, optional or string and free the text once it is copied.
 */
#include "backends/web/web_platform.h"

#include <emscripten.h>

#include <cstdlib>

// clang-format would split JS operators such as === inside the EM_JS bodies.
// clang-format off
// Each JS function guards itself: private-mode storage throws, desktop browsers lack vibrate.
EM_JS(void, vq_mark, (const char* name), {
  if (typeof performance.mark === "function") performance.mark("velquin:" + UTF8ToString(name));
});

EM_JS(int, vq_storage_set, (const char* key, const char* value), {
  try {
    window.localStorage.setItem("velquin." + UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(char*, vq_storage_get, (const char* key), {
  try {
    var v = window.localStorage.getItem("velquin." + UTF8ToString(key));
    if (v === null) return 0;
    // lengthBytesUTF8 leaves out the closing zero, so one byte is added: "é" takes 2 bytes and
    // needs n = 3. An entry holding empty text still gets a 1-byte buffer, which keeps it apart
    // from the null pointer of a missing one.
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, vq_storage_remove, (const char* key), {
  try {
    window.localStorage.removeItem("velquin." + UTF8ToString(key));
    // Removing a key that was not there also counts as success.
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, vq_vibrate, (int ms), {
  try {
    if (typeof navigator === "undefined" || !navigator.vibrate) return 0;
    return navigator.vibrate(ms) ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, vq_page_hidden, (), {
  return (typeof document !== "undefined" && document.hidden) ? 1 : 0;
});

EM_JS(int, vq_prefers_reduced_motion, (), {
  try {
    return window.matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

EM_JS(char*, vq_user_agent, (), {
  var v = (typeof navigator !== "undefined" && navigator.userAgent) ? navigator.userAgent : "";
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});
// clang-format on

namespace eng::backend::web {

bool storageSet(const std::string& key, const std::string& value) {
  return vq_storage_set(key.c_str(), value.c_str()) != 0;
}

std::optional<std::string> storageGet(const std::string& key) {
  char* p = vq_storage_get(key.c_str());
  if (!p) return std::nullopt;
  std::string out(p);
  std::free(p);
  return out;
}

bool storageRemove(const std::string& key) { return vq_storage_remove(key.c_str()) != 0; }
// Zero is turned away here because navigator.vibrate(0) cancels a running vibration, which is
// vibrateStop's job.
bool vibrate(int milliseconds) { return milliseconds > 0 && vq_vibrate(milliseconds) != 0; }
void vibrateStop() { vq_vibrate(0); }
bool pageHidden() { return vq_page_hidden() != 0; }
bool prefersReducedMotion() { return vq_prefers_reduced_motion() != 0; }

std::string userAgent() {
  char* p = vq_user_agent();
  std::string out = p ? p : "";
  std::free(p);
  return out;
}

void mark(const char* name) { vq_mark(name); }

}  // namespace eng::backend::web
