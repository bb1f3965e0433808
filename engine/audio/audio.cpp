/*
 * Feeds the current output device from the mixer, and turns what the recording device receives
 * into a WAV file when one is open. Each update first tells the device if time has started or
 * stopped moving, then pulls the samples it wants through one block buffer. Starting a sound
 * passes the same time check plus the mute, then needs a voice from the mixer, and only then is it
 * reported to the device. The recording device is a static of its own, so it can be reached even
 * while another device is set.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/world.h"

namespace eng {
namespace {

// Shifting bytes out fixes little-endian order on any host: 0x01020304 is stored as 04 03 02 01.
void putU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void putU16(unsigned char* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// The 44-byte header of a 16-bit mono PCM file of `frames` samples.
void wavHeader(unsigned char* h, int rate, uint32_t frames) {
  const uint32_t bytes = frames * 2u;
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 100 frames are 200 data bytes, so 236 goes
  // here.
  putU32(h + 4, 36u + bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  putU32(h + 16, 16);
  putU16(h + 20, 1);  // PCM
  putU16(h + 22, 1);  // mono
  putU32(h + 24, uint32_t(rate));
  putU32(h + 28, uint32_t(rate) * 2u);
  putU16(h + 32, 2);
  putU16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  putU32(h + 40, bytes);
}

// Clamping first keeps the product within 16 bits; the range is symmetric, so -1 gives -32767.
int16_t toPcm(float s) { return int16_t(std::lround(std::clamp(s, -1.f, 1.f) * 32767.f)); }

}  // namespace

// ---- the recording device ---------------------------------------------------------------------

RecordingAudio::~RecordingAudio() { closeWav(); }

int RecordingAudio::wanted(float realDt) {
  // The fraction is carried to the next call so the pace does not drift: 1 ms at 44100 Hz is 44.1
  // samples, so about one call in ten returns 45 instead of 44.
  owed_ += double(std::max(realDt, 0.f)) * double(rate_);
  const int n = int(owed_);
  owed_ -= n;
  return n;
}

void RecordingAudio::write(const float* samples, int frames) {
  // Counts samples even when no file is open.
  written_ += uint64_t(std::max(frames, 0));
  if (!wav_ || wavFailed_ || frames <= 0) return;
  // A WAV file holds at most 4 GB; stop well before (about 6 hours).
  if (uint64_t(wavFrames_) + uint64_t(frames) > 0x3fffffffu) return;
  pcm_.resize(size_t(frames));
  for (int i = 0; i < frames; ++i) pcm_[size_t(i)] = toPcm(samples[i]);
  // A short write ends all further writing to this file and makes closeWav return false.
  if (std::fwrite(pcm_.data(), 2, size_t(frames), wav_) != size_t(frames)) wavFailed_ = true;
  wavFrames_ += uint32_t(frames);
}

void RecordingAudio::started(std::string_view sound, float volume, float pitch) {
  Play p;
  p.sound = std::string(sound);
  p.volume = volume;
  p.pitch = pitch;
  if (World* w = World::currentOrNull()) {
    p.time = w->time();
    p.frame = w->frame();
  }
  plays_.push_back(std::move(p));
}

int RecordingAudio::count(std::string_view sound) const {
  int n = 0;
  for (const Play& p : plays_) n += p.sound == sound;
  return n;
}

bool RecordingAudio::openWav(const std::string& path, std::string& error) {
  // Finishes the header of a file that is still open before its handle is replaced.
  closeWav();
  wav_ = std::fopen(path.c_str(), "wb");
  if (!wav_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  unsigned char h[44];
  // The length is not known yet, so this header says 0 frames; closeWav writes it again with the
  // real count.
  wavHeader(h, rate_, 0);
  wavFrames_ = 0;
  wavFailed_ = std::fwrite(h, 1, sizeof h, wav_) != sizeof h;
  return true;
}

bool RecordingAudio::closeWav() {
  if (!wav_) return false;
  unsigned char h[44];
  wavHeader(h, rate_, wavFrames_);
  bool ok = !wavFailed_ && std::fseek(wav_, 0, SEEK_SET) == 0 &&
            std::fwrite(h, 1, sizeof h, wav_) == sizeof h;
  // fclose stands first so the file is closed even after an earlier failure; its own result counts
  // too, as buffered data may only be written here.
  ok = std::fclose(wav_) == 0 && ok;
  wav_ = nullptr;
  return ok;
}

namespace audio {
bool writeWav(const std::string& path, const std::vector<float>& samples, int rate,
              std::string& error) {
  RecordingAudio rec(rate);
  if (!rec.openWav(path, error)) return false;
  rec.write(samples.data(), int(samples.size()));
  if (!rec.closeWav()) {
    error = "cannot finish " + path;
    return false;
  }
  return true;
}
}  // namespace audio

// ---- the service ------------------------------------------------------------------------------

Audio::Audio() : mixer_(44100), block_(size_t(kBlock), 0.f) {}

Audio& Audio::get() {
  static Audio audio;
  return audio;
}

RecordingAudio& Audio::recorder() {
  static RecordingAudio rec;
  return rec;
}

AudioDevice& Audio::device() { return device_ ? *device_ : recorder(); }

void Audio::setDevice(std::unique_ptr<AudioDevice> device) {
  device_ = std::move(device);
  if (!device_) {
    recorder().clear();
    recorder().closeWav();
    recorder().setRunning(true);
  }
  // Rescales the voices already playing, so they keep their pitch at the new device's rate.
  mixer_.setOutputRate(this->device().sampleRate());
  deviceRunning_ = true;
  this->device().setRunning(true);
}

void Audio::reset() {
  mixer_.clear();
  setMuted(false);
  suspended_ = false;
}

bool Audio::running() const {
  if (suspended_) return false;
  const World* w = World::currentOrNull();
  // Without a world nothing can stop time, so sound runs.
  return !w || (!w->paused() && w->timeScale() > 0.f);
}

bool Audio::live() const { return !muted_ && running(); }

bool Audio::play(audio::SoundId id, float volume, float pitch, float delay) {
  const audio::SoundData* s = mixer_.sound(id);
  if (!s || !live()) return false;
  if (mixer_.play(id, volume, pitch, delay) < 0) return false;
  // Reports the volume and pitch as asked for, before the mixer clamps them.
  device().started(s->name, volume, pitch);
  return true;
}

std::string_view Audio::musicName() const {
  const audio::SoundData* s = mixer_.sound(mixer_.music());
  return s ? std::string_view(s->name) : std::string_view();
}

void Audio::setMuted(bool muted) {
  if (muted && !muted_) mixer_.stopEffects();
  muted_ = muted;
  mixer_.setMuted(muted);
}

void Audio::update(float realDt) {
  const bool run = running();
  AudioDevice& d = device();
  if (run != deviceRunning_) {
    d.setRunning(run);
    deviceRunning_ = run;
  }
  if (!run) return;
  // The first update that gets this far skips the recipe work.
  if (++updates_ > 1) mixer_.warm(kWarmSamples);
  // After a stall the device may ask for a lot; a quarter of a second is all that is worth making.
  int n = std::min(d.wanted(realDt), d.sampleRate() / 4);
  // At 44100 Hz the cap is 11025 samples: 21 full blocks and a last one of 273.
  while (n > 0) {
    const int k = std::min(n, kBlock);
    mixer_.mix(block_.data(), k);
    d.write(block_.data(), k);
    n -= k;
  }
}

}  // namespace eng
