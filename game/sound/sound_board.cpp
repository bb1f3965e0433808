/*
 * Turns game events into calls on the engine's audio service, behind one cached on/off switch.
 * Play asks the switch before it starts a cue, while Music passes its bed on regardless and leaves
 * silence to the service's mute flag. The getter fills the cache from the preference store on
 * first use; the setter updates cache, store and mute flag before it tells the listeners.
 */
#include "game/sound/sound_board.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/platform/prefs.h"

namespace Velquin::Sound {
namespace {
const std::string kSoundEnable = "SoundEnable";
constexpr float kMusicFade = 1.5f;   // seconds of crossfade between the era beds
constexpr float kFailDelay = 0.45f;  // seconds between the run's end and its tune

// Indexed by Cue, so the order must match the enum; a cue added there without a name here would
// leave a null pointer at the end.
constexpr std::array<const char*, size_t(Cue::Count)> kSounds = {
    "start",     "click",    "gate",       "sign_right",  "sign_wrong",
    "trap",      "stage_up", "stage_down", "runner_blow", "boss_blow",
    "boss_fall", "coin",     "claim",      "win",         "fail",
};
}  // namespace

const char* CueSound(Cue cue) {
  const size_t i = size_t(cue);
  return i < kSounds.size() ? kSounds[i] : "";
}

void SoundBoard::Play(Cue cue, float pitch, float volume) {
  if (!SoundEnable()) return;
  eng::Audio::get().play(CueSound(cue), volume, pitch, cue == Cue::Fail ? kFailDelay : 0.f);
}

void SoundBoard::Music(Enum::ChooseWay era) {
  if (era == Enum::ChooseWay::None) return;
  _musicEra = era;
  eng::Audio& audio = eng::Audio::get();
  audio.setMusic(audio.find(era == Enum::ChooseWay::Future ? "bed_future" : "bed_ancient"),
                 kMusicFade);
}

float SoundBoard::ProgressPitch(int progress) {
  return std::exp2(float(std::clamp(progress, 0, 150)) / 150.f);
}

float SoundBoard::CoinPitch(int index, int count) {
  // A single coin has no range to spread over, and count - 1 would be a zero divisor below.
  if (count <= 1) return 1.f;
  // With 4 coins the exponents are 0, 0.5, 1 and 1.5, so the pitches are 1, 1.41, 2 and 2.83.
  return std::exp2(1.5f * float(std::clamp(index, 0, count - 1)) / float(count - 1));
}

float SoundBoard::StagePitch(int stage) {
  // A fourth higher per stage away from the present.
  return std::exp2(float(std::min(std::abs(stage), 3)) * 5.f / 12.f);
}

bool SoundBoard::SoundEnable() {
  if (!_isGotEnableState) {
    _soundEnable = eng::Prefs::get().getInt(kSoundEnable, 1) == 1;
    _isGotEnableState = true;
  }
  return _soundEnable;
}

void SoundBoard::SoundEnable(bool value) {
  _soundEnable = value;
  // The cache now counts as read, so the getter will not replace it from the store.
  _isGotEnableState = true;
  eng::Prefs::get().setInt(kSoundEnable, value ? 1 : 0);
  eng::Audio::get().setMuted(!value);
  // A listener may bind another one; walk by index so the list may grow meanwhile.
  for (size_t i = 0; i < _onSwitch.size(); ++i) {
    if (_onSwitch[i]) _onSwitch[i](value);
  }
}

void SoundBoard::Switch() { SoundEnable(!SoundEnable()); }

void SoundBoard::BindEvent(SwitchListener listener) {
  _onSwitch.push_back(listener);
  if (listener) listener(SoundEnable());
}

void SoundBoard::Apply() { eng::Audio::get().setMuted(!SoundEnable()); }

void SoundBoard::ResetForNewLaunch() {
  _onSwitch.clear();
  _soundEnable = false;
  _isGotEnableState = false;
  _musicEra = Enum::ChooseWay::None;
}

}  // namespace Velquin::Sound
