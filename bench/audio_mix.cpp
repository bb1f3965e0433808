// The audio service's cost: one displayed frame of mixing (1/60 s at 44.1 kHz) with eight effect
// voices busy and a music bed, through Audio::update into an output that takes the samples as a
// speaker's would, voices restarted as they end (the wallet's coin ticks, stacked blows); the
// heap allocations per frame, which must be 0; and the start-up synthesis of the game's whole
// sound bank (goal: under 20 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/common/alloc_counter.h"
#include "content/scene.h"
#include "content/sounds.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/platform/resources.h"

namespace {

constexpr float kDt = 1.f / 60.f;

// Takes samples at the pace of real time, as OpenAL and Web Audio do, and keeps nothing.
class SpeakerLike final : public eng::AudioDevice {
 public:
  int sampleRate() const override { return 44100; }
  int wanted(float dt) override {
    owed_ += double(dt) * 44100.0;
    const int n = int(owed_);
    owed_ -= n;
    return n;
  }
  void write(const float* samples, int frames) override {
    for (int i = 0; i < frames; ++i) sum_ += samples[i];
    benchmark::DoNotOptimize(sum_);
  }
  void setRunning(bool) override {}
  const char* name() const override { return "bench"; }

 private:
  double owed_ = 0.0;
  float sum_ = 0.f;
};

void BM_MixFrameEightVoices(benchmark::State& state) {
  eng::LogCapture quiet;
  content::useContentFolder(content::kSoundFile);
  content::loadSounds();
  eng::Audio& audio = eng::Audio::get();
  audio.setDevice(std::make_unique<SpeakerLike>());
  audio.setMusic(audio.find("bed_future"), 0.f);
  const eng::audio::SoundId sounds[] = {audio.find("coin"), audio.find("runner_blow"),
                                        audio.find("sign_right"), audio.find("boss_fall")};
  auto keepBusy = [&] {
    // Restart whatever ended, so eight voices always play (pitches vary their lengths).
    for (int i = 0; audio.mixer().activeVoices() < eng::audio::Mixer::kVoices && i < 16; ++i)
      audio.play(sounds[i % 4], 0.8f, 0.75f + 0.05f * float(i));
  };
  for (int i = 0; i < 60; ++i) {
    keepBusy();
    audio.update(kDt);
  }
  const uint64_t before = bench::allocationCount();
  const auto t0 = std::chrono::steady_clock::now();
  int64_t frames = 0;
  for (auto _ : state) {
    keepBusy();
    audio.update(kDt);
    ++frames;
  }
  const auto t1 = std::chrono::steady_clock::now();
  const double n = frames ? double(frames) : 1.0;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(double(bench::allocationCount() - before) / n);
  state.counters["frame_us"] =
      benchmark::Counter(std::chrono::duration<double, std::micro>(t1 - t0).count() / n);
  state.counters["voices"] = benchmark::Counter(double(audio.mixer().activeVoices()));
  audio.setDevice(nullptr);
}
BENCHMARK(BM_MixFrameEightVoices);

void BM_SynthesiseSoundBank(benchmark::State& state) {
  eng::LogCapture quiet;
  content::useContentFolder(content::kSoundFile);
  const auto text = eng::resources::readText(content::kSoundFile);
  std::string error;
  const auto bank = eng::audio::parseSoundBank(text.value_or(""), error);
  if (!bank) {
    state.SkipWithError(error.c_str());
    return;
  }
  size_t samples = 0;
  for (auto _ : state) {
    samples = 0;
    for (const auto& r : bank->sounds) {
      const auto s = eng::audio::synthesise(r, bank->rate);
      samples += s.samples.size();
      benchmark::DoNotOptimize(s.samples.data());
    }
  }
  state.counters["sounds"] = benchmark::Counter(double(bank->sounds.size()));
  state.counters["samples"] = benchmark::Counter(double(samples));
}
BENCHMARK(BM_SynthesiseSoundBank)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
