// The audio service: named sounds played with a volume and a pitch, a music bed, a master mute
// and suspend/resume, mixed by the Mixer and handed to one process-wide output device. The app
// calls update() once per displayed frame with the real time that passed; the device says how
// many samples it wants and gets them. Nothing starts while muted, suspended (hidden page,
// paused game) or while the current world's time stands still (paused, or a time scale of 0 as
// in the screenshot freeze); the device is paused meanwhile and resumes where it stopped.
//
// Devices: the default is a RecordingAudio (tests and headless runs) that keeps every sound
// started, with its time, volume and pitch, and can write the mix to a WAV file; the backends add
// OpenAL natively and Web Audio in the browser. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/mixer.h"

namespace eng {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual int sampleRate() const = 0;
  // Samples the device wants now, `realDt` real seconds after the previous call.
  virtual int wanted(float realDt) = 0;
  // The next `frames` mixed samples (mono, within -1..1).
  virtual void write(const float* samples, int frames) = 0;
  // Pauses (false) or resumes (true) the output.
  virtual void setRunning(bool running) = 0;
  virtual const char* name() const = 0;
  // Told about every sound started (the recording device keeps them).
  virtual void started(std::string_view sound, float volume, float pitch) {
    (void)sound, (void)volume, (void)pitch;
  }
};

// Keeps what was played; consumes samples at the pace of the real time it is given (so a headless
// run's mix lines up with its game time) and writes them to a WAV file when one is open.
class RecordingAudio final : public AudioDevice {
 public:
  struct Play {
    std::string sound;
    float volume = 1.f, pitch = 1.f;
    double time = 0.0;   // game seconds of the current world (0 without one)
    uint64_t frame = 0;  // frame of the current world
  };

  explicit RecordingAudio(int rate = 44100) : rate_(rate) {}
  ~RecordingAudio() override;

  int sampleRate() const override { return rate_; }
  int wanted(float realDt) override;
  void write(const float* samples, int frames) override;
  void setRunning(bool running) override { running_ = running; }
  const char* name() const override { return "recording"; }
  void started(std::string_view sound, float volume, float pitch) override;

  const std::vector<Play>& plays() const { return plays_; }
  int count(std::string_view sound) const;
  void clear() { plays_.clear(); }
  bool running() const { return running_; }
  // Samples written so far.
  uint64_t written() const { return written_; }

  // Writes every later sample to `path` (16-bit mono PCM); false with `error` when it cannot.
  bool openWav(const std::string& path, std::string& error);
  // Finishes the file's header; true when it was written whole.
  bool closeWav();

 private:
  int rate_;
  double owed_ = 0.0;
  bool running_ = true;
  uint64_t written_ = 0;
  std::vector<Play> plays_;
  std::FILE* wav_ = nullptr;
  uint32_t wavFrames_ = 0;
  bool wavFailed_ = false;
  std::vector<int16_t> pcm_;
};

class Audio {
 public:
  static constexpr int kBlock = 512;  // samples mixed per device write
  // Samples of sound recipes worked out per displayed frame while some still wait (about a
  // quarter of a millisecond natively); the whole shipped bank is made within a second or so.
  static constexpr size_t kWarmSamples = 16384;

  // The process-wide service.
  static Audio& get();

  // Replaces the output device (null: the default recording device, cleared). Sounds stay.
  void setDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice& device();
  // The default recording device, also while another device is current.
  RecordingAudio& recorder();

  // Sounds, looked up by name (kNoSound when there is none).
  audio::SoundId add(audio::SoundData sound) { return mixer_.add(std::move(sound)); }
  // A sound made from its recipe later: a little each frame once the output runs, or when it is
  // first mixed. A headless run that mixes nothing never makes it.
  audio::SoundId addRecipe(const audio::SoundRecipe& recipe, int rate) {
    return mixer_.addRecipe(recipe, rate);
  }
  audio::SoundId find(std::string_view name) const { return mixer_.find(name); }
  // Forgets every sound, the music and the mute and suspend states.
  void reset();

  // Starts a sound, after `delay` seconds; false when it did not start (unknown, muted,
  // suspended, time standing still).
  bool play(audio::SoundId id, float volume = 1.f, float pitch = 1.f, float delay = 0.f);
  bool play(std::string_view name, float volume = 1.f, float pitch = 1.f, float delay = 0.f) {
    return play(find(name), volume, pitch, delay);
  }
  // Crossfades the music bed to `id` in `fade` seconds (kNoSound: fades it out).
  void setMusic(audio::SoundId id, float fade = 1.5f) { mixer_.setMusic(id, fade); }
  audio::SoundId music() const { return mixer_.music(); }
  std::string_view musicName() const;

  // The sound switch: muted is silent at once, playing effects stop, music keeps its place.
  void setMuted(bool muted);
  bool muted() const { return muted_; }
  // Set by the app while the page is hidden or the game paused.
  void setSuspended(bool suspended) { suspended_ = suspended; }
  bool suspended() const { return suspended_; }
  // True when sounds may start now (not muted, not suspended, the world's time moves).
  bool live() const;

  // Feeds the device; call once per displayed frame with the real seconds since the last call.
  // From the second call on it also makes some of the sounds still waiting as recipes.
  void update(float realDt);

  audio::Mixer& mixer() { return mixer_; }

 private:
  Audio();
  bool running() const;

  std::unique_ptr<AudioDevice> device_;
  audio::Mixer mixer_;
  bool muted_ = false, suspended_ = false, deviceRunning_ = true;
  uint64_t updates_ = 0;
  std::vector<float> block_;
};

namespace audio {
// Writes a whole WAV file of `samples` (tests and tools); false with `error`.
bool writeWav(const std::string& path, const std::vector<float>& samples, int rate,
              std::string& error);
}  // namespace audio

}  // namespace eng
