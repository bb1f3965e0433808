// Sounds made in code: a recipe is a short list of layers (an oscillator or noise with a pitch
// sweep, an envelope, an optional filter and vibrato, optionally repeated on a step pattern), and
// synthesise() turns it into mono float samples. The same recipe always gives the same samples
// (noise comes from a seeded generator), and every sound is normalised to its recipe's peak, so
// no sound reaches full scale. Recipes are data: parseSoundBank() reads them from JSON and names
// the sound and the field of anything it refuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::audio {

enum class Wave : uint8_t { Sine, Square, Triangle, Saw, Noise };

// One voice of a recipe. Times are seconds from the start of the sound, frequencies in Hz.
struct Layer {
  Wave wave = Wave::Sine;
  float freq = 440.f;   // at the start of each hit
  float to = 0.f;       // at the end of each hit (exponential sweep); 0: no sweep
  float start = 0.f;    // first hit
  float length = 0.2f;  // of one hit
  float attack = 0.004f;
  float decay = 0.f;  // time constant of the fall after the attack; 0: held until the end
  float gain = 1.f;
  float lowpass = 0.f;                          // one-pole cut-off; 0: none
  float highpass = 0.f;                         // one-pole cut-off; 0: none
  float vibratoRate = 0.f, vibratoDepth = 0.f;  // Hz, semitones
  // A step pattern: one character per step of `step` seconds from `start`; 'X' a full hit, 'x' a
  // soft one (half gain), anything else a rest. Empty: one hit at `start`.
  std::string pattern;
  float step = 0.125f;
  // Semitone offsets for the hits in turn (cycled); empty: every hit at `freq`.
  std::vector<float> notes;
};

struct SoundRecipe {
  std::string name;
  std::vector<Layer> layers;
  float peak = 0.7f;   // the finished sound's peak, of full scale
  float length = 0.f;  // seconds; 0: until the last layer ends (required for a loop)
  bool loop = false;   // a loop wraps its layers' tails round to its start
  int voiceLimit = 2;  // at most this many copies play at once
  float volume = 1.f;  // the default play volume
};

struct SoundData {
  std::string name;
  int rate = 22050;
  std::vector<float> samples;
  bool loop = false;
  int voiceLimit = 2;
  float volume = 1.f;
};

// Makes a recipe's samples a few hits at a time, so the work can be spread over frames. The
// finished samples are bit for bit those of synthesise(). The sound's name, rate, loop, voice
// limit and volume are known at once (data()); its samples only once it is finished.
class Synthesis {
 public:
  Synthesis(SoundRecipe recipe, int rate);
  // Renders further hits until about `budget` samples were worked out (a hit is never split);
  // returns how many were. Each call either makes some or finishes the sound.
  size_t run(size_t budget);
  bool finished() const { return finished_; }
  const SoundData& data() const { return out_; }
  // Finishes the sound and hands it over.
  SoundData take();

 private:
  SoundRecipe recipe_;
  SoundData out_;
  size_t length_ = 0;
  size_t layer_ = 0, step_ = 0, note_ = 0;
  uint32_t noise_ = 1;
  bool layerStarted_ = false, finished_ = false;
};

// The samples of `recipe` at `rate` samples per second.
SoundData synthesise(const SoundRecipe& recipe, int rate);

// A checksum of the samples as 16-bit values (stable across runs of the same build).
uint64_t checksum(const SoundData& sound);
// The largest magnitude of the samples, and their root mean square.
float peakOf(const SoundData& sound);
float rmsOf(const SoundData& sound);

struct SoundBank {
  int rate = 22050;
  std::vector<SoundRecipe> sounds;
  const SoundRecipe* find(std::string_view name) const;
};

// Reads a bank ({"rate": 22050, "sounds": {"name": {...}, ...}}); nullopt with `error` naming the
// sound and the field when a value is missing, of the wrong type or out of range.
std::optional<SoundBank> parseSoundBank(std::string_view json, std::string& error);

}  // namespace eng::audio
