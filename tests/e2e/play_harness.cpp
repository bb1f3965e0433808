/*
 * Plays the game inside the test process, with input from the automatic player or a recording, and
 * reports what happened. The constructor puts process-wide state (saved values, sound, random
 * seed, screen size) into a known condition before it builds the scene, so harnesses must be used
 * one after another. run() feeds input, steps the world a sixtieth of a second, then watches for a
 * change of play state to record each run. At the end it reads the states and loaded levels back
 * from the captured log.
 */
#include "tests/e2e/play_harness.h"

#include <cmath>
#include <stdexcept>

#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/platform/analytics.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/spline/track_follower.h"
#include "game/foundation/config.h"
#include "game/player/battle_manager.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/run/play_state_manager.h"
#include "game/sound/sound_board.h"

namespace e2e {
namespace {

namespace M = Velquin::Manager;
using Velquin::Enum::PlayState;

// Gives the text from the marker to the closing tag, or to the line's end without one:
// "切换游戏状态Win</color>" gives "Win". Empty means the line is of another kind.
std::string between(const std::string& line, const std::string& marker) {
  const size_t at = line.find(marker);
  if (at == std::string::npos) return {};
  const size_t from = at + marker.size();
  const size_t to = line.find("</color>", from);
  return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

}  // namespace

std::string stateOf(const std::string& line) { return between(line, "切换游戏状态"); }
std::string levelOf(const std::string& line) { return between(line, "当前实际读取关卡"); }

PlayHarness::PlayHarness(PlayConfig config) : cfg_(std::move(config)) {
  eng::Prefs::get().open(std::make_unique<eng::MemoryPrefsBackend>());
  if (cfg_.startLevel != 1) eng::Prefs::get().setInt("VLQLevel", cfg_.startLevel);
  eng::analytics::reset();
  Velquin::Sound::SoundBoard::ResetForNewLaunch();
  eng::Audio::get().setDevice(nullptr);  // the recording device, emptied
  const uint64_t seed = cfg_.replay ? cfg_.replay->seed : cfg_.seed;
  eng::random::seed(seed);
  Velquin::Data::Config::DefaultWay = cfg_.defaultWay;
  Velquin::Data::Config::curYear = 2021;
  eng::screen::setSize(cfg_.width, cfg_.height);
  // Capturing starts before the build, so lines logged while the scene is built count too.
  capture_ = std::make_unique<eng::LogCapture>();
  world_ = std::make_unique<eng::World>();
  std::string error;
  scene_ = content::buildScene(*world_, error);
  if (!scene_) throw std::runtime_error("scene: " + error);
  if (cfg_.record) {
    recorder_ = std::make_unique<eng::InputRecorder>(seed);
    recorder_->attach(world_->input());
  }
}

PlayHarness::~PlayHarness() {
  if (recorder_) recorder_->detach(world_->input());
  world_.reset();
}

PlayResult PlayHarness::run() {
  PlayResult r;
  devtools::AutoPlayOptions ao;
  ao.way = cfg_.way;
  ao.lose = cfg_.lose;
  ao.seed = cfg_.seed;
  ao.maxClaims = cfg_.levels;
  ao.skill = cfg_.skill;
  devtools::AutoPlayer player(ao);
  // Points at a local, so player() is of use only during run(), as in `afterFrame`; it is cleared
  // after the loop.
  player_ = &player;
  std::optional<eng::InputReplayer> replay;
  if (cfg_.replay) replay.emplace(*cfg_.replay);
  const uint64_t replayEnd = replay ? std::stoull(cfg_.replay->values.at("frames")) : 0;

  auto& prefs = eng::Prefs::get();
  PlayState last = PlayState::Wait;
  int claimFrame = -1;
  int coinsBefore = 0;
  eng::World& w = *world_;
  for (uint64_t f = 0; f < cfg_.maxFrames; ++f) {
    if (replay) {
      if (w.frame() >= replayEnd) break;
      replay->feedFrame(w.input(), w.frame() + 1);
    } else {
      const int before = player.claims();
      player.beforeFrame(w);
      if (player.claims() != before) {
        claimFrame = int(f);
        // Read before the step that handles the claim, so a later rise shows that the coins were
        // paid.
        coinsBefore = prefs.getInt("VLQCoin", 0);
      }
    }
    w.step(1.f / 60.f);
    eng::Audio::get().update(1.f / 60.f);
    if (cfg_.afterFrame) cfg_.afterFrame(w);
    if (cfg_.done && cfg_.done()) break;

    const PlayState now = M::PlayStateManager::Instance()->curState();
    if (now != last) {
      auto* gm = M::GameManager::Instance();
      if (now == PlayState::Fail || now == PlayState::AfterBattle) {
        RunRecord run;
        run.way = gm->chooseWay();
        run.progress = gm->Progress;
        run.failed = now == PlayState::Fail;
        run.failPosition = gm->follower() ? gm->follower()->relativePosition() : 0.f;
        r.runs.push_back(run);
      }
      // The record was added at AfterBattle, so the last one is the run that this win pays.
      if (now == PlayState::Win && !r.runs.empty())
        r.runs.back().hitCoin = M::BattleManager::Instance()->HitCoin;
      last = now;
    }
    if (!replay && player.claims() >= cfg_.levels && claimFrame >= 0 &&
        prefs.getInt("VLQCoin", 0) > coinsBefore && now == PlayState::Wait) {
      r.finished = true;
      break;
    }
  }
  if (replay) r.finished = true;
  player_ = nullptr;
  r.claims = player.claims();
  r.frames = w.frame();
  for (const auto& line : capture_->lines()) {
    r.log.push_back(line.text);
    if (auto s = stateOf(line.text); !s.empty()) r.states.push_back(s);
    if (auto l = levelOf(line.text); !l.empty()) r.levelsLoaded.push_back(l);
  }
  r.vlqLevel = prefs.getInt("VLQLevel", 0);
  r.vlqCoin = prefs.getInt("VLQCoin", 0);
  // A replay takes its length from this value.
  if (recorder_) recorder_->setValue("frames", std::to_string(w.frame()));
  return r;
}

}  // namespace e2e
