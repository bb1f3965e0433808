/*
 * Plays the game with no window by stepping a world in a plain loop, and holds the small helpers
 * that the windowed run shares with it. playHeadless settles the seed, default way, screen size
 * and saved values first, because the scene is built from them, and only then builds the scene and
 * attaches a recorder. In each pass of the loop, input is queued first, then the world takes one
 * step, then pictures are taken of the result. Shots and ClaimsDone keep their own state between
 * frames, while the managers and the preference store are shared globals that the helpers read.
 */
#include "app/game_session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/start_values.h"
#include "content/scene.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/recording.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/screen_capture.h"
#include "engine/spline/track_follower.h"
#include "game/devtools/autoplay.h"
#include "game/foundation/config.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/run/play_state_manager.h"
#include "game/ui/global_panel.h"
#include "game/ui/ui_manager.h"
#ifdef VELQUIN_HAVE_RENDER
#include "backends/backend.h"
#include "engine/render/gl_renderer.h"
#endif

namespace app {
namespace {

using Velquin::Enum::ChooseWay;
using Velquin::Enum::PlayState;
using Velquin::Enum::UIState;
namespace M = Velquin::Manager;

// The step for frames that are not replayed; a replay takes each step's length from its recording
// instead.
constexpr float kStep = 1.f / 60.f;
// 14400 frames. The count restarts at each claim, so it limits the time spent on one level and not
// the whole session.
constexpr int kStuckFrames = 60 * 240;  // four minutes of game time without a claim

// The SplitMix64 mixing step. The shifts fold high bits into low ones, so the lowest bit depends
// on the whole seed and neighbouring seeds do not simply alternate. The unsigned arithmetic wraps
// by definition.
uint64_t mixSeed(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Renders only the frames that are saved; the GL context is made on the first capture.
class Shots {
 public:
  explicit Shots(std::string dir) : dir_(std::move(dir)) {}
  bool enabled() const { return !dir_.empty(); }
  const std::string& dir() const { return dir_; }
  const std::vector<std::string>& written() const { return written_; }

  void capture(eng::World& world, const std::string& name) {
    // failed_ stays set after the first failure, so its error is logged once and not again for
    // later moments.
    if (!enabled() || failed_) return;
#ifdef VELQUIN_HAVE_RENDER
    if (!dirMade_) {
      std::error_code ec;
      // An existing folder is not an error for this call although it returns false, so ec is
      // tested and not the return value.
      std::filesystem::create_directories(dir_, ec);
      if (ec) {
        eng::log::error("velquin: cannot make the screenshot folder " + dir_ + ": " + ec.message());
        failed_ = true;
        return;
      }
      dirMade_ = true;
    }
    if (!ensureContext()) {
      eng::log::error("velquin: no GL context for screenshots; none are written");
      failed_ = true;
      return;
    }
    const std::string path = dir_ + "/" + name;
    auto& cap = world.service<eng::ScreenCapture>();
    // The count is compared around the render, so a name joins the list only when a picture was
    // really written; the closing line prints that list.
    const int before = cap.written();
    cap.capture(path);
    // The capture is requested before the render because the drawn frame is what fulfils it.
    renderer_.render(world, eng::screen::width(), eng::screen::height());
    if (cap.written() > before) written_.push_back(name);
#else
    (void)world;
    (void)name;
    eng::log::error("velquin: this build has no renderer; no screenshots are written");
    failed_ = true;
#endif
  }

  // A capture the game asked for itself (the P key) gets its frame drawn, so its file is written
  // before its success line; where no frame can be drawn it is given up with an error line.
  void servePending(eng::World& world) {
    auto* cap = world.findService<eng::ScreenCapture>();
    if (!cap || !cap->hasPending()) return;
#ifdef VELQUIN_HAVE_RENDER
    if (ensureContext()) {
      renderer_.render(world, eng::screen::width(), eng::screen::height());
      // A request still pending after the draw is dropped here, otherwise the next call would find
      // it and render again on every frame.
      if (cap->hasPending()) cap->abandon("the frame could not be drawn");
      return;
    }
    cap->abandon("no GL context to draw the frame");
#else
    cap->abandon("this build has no renderer");
#endif
  }

 private:
#ifdef VELQUIN_HAVE_RENDER
  // The GL context, made on first use; false (once logged by the caller) when there is none.
  bool ensureContext() {
    // A non-null backend_ means the context was already tried, whether or not that worked. A
    // failed open is therefore not repeated, and contextOk_ carries the answer.
    if (backend_) return contextOk_;
    backend_ = eng::backend::makeHeadlessBackend();
    eng::backend::BackendConfig cfg;
    cfg.width = eng::screen::width();
    cfg.height = eng::screen::height();
    // The renderer is initialised only if the open succeeded, since && stops at the first false.
    contextOk_ = backend_->open(cfg) && renderer_.init(backend_->isES());
    return contextOk_;
  }
  bool dirMade_ = false, contextOk_ = false;
#endif
  std::string dir_;
  bool failed_ = false;
  std::vector<std::string> written_;
#ifdef VELQUIN_HAVE_RENDER
  std::unique_ptr<eng::backend::Backend> backend_;
  // Declared after backend_, so it is destroyed first, while the backend still exists.
  eng::render::Renderer renderer_;
#endif
};

// Picks the notable moments of the first level: title, mid-run, battle, the failed panel (of a
// lost run), completed panel.
class Moments {
 public:
  void afterFrame(eng::World& w, Shots& shots) {
    if (!shots.enabled() || done_) return;
    const PlayState state = M::PlayStateManager::Instance()->curState();
    const UIState panel = M::UIManager::Instance()->curState;
    // A change sets the counter to 0 and the increment below makes it 1, so the first frame seen
    // in a state or panel counts as 1.
    if (state != state_) {
      state_ = state;
      stateFrames_ = 0;
    }
    if (panel != panel_) {
      panel_ = panel;
      panelFrames_ = 0;
    }
    ++stateFrames_;
    ++panelFrames_;
    // The test is for exactly the 20th frame of the panel, a third of a second at 60 steps per
    // second. If the state does not match on that frame, the next chance comes after the panel has
    // changed and returned.
    if (!title_ && state == PlayState::Wait && panel == UIState::Main && panelFrames_ == 20) {
      shots.capture(w, "title.png");
      title_ = true;
    }
    if (!mid_ && state == PlayState::Walk) {
      eng::TrackFollower* f = M::GameManager::Instance()->follower();
      // Compared with >= because a step can jump past 0.42; mid_ then keeps later frames from
      // taking the picture again.
      if (f && f->relativePosition() >= 0.42f) {
        shots.capture(w, "midrun.png");
        mid_ = true;
      }
    }
    // The battle: a moment after the first blow lands (the boss's bar has dropped and its hit
    // effect flies), or after five seconds of it.
    if (!battle_ && state == PlayState::Battle) {
      // Remembers the frame of the first damage. A hit at frame 100 gives the picture at 108; a
      // hit at 295 would give 303, but the limit of 300 comes first.
      if (hitFrame_ < 0 && M::BattleManager::Instance()->emenyPercent < 1.f)
        hitFrame_ = stateFrames_;
      if ((hitFrame_ >= 0 && stateFrames_ == hitFrame_ + 8) || stateFrames_ == 60 * 5) {
        shots.capture(w, "battle.png");
        battle_ = true;
      }
    }
    // Does not set done_, because a lost run can be retried and still reach the completed panel.
    if (!failed_ && panel == UIState::Failed && state == PlayState::Fail && panelFrames_ == 20) {
      shots.capture(w, "failed.png");
      failed_ = true;
    }
    if (!completed_ && panel == UIState::Completed && state == PlayState::Win &&
        panelFrames_ == 20) {
      shots.capture(w, "completed.png");
      completed_ = true;
      // The completed panel ends the watch, even when an earlier moment was not caught.
      done_ = true;
    }
  }

 private:
  PlayState state_ = PlayState::Wait;
  UIState panel_ = UIState::Main;
  // hitFrame_ is -1 until a blow has landed, as the frame counts start from 1.
  int stateFrames_ = 0, panelFrames_ = 0, hitFrame_ = -1;
  bool title_ = false, mid_ = false, battle_ = false, failed_ = false, completed_ = false,
       done_ = false;
};

// Any text other than the two names gives Random, so this cannot report a bad value; parseOptions
// has already refused those.
devtools::WayChoice wayChoice(const std::string& s) {
  if (s == "future") return devtools::WayChoice::Future;
  if (s == "ancient") return devtools::WayChoice::Ancient;
  return devtools::WayChoice::Random;
}

// Matches the capitalised names used in recordings, not the lower-case ones of the command line.
// "future" gives nullopt, and the caller then keeps the default way it has.
std::optional<ChooseWay> wayFromText(const std::string& s) {
  if (s == "Future") return ChooseWay::Future;
  if (s == "Ancient") return ChooseWay::Ancient;
  return std::nullopt;
}

bool saveRecording(eng::InputRecorder& rec, const std::string& path, uint64_t frames) {
  // The length is known only when the run ends, so it has to be set just before the save.
  rec.setValue("frames", std::to_string(frames));
  std::string err;
  if (!rec.save(path, err)) {
    std::fprintf(stderr, "velquin: %s\n", err.c_str());
    return false;
  }
  std::printf("velquin: recorded input in %s\n", path.c_str());
  return true;
}

}  // namespace

// Takes the lowest bit of the mixed seed. Seed 0, though even, mixes to 0xE220A8397B1DCDAF, which
// is odd, so the default way becomes Future.
void applySeedToDefaultWay(uint64_t seed) {
  Velquin::Data::Config::DefaultWay = (mixSeed(seed) & 1) ? ChooseWay::Future : ChooseWay::Ancient;
}

// defer has an effect only in the browser build; elsewhere it is ignored. The built scene's value
// is dropped and only success is passed on.
bool buildGame(eng::World& world, std::string& error, bool defer) {
  content::SceneOptions options;
#ifdef __EMSCRIPTEN__
  // The page shows its first picture sooner (docs/web.md).
  options.deferLevels = defer;
  options.deferSounds = defer;
#else
  (void)defer;
#endif
  return content::buildScene(world, error, options).has_value();
}

void SessionSummary::start() {
  levelAtStart_ = M::LevelManager::Instance()->curLevel();
  coinsAtStart_ = eng::Prefs::get().getInt("VLQCoin", 0);
}

// Levels played is the difference of two level numbers, not a count of claims: starting at level 3
// and ending at 5 prints 2. With coins going from 120 to 170 it prints "170 (+50)".
void SessionSummary::print(int failedRuns, uint64_t frames) const {
  const int coins = eng::Prefs::get().getInt("VLQCoin", 0);
  const int level = M::LevelManager::HasInstance() ? M::LevelManager::Instance()->curLevel() : 0;
  std::printf(
      "velquin: summary: levels played %d, failed runs %d, coins %d (+%d), level %d, %llu frames\n",
      level - levelAtStart_, failedRuns, coins, coins - coinsAtStart_, level,
      static_cast<unsigned long long>(frames));
  std::fflush(stdout);
}

// Relies on being called after the claim's input is queued but before the world steps: the coins
// read here are then still those from before the claim. Until the first claim stepsSinceClaim_
// stays at -1 and nothing is counted.
void ClaimsDone::beforeStep(int claims) {
  if (claims != lastClaims_) {
    lastClaims_ = claims;
    stepsSinceClaim_ = 0;
    coinsBeforeClaim_ = eng::Prefs::get().getInt("VLQCoin", 0);
  } else if (stepsSinceClaim_ >= 0) {
    ++stepsSinceClaim_;
  }
}

bool ClaimsDone::done() const {
  // The sign test covers the time before any claim, when there is no coin baseline to compare
  // with.
  if (lastClaims_ < levels_ || stepsSinceClaim_ < 0) return false;
  const bool credited = eng::Prefs::get().getInt("VLQCoin", 0) > coinsBeforeClaim_;
  // The icons have flown into the wallet too.
  const auto* wallet = dynamic_cast<const Velquin::UI::GlobalPanel*>(
      M::UIManager::Instance()->Panel(UIState::Global));
  // A missing panel, or one of another type, makes the cast null and counts as landed, so it
  // cannot hold up the end.
  const bool landed = !wallet || !wallet->Counting();
  const bool waiting = M::PlayStateManager::Instance()->curState() == PlayState::Wait;
  // The fallback passes once the counter exceeds 600, so a claim that adds no coins still ends the
  // session.
  return (credited && landed && waiting) || stepsSinceClaim_ > 60 * 10;
}

// Appends to out without clearing it, so a caller that reuses the vector between frames has to
// empty it first.
void blendedObjects(std::vector<eng::Object*>& out) {
  if (eng::Camera* camera = eng::Camera::main()) out.push_back(camera->owner());
  if (M::GameManager::HasInstance()) {
    if (eng::TrackFollower* f = M::GameManager::Instance()->follower()) out.push_back(f->owner());
  }
  if (eng::World* w = eng::World::currentOrNull()) out.push_back(w->findWithTag("Emeny"));
}

bool runInProgress() {
  if (!M::PlayStateManager::HasInstance()) return false;
  const PlayState s = M::PlayStateManager::Instance()->curState();
  return s == PlayState::Walk || s == PlayState::Battle || s == PlayState::AfterBattle;
}

int playHeadless(const Options& o, const PlayPlan& plan) {
  int width = o.width, height = o.height;
  // Order of precedence: a recording's seed replaces this one below, then comes --seed, then the
  // random source's current seed.
  uint64_t seed = o.seed ? *o.seed : eng::random::currentSeed();
  std::optional<eng::InputReplayer> replay;
  uint64_t replayFrames = 0;
  if (!o.replay.empty()) {
    std::string err;
    replay = eng::InputReplayer::load(o.replay, err);
    if (!replay) {
      std::fprintf(stderr, "velquin: cannot replay: %s\n", err.c_str());
      return 1;
    }
    const auto& values = replay->recording().values;
    // A seed asked for beside a recording must be the recording's own: a replay cannot change it.
    if (o.seed && *o.seed != replay->recording().seed) {
      std::fprintf(stderr,
                   "velquin: --seed %llu disagrees with the recording's seed %llu (%s); leave "
                   "--seed out to replay it\n",
                   static_cast<unsigned long long>(*o.seed),
                   static_cast<unsigned long long>(replay->recording().seed), o.replay.c_str());
      return 2;
    }
    seed = replay->recording().seed;
    if (auto it = values.find("way"); it != values.end()) {
      // An absent or unknown way is passed over and the current default stays, whereas a bad size
      // or bad saved values end the run.
      if (auto way = wayFromText(it->second)) Velquin::Data::Config::DefaultWay = *way;
    }
    if (auto it = values.find("size"); it != values.end()) {
      eng::ScreenSize size;
      if (!eng::parseScreenSize(it->second, size)) {
        std::fprintf(stderr, "velquin: cannot replay: %s: bad size '%s'\n", o.replay.c_str(),
                     it->second.c_str());
        return 1;
      }
      width = size.width;
      height = size.height;
    }
    // A recording made in the page starts from the saved values it carries.
    if (auto it = values.find("prefs"); it != values.end()) {
      // Has to come before the scene is built and before the summary starts, so that the coin
      // baseline is the recording's own.
      if (!applyStartValues(it->second, err)) {
        std::fprintf(stderr, "velquin: cannot replay: %s: prefs: %s\n", o.replay.c_str(),
                     err.c_str());
        return 1;
      }
    }
    bool bounded = false;
    const auto frames = replay->recording().replayFrames(err, &bounded);
    if (!frames) {
      std::fprintf(stderr, "velquin: cannot replay: %s: %s\n", o.replay.c_str(), err.c_str());
      return 1;
    }
    replayFrames = *frames;
    if (bounded)
      std::fprintf(stderr,
                   "velquin: %s claims %s frames; replaying %llu (the last recorded frame and "
                   "%llu more)\n",
                   o.replay.c_str(), values.at("frames").c_str(),
                   static_cast<unsigned long long>(replayFrames),
                   static_cast<unsigned long long>(eng::Recording::kTailFrames));
  } else if (o.seed) {
    // Only for a seeded run without a recording, as a replay takes its way from the file.
    applySeedToDefaultWay(seed);
  }
  eng::random::seed(seed);
  eng::screen::setSize(width, height);

  eng::World world;
  std::string error;
  // Held for the whole run, and declared after world so that it is destroyed first.
  auto scene = content::buildScene(world, error);
  if (!scene) {
    std::fprintf(stderr, "velquin: the game cannot start: %s\n", error.c_str());
    return 1;
  }
  // A WAV file holds every sound from the first frame on, as a warmed-up game plays it.
  if (!o.audioWav.empty()) eng::Audio::get().mixer().prepareAll();

  SessionSummary summary;
  summary.start();
  std::unique_ptr<eng::InputRecorder> recorder;
  if (!o.record.empty()) {
    recorder = std::make_unique<eng::InputRecorder>(seed);
    // Written after the replay values or the seed have settled the default way, so the recording
    // names the way this run really used.
    recorder->setValue("way",
                       std::string(Velquin::Enum::ToString(Velquin::Data::Config::DefaultWay)));
    recorder->setStartSize({width, height});
    // Attached before the first step, so input queued for that step is recorded too.
    recorder->attach(world.input());
  }

  devtools::AutoPlayOptions ao;
  ao.way = wayChoice(o.way);
  ao.lose = o.lose;
  ao.seed = seed;
  ao.maxClaims = o.levels;
  devtools::AutoPlayer player(ao);
  Shots shots(plan.screenshotDir);
  Moments moments;
  // A recording takes priority over the automatic player, because two sources of input would make
  // the run differ from the one recorded.
  const bool autoplay = plan.autoplay && !replay;
  ClaimsDone claimsDone(o.levels);
  int lastClaims = 0;
  int framesSinceProgress = 0;
  int exitCode = 0;
  const bool trace = std::getenv("VELQUIN_TRACE") != nullptr;
  for (uint64_t frame = 0;; ++frame) {
    // A frame limit holds in every mode. With 3, frames 0, 1 and 2 run and the loop ends at 3;
    // with 0 no step is taken; a negative value means no limit.
    if (o.frames >= 0 && frame >= uint64_t(o.frames)) break;
    if (replay) {
      if (frame >= replayFrames) break;
      // Fed before the step; the +1 names the frame about to run, as do the size and step lookups
      // below.
      replay->feedFrame(world.input(), world.frame() + 1);
    } else if (autoplay) {
      player.beforeFrame(world);
      // Must stay between the player's input and world.step, or the coins noted could already
      // include the claim.
      claimsDone.beforeStep(player.claims());
      if (player.claims() != lastClaims) {
        lastClaims = player.claims();
        framesSinceProgress = 0;
      }
    } else if (o.frames < 0) {
      break;  // nothing drives the game and no frame count was asked for
    }
    if (replay) {
      if (auto size = replay->sizeFor(world.frame() + 1))
        eng::screen::setSize(size->width, size->height);
    }
    const float step = replay ? replay->stepFor(world.frame() + 1) : kStep;
    world.step(step);
    // The mix is made only for a WAV file: headless, nobody hears it. The sounds started are
    // kept either way (a voice still playing is taken over as a voice that has ended is).
    if (!o.audioWav.empty()) eng::Audio::get().update(step);
    moments.afterFrame(world, shots);
    shots.servePending(world);
    if (trace && frame % 30 == 0) {
      auto* gm = M::GameManager::Instance();
      auto* f = gm->follower();
      std::fprintf(
          stderr, "trace %llu: %s way %s progress %d pos %.3f x %.2f target %.2f\n",
          static_cast<unsigned long long>(world.frame()),
          std::string(Velquin::Enum::ToString(M::PlayStateManager::Instance()->curState())).c_str(),
          std::string(Velquin::Enum::ToString(gm->chooseWay())).c_str(), gm->Progress,
          f ? f->relativePosition() : -1.f,
          gm->runner() ? gm->runner()->object().localPosition().x : 0.f, player.steerTarget());
      auto* bm = Velquin::Manager::BattleManager::Instance();
      auto* pb = gm->runner();
      std::fprintf(stderr, "   battle: anim %d player %.2f boss %.2f runner-state %s\n",
                   bm->IsAnimation ? 1 : 0, bm->playerPercent, bm->emenyPercent,
                   pb && pb->animator ? pb->animator->currentState().c_str() : "-");
    }
    // Without the automatic player only the frame limits at the top of the loop end the run.
    if (!autoplay) continue;
    if (claimsDone.done()) break;
    // Checked after done(), so a session that has just finished is not reported as stuck.
    if (++framesSinceProgress > kStuckFrames) {
      std::fprintf(
          stderr, "velquin: the automatic player got stuck in state %s at level %d\n",
          std::string(Velquin::Enum::ToString(M::PlayStateManager::Instance()->curState())).c_str(),
          M::LevelManager::Instance()->curLevel());
      // Leaves the loop without returning, so a stuck run still gets its recording saved and its
      // summary printed.
      exitCode = 1;
      break;
    }
  }

  if (recorder) {
    recorder->detach(world.input());
    if (!saveRecording(*recorder, o.record, world.frame())) exitCode = 1;
  }
  if (shots.enabled()) {
    std::string list;
    for (const auto& n : shots.written()) list += (list.empty() ? "" : ", ") + n;
    std::error_code ec;
    const std::string where = std::filesystem::absolute(shots.dir(), ec).string();
    // If the absolute path cannot be worked out, the folder is printed as it was given.
    std::printf("velquin: screenshots in %s (%s)\n", ec ? shots.dir().c_str() : where.c_str(),
                list.empty() ? "none written" : list.c_str());
  }
  summary.print(autoplay ? player.failures() : 0, world.frame());
  return exitCode;
}

}  // namespace app
