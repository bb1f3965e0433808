// The game's sound: one cue per game event, played through the engine's audio service, the music
// bed of the era the run points to, and the player's sound switch (stored under "SoundEnable" as
// 1/0, absent = on, read from the store once per launch and cached, listeners told about every
// change). Off is silent at once. All members are static; the class is never instantiated.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/behaviour.h"
#include "game/foundation/enums.h"

namespace Velquin::Sound {

enum class Cue : uint8_t {
  Start,      // the title tap that starts a run
  Click,      // any other button press
  Gate,       // the choice of way
  SignRight,  // a sign of the chosen way (pitch rises with the progress that way)
  SignWrong,  // a sign of the other way
  Trap,
  StageUp,     // the avatar grows a stage (away from the present)
  StageDown,   // and back towards it
  RunnerBlow,  // the runner's blow lands on the boss
  BossBlow,    // the boss's blow lands on the runner
  BossFall,
  Coin,  // one coin reaches the wallet (pitch steps up coin by coin)
  Claim,
  Win,   // the completed panel
  Fail,  // the failed panel
  Count,
};

// The sound's name in the sound bank ("start", "click", "gate", ...).
const char* CueSound(Cue cue);

class SoundBoard : public eng::Behaviour {
 public:
  using SwitchListener = std::function<void(bool)>;

  SoundBoard() = delete;

  // Plays the cue's sound when the switch is on (the audio service refuses while paused); the
  // failed run's tune waits a moment, so it follows the trap's crash instead of drowning it.
  static void Play(Cue cue, float pitch = 1.f, float volume = 1.f);
  // The music bed of `era` (Future: synth, Ancient: drums), crossfading from the one playing.
  static void Music(Enum::ChooseWay era);
  // The era of the last music bed asked for (None before any): a sound bank that arrives later
  // starts it then (content::buildDeferred).
  static Enum::ChooseWay MusicEra() { return _musicEra; }

  // Pitch of a sign of the chosen way at `progress` points that way (one octave over the range).
  static float ProgressPitch(int progress);
  // Pitch of the `index`-th of `count` coins of a claim (0 first): from the coin's own pitch
  // evenly up to an octave and a half at the last one.
  static float CoinPitch(int index, int count);
  // Pitch of an avatar stage change to stage `stage` (-3..3).
  static float StagePitch(int stage);

  // The switch: read once per launch; turning it over stores it at once and tells listeners.
  static bool SoundEnable();
  static void Switch();
  // Adds a listener (never removed) and, when it is set, calls it at once with the current value.
  static void BindEvent(SwitchListener listener);
  // Mutes the audio service to match the stored switch (the scene does this as it is built).
  static void Apply();

  // Forgets the cached switch, the listeners and the music asked for, as a new launch would.
  static void ResetForNewLaunch();

 private:
  static void SoundEnable(bool value);

  static inline std::vector<SwitchListener> _onSwitch;
  static inline bool _soundEnable = false;
  static inline bool _isGotEnableState = false;
  static inline Enum::ChooseWay _musicEra = Enum::ChooseWay::None;
};

}  // namespace Velquin::Sound
