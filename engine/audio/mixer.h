// The software mixer: effect voices and two music voices summed into one mono stream at the
// output's rate, then a master gain and a peak limiter, so the result never leaves
// [-kCeiling, kCeiling] however many sounds stack. Voices resample their sound (pitch included)
// with linear interpolation. A sound plays on at most its voice limit of voices; past the limit,
// or with every voice busy, the oldest voice is taken over (its cut is smoothed, no click).
// Music crossfades between two voices. Sounds are owned here; a sound may also be given as a
// recipe, made later: warm() makes waiting recipes a little at a time (the music first), and an
// effect still waiting when it is first mixed is made there and then, while music waits silent
// for warm() (the bed fades in anyway). mix() allocates nothing once every sound it plays is made.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/sound_recipe.h"

namespace eng::audio {

using SoundId = int;  // index of a sound in the mixer; -1: none
constexpr SoundId kNoSound = -1;

class Mixer {
 public:
  static constexpr int kVoices = 8;
  static constexpr float kCeiling = 0.89f;  // about -1 dB of full scale

  explicit Mixer(int outputRate = 44100);

  int outputRate() const { return rate_; }
  // Changes the output rate; playing voices keep their pitch.
  void setOutputRate(int rate);

  SoundId add(SoundData sound);
  // A sound made from `recipe` when it is first needed (see warm() and prepare()).
  SoundId addRecipe(const SoundRecipe& recipe, int rate);
  // Makes `id` now if it is still waiting; false for an unknown sound.
  bool prepare(SoundId id);
  void prepareAll() {
    for (SoundId id = 0; id < soundCount(); ++id) prepare(id);
  }
  bool waiting(SoundId id) const;
  int waitingCount() const;
  // Works on waiting sounds (the music first, then in the order they were added) until about
  // `budget` samples were worked out; true while some are still waiting.
  bool warm(size_t budget);
  SoundId find(std::string_view name) const;
  const SoundData* sound(SoundId id) const;
  int soundCount() const { return int(sounds_.size()); }
  // Forgets every sound and silences every voice.
  void clear();

  // Starts `id` at `volume` (0..1, times the sound's own) and `pitch` (a rate factor, clamped to
  // 0.25..4), `delay` seconds from now (at most 2); returns the voice, or -1 for an unknown sound.
  int play(SoundId id, float volume = 1.f, float pitch = 1.f, float delay = 0.f);
  // Fades the music over to `id` (kNoSound: to silence) in `fade` seconds; the same music again
  // changes nothing.
  void setMusic(SoundId id, float fade);
  SoundId music() const { return musicId_; }
  void setMusicVolume(float v) { musicVolume_ = v; }
  // Muted: the master gain ramps to 0 within a few milliseconds (and back when unmuted).
  void setMuted(bool muted) { masterTarget_ = muted ? 0.f : 1.f; }
  // Stops every effect voice at once (smoothed), e.g. when the sound is switched off.
  void stopEffects();

  // Mixes the next `frames` samples into `out` (overwritten).
  void mix(float* out, int frames);

  int activeVoices() const;
  int playingCount(SoundId id) const;
  // Voices taken over from a playing sound so far.
  uint64_t steals() const { return steals_; }
  // The limiter's gain now (1: not limiting) and the largest output magnitude so far.
  float limiterGain() const;
  float outputPeak() const { return outPeak_; }

 private:
  struct Voice {
    SoundId id = kNoSound;
    double pos = 0.0, step = 1.0;
    float gain = 0.f, target = 0.f, ramp = 0.f;  // music fades: gain moves by `ramp` per sample
    uint64_t order = 0;
    float last = 0.f;  // latest output value (for a smooth cut)
    int wait = 0;      // samples of silence before the sound starts
  };
  void start(Voice& v, SoundId id, float gain, float pitch);
  void cut(Voice& v);
  // Adds `v` times `bus` into out[0..frames); false when the voice ended.
  bool render(Voice& v, float* out, int frames, float bus, bool music);

  int rate_;
  std::vector<SoundData> sounds_;
  std::vector<std::unique_ptr<Synthesis>> jobs_;  // per sound: its recipe while not yet made
  std::array<Voice, kVoices> voices_{};
  std::array<Voice, 2> musicVoices_{};
  int musicCurrent_ = 0;
  SoundId musicId_ = kNoSound;
  float musicVolume_ = 0.35f;
  uint64_t order_ = 0, steals_ = 0;
  float master_ = 1.f, masterTarget_ = 1.f, masterStep_ = 1.f;
  float envelope_ = 0.f, release_ = 0.f;
  float tail_ = 0.f, tailFall_ = 0.f;  // what cut voices were playing, fading out
  float outPeak_ = 0.f;
};

}  // namespace eng::audio
