// The native sound output: one OpenAL source fed a queue of short 16-bit mono buffers. A frame
// refills the buffers the device has played; the queue holds about 46 ms, and a source that ran
// dry (a long frame) is started again.
#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "backends/audio_device.h"
#include "engine/core/log.h"

namespace eng::backend {
namespace {

constexpr int kBuffers = 8;
constexpr int kQueued = 4;  // buffers kept queued
constexpr int kFrames = Audio::kBlock;

// Sends stderr to /dev/null for its lifetime.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

class OpenAlAudio final : public AudioDevice {
 public:
  bool open() {
    {
      // Looking for a device, the sound libraries print their own complaints to stderr when
      // there is none; the game says it once, in its own words.
      QuietStderr quiet;
      device_ = alcOpenDevice(nullptr);
    }
    if (!device_) return false;
    context_ = alcCreateContext(device_, nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) return false;
    ALCint rate = 0;
    alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
    rate_ = rate >= 8000 && rate <= 192000 ? rate : 44100;
    alGenSources(1, &source_);
    alGenBuffers(kBuffers, buffers_.data());
    if (alGetError() != AL_NO_ERROR) return false;
    for (ALuint b : buffers_) free_.push_back(b);
    pcm_.resize(kFrames);
    return true;
  }

  ~OpenAlAudio() override {
    if (context_) {
      alSourceStop(source_);
      alSourcei(source_, AL_BUFFER, 0);
      alDeleteSources(1, &source_);
      alDeleteBuffers(kBuffers, buffers_.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
  }

  int sampleRate() const override { return rate_; }

  int wanted(float) override {
    ALint done = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    while (done-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source_, 1, &b);
      free_.push_back(b);
    }
    const int queued = kBuffers - int(free_.size());
    return queued < kQueued ? (kQueued - queued) * kFrames : 0;
  }

  void write(const float* samples, int frames) override {
    if (free_.empty() || frames <= 0) return;
    frames = std::min(frames, kFrames);
    for (int i = 0; i < frames; ++i)
      pcm_[size_t(i)] = int16_t(std::lround(std::clamp(samples[i], -1.f, 1.f) * 32767.f));
    const ALuint b = free_.back();
    free_.pop_back();
    alBufferData(b, AL_FORMAT_MONO16, pcm_.data(), frames * 2, rate_);
    alSourceQueueBuffers(source_, 1, &b);
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (running_ && state != AL_PLAYING) alSourcePlay(source_);
  }

  void setRunning(bool running) override {
    running_ = running;
    if (running) {
      alSourcePlay(source_);
    } else {
      alSourcePause(source_);
    }
  }

  const char* name() const override { return "OpenAL"; }

 private:
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALuint source_ = 0;
  std::array<ALuint, kBuffers> buffers_{};
  std::vector<ALuint> free_;
  std::vector<int16_t> pcm_;
  int rate_ = 44100;
  bool running_ = true;
};

}  // namespace

std::unique_ptr<AudioDevice> makeAudioDevice() {
  auto device = std::make_unique<OpenAlAudio>();
  if (!device->open()) {
    eng::log::info(eng::LogCategory::Platform, "velquin: no sound device; the game runs silent");
    return nullptr;
  }
  return device;
}

}  // namespace eng::backend
