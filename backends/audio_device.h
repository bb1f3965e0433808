// The sound output of this build: OpenAL natively, Web Audio in the browser. Where no sound device
// can be opened (a server, CI) makeAudioDevice() writes one info line and returns null, and the
// game runs silent on the engine's recording device.
#pragma once

#include <memory>

#include "engine/audio/audio.h"

namespace eng::backend {

std::unique_ptr<AudioDevice> makeAudioDevice();

}  // namespace eng::backend
