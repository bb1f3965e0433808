// The shipped sound bank: every cue the game plays and both music beds are there, each sound
// heard (not silent), below full scale and loud enough; a damaged bank leaves the game silent
// with an error line naming the field, and the scene still stands. The page registers the bank
// after its first picture: the music the scene asked for meanwhile starts then.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/scene.h"
#include "content/sounds.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/resources.h"
#include "engine/platform/screen.h"
#include "game/sound/sound_board.h"

namespace {

TEST(SoundBank, EveryCueAndBothBedsAreMadeAudibleAndBelowFullScale) {
  content::useContentFolder(content::kSoundFile);
  eng::Audio& audio = eng::Audio::get();
  audio.mixer().clear();
  ASSERT_TRUE(content::loadSounds());
  // Loading makes no samples: start-up does not wait for the synthesis.
  EXPECT_GT(audio.mixer().soundCount(), 0);
  EXPECT_EQ(audio.mixer().waitingCount(), audio.mixer().soundCount());
  std::vector<std::string> names = {"bed_future", "bed_ancient"};
  for (int c = 0; c < int(Velquin::Sound::Cue::Count); ++c)
    names.push_back(Velquin::Sound::CueSound(Velquin::Sound::Cue(c)));
  for (const auto& name : names) {
    ASSERT_TRUE(audio.mixer().prepare(audio.find(name))) << name;
    const eng::audio::SoundData* s = audio.mixer().sound(audio.find(name));
    ASSERT_NE(s, nullptr) << name;
    EXPECT_LT(eng::audio::peakOf(*s), 0.96f) << name;
    EXPECT_GT(eng::audio::rmsOf(*s), 0.02f) << name;
  }
  EXPECT_TRUE(audio.mixer().sound(audio.find("bed_future"))->loop);
}

TEST(SoundBank, ADamagedBankIsReportedAndLeavesTheGameSilent) {
  const auto dir = std::filesystem::temp_directory_path() / "velquin-sound-bank-test";
  std::filesystem::create_directories(dir / "data");
  std::ofstream(dir / "data" / "sounds.json")
      << R"({"sounds": {"coin": {"layers": [{"wave": "kazoo"}]}}})";
  const std::string root = eng::resources::root();
  eng::resources::setRoot(dir.string());
  eng::LogCapture log;
  EXPECT_FALSE(content::loadSounds());
  eng::resources::setRoot(root);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines().back().text.find("data/sounds.json: sound \"coin\" layer 1: wave"),
            std::string::npos)
      << log.lines().back().text;
  EXPECT_EQ(eng::Audio::get().mixer().soundCount(), 0);
  EXPECT_FALSE(eng::Audio::get().play("coin"));
  std::filesystem::remove_all(dir);
}

TEST(SoundBank, ABankRegisteredAfterTheSceneStartsTheMusicTheSceneAskedFor) {
  eng::Audio& audio = eng::Audio::get();
  std::string heard[2];
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred);
    eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
    eng::screen::setSize(540, 960);
    Velquin::Sound::SoundBoard::ResetForNewLaunch();
    audio.reset();
    eng::World w;
    std::string err;
    content::SceneOptions options;
    options.deferSounds = deferred;
    ASSERT_TRUE(content::buildScene(w, err, options)) << err;
    w.step(1.f / 60.f);  // the environment asks for its music bed
    if (deferred) {
      EXPECT_EQ(audio.mixer().soundCount(), 0);
      EXPECT_EQ(audio.musicName(), "");
      EXPECT_TRUE(content::buildDeferred(w));
    }
    EXPECT_FALSE(content::buildDeferred(w));
    EXPECT_GT(audio.mixer().soundCount(), 0);
    heard[deferred] = std::string(audio.musicName());
  }
  EXPECT_NE(heard[0], "");
  EXPECT_EQ(heard[1], heard[0]);
}

}  // namespace
