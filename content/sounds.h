// The game's sounds: the recipes in data/sounds.json, synthesised and handed to the audio service
// as the scene is built (once per process while the file stays the same). A file that cannot be
// used is reported as an error line naming the sound and the field; the game then runs silent.
#pragma once

#include <string>

namespace content {

inline constexpr const char* kSoundFile = "data/sounds.json";

// Loads, synthesises and registers every sound of `file`; false (after the error line) when the
// file cannot be read or used. `millis`, when given, receives the synthesis time.
bool loadSounds(const std::string& file = kSoundFile, double* millis = nullptr);

}  // namespace content
