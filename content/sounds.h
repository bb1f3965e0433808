// The game's sounds: the recipes in data/sounds.json, handed to the audio service as the scene is
// built (once per process while the file stays the same) and synthesised by it later, as they are
// needed or while frames go by. A file that cannot be
// used is reported as an error line naming the sound and the field; the game then runs silent.
#pragma once

#include <string>

namespace content {

inline constexpr const char* kSoundFile = "data/sounds.json";

// Loads and registers every sound of `file`; false (after the error line) when the file cannot be
// read or used.
bool loadSounds(const std::string& file = kSoundFile);

}  // namespace content
