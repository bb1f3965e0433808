// A whole game in one world for end-to-end tests: fresh in-memory preferences, a seeded random
// source, the default way fixed, the screen at 540x960, the scene built from the shipped content,
// and a fixed step of 1/60 s; sound goes to the audio service's emptied recording device. Runs the
// automatic player (or a recording) until a number of claims and records what a test checks:
// every log line, each run's state switches, the progress and coins at the end of each battle,
// and the preference values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/scene.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/recording.h"
#include "game/devtools/autoplay.h"
#include "game/foundation/enums.h"

namespace e2e {

struct RunRecord {
  Velquin::Enum::ChooseWay way = Velquin::Enum::ChooseWay::None;
  int progress = 0;  // GameManager.Progress when the run ended (Fail or AfterBattle)
  int hitCoin = 0;   // BattleManager.HitCoin at Win
  bool failed = false;
  float failPosition = 0.f;  // follower's relative position at the failure
};

struct PlayResult {
  std::vector<std::string> log;           // every line, in order
  std::vector<std::string> states;        // member names of the state switches, in order
  std::vector<std::string> levelsLoaded;  // template names of the red level lines
  std::vector<RunRecord> runs;
  int claims = 0;
  int vlqLevel = 0, vlqCoin = 0;
  uint64_t frames = 0;
  bool finished = false;  // the claims were reached and credited
};

struct PlayConfig {
  int levels = 1;
  devtools::WayChoice way = devtools::WayChoice::Random;
  bool lose = false;
  uint64_t seed = 7;
  Velquin::Enum::ChooseWay defaultWay = Velquin::Enum::ChooseWay::Future;
  std::optional<eng::Recording> replay;  // feed this instead of the automatic player
  bool record = false;                   // fills `recording`
  uint64_t maxFrames = 60 * 60 * 12;
  int startLevel = 1;  // the "VLQLevel" the store holds at launch
  devtools::Skill skill = devtools::Skill::Perfect;
  // Called after every frame (tests inspect the world there); may be empty.
  std::function<void(eng::World&)> afterFrame;
  // Checked after every frame: true ends the play there (may be empty).
  std::function<bool()> done;
  int width = 540, height = 960;  // the screen, in pixels
};

class PlayHarness {
 public:
  explicit PlayHarness(PlayConfig config);
  ~PlayHarness();
  PlayResult run();
  eng::World& world() { return *world_; }
  // The configuration; what run() reads (levels, frames, the player) may still change.
  PlayConfig& config() { return cfg_; }
  // The automatic player while run() plays (null before and after).
  const devtools::AutoPlayer* player() const { return player_; }
  const eng::Recording* recording() const { return recorder_ ? &recorder_->recording() : nullptr; }
  const content::Scene& scene() const { return *scene_; }

 private:
  PlayConfig cfg_;
  std::unique_ptr<eng::LogCapture> capture_;
  std::unique_ptr<eng::World> world_;
  std::optional<content::Scene> scene_;
  std::unique_ptr<eng::InputRecorder> recorder_;
  const devtools::AutoPlayer* player_ = nullptr;
};

// The member name in a state-switch line ("切换游戏状态Walk" in yellow tags), or "".
std::string stateOf(const std::string& line);
// The template name in a level line ("当前实际读取关卡Level1_Meadow" in red tags), or "".
std::string levelOf(const std::string& line);

}  // namespace e2e
