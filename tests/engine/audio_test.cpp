// The audio service: synthesis from recipes (same samples every time, never silent, peak below
// full scale), the recipe format's refusals, the mixer's voice limits, stealing and limiter, the
// mute and the suspension, the music crossfade, and the recording device with its WAV file.
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/world.h"

namespace audio = eng::audio;

namespace {

audio::SoundData tone(const char* name, float seconds, float level = 0.5f, int limit = 2,
                      bool loop = false) {
  audio::SoundData s;
  s.name = name;
  s.rate = 22050;
  s.loop = loop;
  s.voiceLimit = limit;
  s.samples.resize(size_t(seconds * 22050.f));
  for (size_t i = 0; i < s.samples.size(); ++i)
    s.samples[i] = level * std::sin(6.2831853f * 440.f * float(i) / 22050.f);
  return s;
}

float peakOf(const std::vector<float>& v) {
  float p = 0.f;
  for (float x : v) p = std::max(p, std::abs(x));
  return p;
}

std::vector<float> mixFor(audio::Mixer& m, float seconds) {
  std::vector<float> out(size_t(seconds * float(m.outputRate())));
  for (size_t at = 0; at < out.size(); at += 512)
    m.mix(out.data() + at, int(std::min<size_t>(512, out.size() - at)));
  return out;
}

const char* kRecipe = R"({"rate": 22050, "sounds": {
  "blip": {"peak": 0.6, "layers": [
    {"wave": "square", "freq": 660, "to": 990, "length": 0.08, "decay": 0.03, "lowpass": 3000},
    {"wave": "noise", "length": 0.05, "highpass": 2000, "gain": 0.3}]},
  "loop": {"loop": true, "length": 1.0, "peak": 0.5, "layers": [
    {"wave": "saw", "freq": 110, "length": 0.3, "decay": 0.1, "step": 0.25, "pattern": "XxX.",
     "notes": [0, 7], "vibrato": [5, 0.2]},
    {"wave": "triangle", "freq": 220, "start": 0.9, "length": 0.3}]}}})";

TEST(AudioSynthesis, SameRecipeSameSamplesNeverSilentPeakBelowFullScale) {
  std::string error;
  auto bank = audio::parseSoundBank(kRecipe, error);
  ASSERT_TRUE(bank) << error;
  for (const auto& recipe : bank->sounds) {
    const auto a = audio::synthesise(recipe, bank->rate);
    const auto b = audio::synthesise(recipe, bank->rate);
    EXPECT_EQ(audio::checksum(a), audio::checksum(b)) << recipe.name;
    EXPECT_NEAR(audio::peakOf(a), recipe.peak, 1e-4f) << recipe.name;
    EXPECT_GT(audio::rmsOf(a), 0.03f) << recipe.name;
  }
  // A loop lasts its length, and the tail that passes the end wraps round to the start.
  const auto loop = audio::synthesise(*bank->find("loop"), bank->rate);
  EXPECT_EQ(loop.samples.size(), 22050u);
  EXPECT_GT(std::abs(loop.samples[1000]), 0.f);
  // Other recipes give other samples: the checksum sees the difference.
  auto other = *bank->find("blip");
  other.layers[0].freq = 661;
  EXPECT_NE(audio::checksum(audio::synthesise(other, 22050)),
            audio::checksum(audio::synthesise(*bank->find("blip"), 22050)));
}

// Made a few hits at a time, as frames go by, a sound comes out bit for bit as made at once.
TEST(AudioSynthesis, MadeInStepsTheSamplesAreThoseMadeAtOnce) {
  std::string error;
  auto bank = audio::parseSoundBank(kRecipe, error);
  ASSERT_TRUE(bank) << error;
  for (const auto& recipe : bank->sounds) {
    for (const size_t budget : {size_t(1), size_t(3000), SIZE_MAX}) {
      audio::Synthesis job(recipe, bank->rate);
      EXPECT_EQ(job.data().name, recipe.name);
      EXPECT_EQ(job.data().loop, recipe.loop);
      int calls = 0;
      while (!job.finished()) {
        ASSERT_GT(job.run(budget), 0u) << recipe.name;
        ASSERT_LT(++calls, 100) << recipe.name;
      }
      if (budget == 1) {
        EXPECT_GE(calls, 2) << recipe.name;  // a hit at a time (each recipe has two or more)
      }
      EXPECT_EQ(audio::checksum(job.take()), audio::checksum(audio::synthesise(recipe, 22050)))
          << recipe.name << " budget " << budget;
    }
  }
}

TEST(AudioSynthesis, RefusedRecipesNameTheSoundAndTheField) {
  const struct {
    const char* json;
    const char* says;
  } cases[] = {
      {R"({"sounds": {"a": {"layers": [{"wave": "organ"}]}}})", "sound \"a\" layer 1: wave"},
      {R"({"sounds": {"a": {"layers": [{"freq": 1e9}]}}})", "sound \"a\" layer 1: freq"},
      {R"({"sounds": {"a": {"layers": [{"lenght": 0.1}]}}})", "lenght is not a known field"},
      {R"({"sounds": {"a": {"peak": 1.5, "layers": [{}]}}})", "sound \"a\": peak"},
      {R"({"sounds": {"a": {"loop": true, "layers": [{}]}}})", "length must be given for a loop"},
      {R"({"sounds": {"a": {"layers": []}}})", "sound \"a\": layers"},
      {R"({"sounds": {"a": {"layers": [{"notes": ["C"]}]}}})", "notes"},
      {R"({"sounds": {}})", "sounds must name"},
      // 32 layers of 256 hits of 12 s each would take minutes to make.
      {R"({"sounds": {"a": {"layers": [{"length": 12, "pattern": "XXXXXXXXXX"}]}}})",
       "too much to make"},
      {R"([1, 2])", "not a JSON object"},
      {R"({"sounds": {"a": )", "not a JSON object"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(audio::parseSoundBank(c.json, error)) << c.json;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.json << " -> " << error;
  }
}

TEST(AudioMixer, VoiceLimitPerSoundStealsTheOldestAndTheLimiterHoldsTheCeiling) {
  audio::Mixer m(44100);
  const auto tick = m.add(tone("tick", 0.5f, 0.9f, 3));
  const auto boom = m.add(tone("boom", 0.5f, 0.9f, 8));
  for (int i = 0; i < 10; ++i) m.play(tick);
  EXPECT_EQ(m.playingCount(tick), 3);  // the limit per sound
  EXPECT_EQ(m.steals(), 7u);
  for (int i = 0; i < 10; ++i) m.play(boom);
  EXPECT_EQ(m.activeVoices(), audio::Mixer::kVoices);  // every voice busy, none more
  // Eight loud voices in phase sum to about 7 times full scale: the limiter keeps the ceiling.
  const auto out = mixFor(m, 0.3f);
  EXPECT_LE(peakOf(out), audio::Mixer::kCeiling + 1e-5f);
  EXPECT_GT(peakOf(out), 0.8f);
  EXPECT_LT(m.limiterGain(), 0.5f);
  // Voices end with their sound.
  mixFor(m, 0.3f);
  EXPECT_EQ(m.activeVoices(), 0);
}

// Sounds given as recipes wait: warm() makes the music first, an effect first mixed is made on
// the spot and heard at once, music still waiting stays silent in place.
TEST(AudioMixer, RecipesAreMadeWhenWarmedOrFirstMixed) {
  std::string error;
  auto bank = audio::parseSoundBank(kRecipe, error);
  ASSERT_TRUE(bank) << error;
  audio::Mixer m(22050);
  const auto blip = m.addRecipe(*bank->find("blip"), 22050);
  const auto loop = m.addRecipe(*bank->find("loop"), 22050);
  EXPECT_EQ(m.waitingCount(), 2);

  m.setMusic(loop, 0.f);
  EXPECT_EQ(peakOf(mixFor(m, 0.1f)), 0.f);  // the bed waits silent
  EXPECT_TRUE(m.waiting(loop));
  int warms = 0;
  while (m.waiting(loop)) {
    m.warm(1);
    ASSERT_LT(++warms, 50);
  }
  EXPECT_GT(warms, 1);
  EXPECT_TRUE(m.waiting(blip));  // the music came first
  EXPECT_GT(peakOf(mixFor(m, 0.1f)), 0.1f);

  m.setMusic(audio::kNoSound, 0.f);
  mixFor(m, 0.05f);
  ASSERT_GE(m.play(blip), 0);
  const auto heard = mixFor(m, 0.05f);
  EXPECT_FALSE(m.waiting(blip));
  EXPECT_GT(peakOf(heard), 0.1f);
  EXPECT_FALSE(m.warm(SIZE_MAX));  // nothing left to make
}

TEST(AudioMixer, PitchChangesTheRateAndTheLengthOfAVoice) {
  audio::Mixer m(44100);
  const auto s = m.add(tone("t", 0.2f));
  m.play(s, 1.f, 2.f);  // twice as fast: over after 0.1 s
  mixFor(m, 0.105f);
  EXPECT_EQ(m.activeVoices(), 0);
  m.play(s, 1.f, 0.5f);  // half as fast: still going after 0.35 s
  mixFor(m, 0.35f);
  EXPECT_EQ(m.activeVoices(), 1);
  mixFor(m, 0.1f);
  // A delayed start is silent until its time comes.
  m.play(s, 1.f, 1.f, 0.1f);
  auto out = mixFor(m, 0.09f);
  EXPECT_EQ(peakOf(out), 0.f);
  out = mixFor(m, 0.05f);
  EXPECT_GT(peakOf(out), 0.3f);
}

TEST(AudioMixer, MusicCrossfadesAndLoops) {
  audio::Mixer m(22050);
  auto a = tone("a", 0.5f, 0.5f, 1, true);
  auto b = tone("b", 0.5f, 0.5f, 1, true);
  for (auto& x : b.samples) x = 0.5f;  // a constant, to tell the two apart
  const auto ia = m.add(a), ib = m.add(b);
  m.setMusicVolume(1.f);
  m.setMusic(ia, 0.f);
  auto out = mixFor(m, 1.2f);  // past the loop's end: still playing
  EXPECT_GT(peakOf({out.end() - 2000, out.end()}), 0.4f);
  m.setMusic(ib, 1.f);
  EXPECT_EQ(m.music(), ib);
  out = mixFor(m, 0.5f);  // halfway: the constant at half its level, the tone at half of its
  EXPECT_NEAR(out.back(), 0.25f + 0.5f * a.samples[(size_t(1.7f * 22050.f) - 1) % a.samples.size()],
              0.02f);
  out = mixFor(m, 0.6f);  // over: only the constant
  EXPECT_NEAR(out.back(), 0.5f, 0.001f);
  m.setMusic(audio::kNoSound, 0.1f);
  out = mixFor(m, 0.2f);
  EXPECT_LT(peakOf({out.end() - 100, out.end()}), 1e-3f);
}

class AudioServiceTest : public ::testing::Test {
 protected:
  AudioServiceTest() {
    eng::Audio::get().setDevice(nullptr);
    eng::Audio::get().reset();
    id = eng::Audio::get().add(tone("ping", 0.1f));
  }
  ~AudioServiceTest() override {
    eng::Audio::get().setDevice(nullptr);
    eng::Audio::get().reset();
  }
  eng::RecordingAudio& rec() { return eng::Audio::get().recorder(); }
  eng::World world;
  audio::SoundId id = audio::kNoSound;
};

TEST_F(AudioServiceTest, RecordsWhatWasPlayedAndRefusesWhileMutedSuspendedOrFrozen) {
  eng::Audio& a = eng::Audio::get();
  world.step(1.f / 60.f);
  EXPECT_TRUE(a.play("ping", 0.5f, 1.5f));
  EXPECT_FALSE(a.play("nothing"));
  ASSERT_EQ(rec().plays().size(), 1u);
  EXPECT_EQ(rec().plays()[0].sound, "ping");
  EXPECT_FLOAT_EQ(rec().plays()[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(rec().plays()[0].pitch, 1.5f);
  EXPECT_EQ(rec().plays()[0].frame, 1u);

  const struct {
    const char* what;
    void (*set)(eng::World&, bool);
  } stops[] = {
      {"muted", [](eng::World&, bool on) { eng::Audio::get().setMuted(on); }},
      {"suspended", [](eng::World&, bool on) { eng::Audio::get().setSuspended(on); }},
      {"paused", [](eng::World& w, bool on) { w.setPaused(on); }},
      {"frozen", [](eng::World& w, bool on) { w.setTimeScale(on ? 0.f : 1.f); }},
  };
  for (const auto& s : stops) {
    s.set(world, true);
    EXPECT_FALSE(a.play(id)) << s.what;
    s.set(world, false);
    EXPECT_TRUE(a.play(id)) << s.what;
  }
  EXPECT_EQ(rec().count("ping"), 5);
}

TEST_F(AudioServiceTest, TheDeviceStopsWhileTheGameStandsAndGetsRealTimeOtherwise) {
  eng::Audio& a = eng::Audio::get();
  a.update(0.2f);
  EXPECT_EQ(rec().written(), 8820u);
  world.setTimeScale(0.f);  // the screenshot freeze
  a.update(0.2f);
  EXPECT_FALSE(rec().running());
  EXPECT_EQ(rec().written(), 8820u);
  world.setTimeScale(1.f);
  a.setSuspended(true);  // a hidden page
  a.update(0.2f);
  EXPECT_EQ(rec().written(), 8820u);
  a.setSuspended(false);
  a.update(0.1f);
  EXPECT_TRUE(rec().running());
  EXPECT_EQ(rec().written(), 13230u);
  a.update(2.f);  // after a stall, a quarter of a second is made, not the whole time
  EXPECT_EQ(rec().written(), 13230u + 11025u);
}

TEST_F(AudioServiceTest, MutingSilencesAtOnceAndTheWavFileHoldsTheMix) {
  const auto path = std::filesystem::temp_directory_path() / "velquin-audio-test.wav";
  std::string error;
  ASSERT_TRUE(rec().openWav(path.string(), error)) << error;
  eng::Audio& a = eng::Audio::get();
  a.play(id);
  a.update(0.05f);
  a.setMuted(true);  // effects stop, and the master ramps down within a few milliseconds
  a.update(0.05f);
  ASSERT_TRUE(rec().closeWav());
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(bytes.size(), 44u + 2u * 2205u * 2u);
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
  auto sample = [&](size_t i) {
    return int16_t(uint8_t(bytes[44 + 2 * i]) | (uint8_t(bytes[45 + 2 * i]) << 8));
  };
  int loud = 0, afterMute = 0;
  for (size_t i = 0; i < 2205; ++i) loud = std::max(loud, std::abs(int(sample(i))));
  for (size_t i = 2205 + 441; i < 4410; ++i)
    afterMute = std::max(afterMute, std::abs(int(sample(i))));
  EXPECT_GT(loud, 10000);
  EXPECT_EQ(afterMute, 0);
  std::filesystem::remove(path);
  EXPECT_FALSE(rec().openWav("/nonexistent-dir/x.wav", error));
  EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos);
}

}  // namespace
