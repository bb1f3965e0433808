// The saved values a run starts from, as one word of a recording's first line
// ("prefs=SoundEnable:1,VLQCoin:120,VLQLevel:3"): a recording made in the browser page carries
// them, since the page's store lives in the browser, and a headless replay starts from them
// whatever its own preference file held. Only the declared keys with whole-number or decimal
// values take part (their names and values have no blanks or commas).
#pragma once

#include <string>

#include "engine/platform/prefs.h"

namespace app {

// The declared keys' stored values, sorted by key ("" when none is stored).
std::string startValuesText(const eng::Prefs& prefs = eng::Prefs::get());

// Puts the store's declared keys to exactly the values of `text` (keys it does not name are
// removed), in one write. False with `error` naming the item when `text` is malformed, names an
// undeclared key or a value of the wrong type; the store is then left as it was.
bool applyStartValues(const std::string& text, std::string& error,
                      eng::Prefs& prefs = eng::Prefs::get());

}  // namespace app
