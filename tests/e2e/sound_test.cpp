// The game's sound, played whole by the automatic player onto the recording device: each event's
// sound once, signs of the chosen way rising in pitch with the progress, coins stepping up, the
// music bed following the era, silence while the sound is off or the game stands still.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/audio/audio.h"
#include "engine/platform/prefs.h"
#include "game/player/battle_manager.h"
#include "game/run/game_manager.h"
#include "game/sound/sound_board.h"
#include "tests/e2e/play_harness.h"

namespace {

using Velquin::Enum::ChooseWay;
using Velquin::Sound::SoundBoard;
namespace M = Velquin::Manager;

const eng::RecordingAudio& rec() { return eng::Audio::get().recorder(); }

// Steps on until every coin of the claim has landed in the wallet.
void settle(e2e::PlayHarness& h) {
  for (int i = 0; i < 300; ++i) {
    h.world().step(1.f / 60.f);
    eng::Audio::get().update(1.f / 60.f);
  }
}

struct Heard {
  std::vector<std::pair<float, int>> rightSigns;  // pitch, progress towards the way
  std::vector<std::string> music;                 // the bed after each change
};

TEST(GameSound, AWonLevelSoundsEachEventOnceWithPitchFollowingProgressAndCoins) {
  Heard heard;
  size_t seen = 0;
  e2e::PlayConfig cfg;
  cfg.way = devtools::WayChoice::Ancient;
  cfg.defaultWay = ChooseWay::Future;
  cfg.afterFrame = [&](eng::World&) {
    const auto& plays = rec().plays();
    for (; seen < plays.size(); ++seen) {
      if (plays[seen].sound != "sign_right") continue;
      heard.rightSigns.emplace_back(plays[seen].pitch, -M::GameManager::Instance()->Progress);
    }
    const std::string music(eng::Audio::get().musicName());
    if (heard.music.empty() || heard.music.back() != music) heard.music.push_back(music);
  };
  e2e::PlayHarness h(cfg);
  const auto result = h.run();
  ASSERT_TRUE(result.finished);
  settle(h);

  const int hitCoin = M::BattleManager::Instance()->HitCoin;
  std::map<std::string, int> once = {{"start", 1}, {"gate", 1},      {"boss_fall", 1},
                                     {"win", 1},   {"claim", 1},     {"trap", 0},
                                     {"fail", 0},  {"coin", hitCoin}};
  for (const auto& [sound, times] : once) EXPECT_EQ(rec().count(sound), times) << sound;
  // Every blow that landed on the boss sounded (it falls at hit points 0 from 100).
  EXPECT_GE(rec().count("runner_blow"), 3);
  EXPECT_GE(rec().count("boss_blow"), 1);

  // Signs of the chosen way: the pitch is the progress's, so more progress sounds higher.
  ASSERT_GE(heard.rightSigns.size(), 3u);
  for (const auto& [pitch, progress] : heard.rightSigns)
    EXPECT_FLOAT_EQ(pitch, SoundBoard::ProgressPitch(progress));
  auto sorted = heard.rightSigns;
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_LT(sorted.front().first, sorted.back().first);

  // The coins climb a scale as they land.
  std::vector<float> coins;
  for (const auto& p : rec().plays())
    if (p.sound == "coin") coins.push_back(p.pitch);
  ASSERT_FALSE(coins.empty());
  EXPECT_TRUE(std::is_sorted(coins.begin(), coins.end()));
  ASSERT_GT(coins.size(), 1u);
  EXPECT_LT(coins.front(), coins.back());

  // The bed starts with the default way's look and crossfades to the ancient way's drums.
  ASSERT_GE(heard.music.size(), 2u);
  EXPECT_EQ(heard.music.front(), "bed_future");
  EXPECT_EQ(heard.music.back(), "bed_ancient");
}

TEST(GameSound, ALostRunSoundsItsFailureAndTheRetryButton) {
  e2e::PlayConfig cfg;
  cfg.way = devtools::WayChoice::Future;
  cfg.lose = true;
  e2e::PlayHarness h(cfg);
  ASSERT_TRUE(h.run().finished);
  EXPECT_EQ(rec().count("fail"), 1);
  EXPECT_GE(rec().count("click"), 1);  // the retry
  EXPECT_EQ(rec().count("start"), 2);  // the lost run and the won one
  EXPECT_GT(rec().count("trap") + rec().count("sign_wrong"), 0);
}

TEST(GameSound, SwitchedOffNothingPlaysAndStandingStillNothingStarts) {
  {
    e2e::PlayConfig cfg;
    cfg.way = devtools::WayChoice::Future;
    e2e::PlayHarness h(cfg);
    eng::Prefs::get().setInt("SoundEnable", 0);
    SoundBoard::ResetForNewLaunch();  // as a launch with the switch stored off
    SoundBoard::Apply();
    ASSERT_TRUE(h.run().finished);
    EXPECT_TRUE(rec().plays().empty());
    EXPECT_TRUE(eng::Audio::get().muted());
  }
  // A pause in the middle of the ride: the device stops and no sound starts until it ends.
  e2e::PlayConfig cfg;
  cfg.way = devtools::WayChoice::Future;
  uint64_t pausedFrom = 0, pausedTo = 0;
  bool sawStopped = false;
  cfg.afterFrame = [&](eng::World& w) {
    auto* gm = M::GameManager::Instance();
    if (!pausedFrom && gm->Progress != 0) {
      pausedFrom = w.frame();
      w.setPaused(true);
    }
    if (pausedFrom && !pausedTo && w.frame() >= pausedFrom + 90) {
      pausedTo = w.frame();
      w.setPaused(false);
    }
    if (w.paused() && !rec().running()) sawStopped = true;
  };
  e2e::PlayHarness h(cfg);
  // The automatic player taps on through the pause: a tap then is no start and no sound.
  ASSERT_TRUE(h.run().finished);
  EXPECT_TRUE(sawStopped);
  ASSERT_GT(pausedTo, pausedFrom);
  for (const auto& p : rec().plays())
    EXPECT_FALSE(p.frame > pausedFrom && p.frame <= pausedTo) << p.sound << " at " << p.frame;
}

}  // namespace
