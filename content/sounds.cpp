#include "content/sounds.h"

#include <functional>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/platform/resources.h"

namespace content {

bool loadSounds(const std::string& file) {
  static size_t loadedHash = 0;
  eng::Audio& audio = eng::Audio::get();
  const auto text = eng::resources::readText(file);
  if (!text) {
    eng::log::error(file + ": cannot be read; the game runs without sound");
    audio.mixer().clear();
    loadedHash = 0;
    return false;
  }
  const size_t hash = std::hash<std::string>{}(*text);
  if (hash == loadedHash && audio.mixer().soundCount() > 0) return true;
  std::string error;
  const auto bank = eng::audio::parseSoundBank(*text, error);
  audio.mixer().clear();
  loadedHash = 0;
  if (!bank) {
    eng::log::error(file + ": " + error + "; the game runs without sound");
    return false;
  }
  // The recipes are kept and made when the sound first plays or while frames go by (see
  // Audio::addRecipe), so start-up does not wait for them.
  for (const auto& recipe : bank->sounds) audio.addRecipe(recipe, bank->rate);
  loadedHash = hash;
  return true;
}

}  // namespace content
