// Entry point of the game. `velquin` opens a window where there is a display; without one (or with
// --headless) it plays headless: with --autoplay or --replay the automatic player or a recording
// drives whole levels, otherwise the game runs --frames frames. Bad flags print the usage (exit 2);
// content or recordings that cannot be used exit 1 with a message saying why.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/options.h"
#include "app/playtest.h"
#ifdef VELQUIN_HAVE_RENDER
#include "app/render_app.h"
#endif
#include "app/start_values.h"
#ifdef VELQUIN_HAVE_BACKENDS
#include "backends/audio_device.h"
#endif
#ifdef __EMSCRIPTEN__
#include "app/web_session.h"
#include "backends/web/web_platform.h"
#include "content/scene.h"
#endif
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/recording.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "game/devtools/autoplay.h"
#include "game/foundation/config.h"
#include "game/foundation/pref_keys.h"

namespace {

// The sound output: the mix into a WAV file with --audio-wav, the speakers in a window or the
// browser, otherwise (headless) the silent recording device.
bool openSound(const app::Options& o, bool speakers) {
  eng::Audio& audio = eng::Audio::get();
  if (!o.audioWav.empty()) {
    std::string error;
    if (!audio.recorder().openWav(o.audioWav, error)) {
      std::fprintf(stderr, "velquin: --audio-wav: %s\n", error.c_str());
      return false;
    }
    return true;
  }
#ifdef VELQUIN_HAVE_BACKENDS
  if (speakers) audio.setDevice(eng::backend::makeAudioDevice());
#else
  (void)speakers;
#endif
  return true;
}

// Finishes the WAV file of --audio-wav; false when it could not be written whole.
[[maybe_unused]] bool closeSound(const app::Options& o) {
  if (o.audioWav.empty()) return true;
  if (!eng::Audio::get().recorder().closeWav()) {
    std::fprintf(stderr, "velquin: --audio-wav: %s could not be written whole\n",
                 o.audioWav.c_str());
    return false;
  }
  // Beside it, what started when: "<game seconds> <sound> volume <v> pitch <p>" per line.
  const std::string cues = o.audioWav + ".cues";
  if (std::FILE* f = std::fopen(cues.c_str(), "w")) {
    for (const auto& p : eng::Audio::get().recorder().plays())
      std::fprintf(f, "%.3f %s volume %.2f pitch %.3f\n", p.time, p.sound.c_str(), double(p.volume),
                   double(p.pitch));
    std::fclose(f);
  }
  std::printf("velquin: sound written to %s (what played when: %s)\n", o.audioWav.c_str(),
              cues.c_str());
  return true;
}

#ifndef __EMSCRIPTEN__
bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}
#endif

#ifdef VELQUIN_HAVE_RENDER
// Notes the screen size of every step for the recording (a resized window or canvas), so a
// headless replay runs each step at the same size. Every step of a window or the page is the
// fixed 1/60 s (app/render_app.cpp), so no step needs noting.
class StepRecorder final : public eng::Service {
 public:
  explicit StepRecorder(eng::World& w) : world_(w) { w.addPhaseHook(eng::Phase::Triggers, this); }
  void onPhase(eng::Phase, float) override {
    if (recorder) recorder->noteSize(world_.frame(), {eng::screen::width(), eng::screen::height()});
  }
  eng::InputRecorder* recorder = nullptr;

 private:
  eng::World& world_;
};

// The automatic player inside the window's frame loop (--window --autoplay): it reads the scene
// in the pointer phase, so what it queues applies at the next frame's start, as before a step.
class WindowAutoplay final : public eng::Service {
 public:
  explicit WindowAutoplay(eng::World& w) : world_(w) { w.addPhaseHook(eng::Phase::Triggers, this); }
  void onPhase(eng::Phase, float) override {
    if (!player) return;
    player->beforeFrame(world_);
    done->beforeStep(player->claims());
  }
  std::unique_ptr<devtools::AutoPlayer> player;
  std::unique_ptr<app::ClaimsDone> done;

 private:
  eng::World& world_;
};

// The game in a window (or the browser canvas): the player's own input drives it, or with
// --autoplay the automatic player.
int runWindow(const app::Options& o, bool headless) {
  eng::screen::setSize(o.width, o.height);
  static eng::World world;  // outlives main() on the web, where the browser drives the frames
  std::string error;
  const uint64_t seed = eng::random::currentSeed();
  if (o.seed) app::applySeedToDefaultWay(*o.seed);
  // Made before the scene is built: it keeps, in the page, the saved values the run starts from
  // (the page's store lives in the browser) and the size the scene is built at. Static: on the
  // web it outlives main(), which hands over to the browser's frame loop.
  static std::unique_ptr<eng::InputRecorder> recorder;
  if (!o.record.empty()) {
    recorder = std::make_unique<eng::InputRecorder>(seed);
#ifdef __EMSCRIPTEN__
    recorder->setValue("prefs", app::startValuesText());
#endif
  }
#ifdef __EMSCRIPTEN__
  // The page's graphics start first: the browser compiles the shaders while the scene is built.
  {
    app::RenderRun early;
    early.headless = headless;
    early.width = o.width;
    early.height = o.height;
    if (!app::openRendered(early)) return 1;
  }
  eng::backend::web::mark("scene");
#endif
  if (recorder) recorder->setStartSize({eng::screen::width(), eng::screen::height()});
  // A recorded page builds it all at once (every level, the sound bank), as its headless replay
  // does: what is left for later is built between displayed frames, which a replay does not have.
  if (!app::buildGame(world, error, !recorder)) {
    std::fprintf(stderr, "velquin: the game cannot start: %s\n", error.c_str());
    return 1;
  }
  if (recorder) {
    recorder->setValue("way",
                       std::string(Velquin::Enum::ToString(Velquin::Data::Config::DefaultWay)));
    recorder->attach(world.input());
    world.service<StepRecorder>().recorder = recorder.get();
  }
#ifndef __EMSCRIPTEN__
  if (o.autoplay) {
    devtools::AutoPlayOptions ao;
    ao.way = o.way == "future"    ? devtools::WayChoice::Future
             : o.way == "ancient" ? devtools::WayChoice::Ancient
                                  : devtools::WayChoice::Random;
    ao.lose = o.lose;
    ao.seed = seed;
    ao.maxClaims = o.levels;
    auto& autoplay = world.service<WindowAutoplay>();
    autoplay.player = std::make_unique<devtools::AutoPlayer>(ao);
    autoplay.done = std::make_unique<app::ClaimsDone>(o.levels);
  }
#endif
#ifdef __EMSCRIPTEN__
  app::startWebSession(world, o, recorder.get());  // the state hook, ?autoplay=1, ?record=1
#endif
#ifdef __EMSCRIPTEN__
  eng::backend::web::mark("scene built");
#endif
  app::RenderRun run;
#ifdef __EMSCRIPTEN__
  // Once the first picture is on screen (the page counts it as the second frame begins): the
  // sound output (making the browser's audio context took 7 ms, far more on a phone's first one;
  // no sound plays before the player's first tap anyway), then the sound bank and the levels not
  // shown first, one per frame.
  run.afterFrame = [o, pending = true](int shown) mutable {
    if (shown == 3) openSound(o, true);
    if (shown > 2 && pending) pending = content::buildDeferred(world);
  };
#endif
  run.headless = headless;
  run.frames = o.frames;
  run.width = o.width;
  run.height = o.height;
  run.screenshot = o.screenshot;
  run.runInProgress = [] { return app::runInProgress(); };
  run.blended = [](std::vector<eng::Object*>& out) { app::blendedObjects(out); };
#ifndef __EMSCRIPTEN__
  // --window --autoplay ends after its levels, as a headless run does.
  if (o.autoplay) run.finished = [] { return world.service<WindowAutoplay>().done->done(); };
  app::SessionSummary summary;
  summary.start();
#endif
  const int rc = app::runRendered(world, run);
#ifndef __EMSCRIPTEN__
  // Also when the window was closed mid-run.
  auto* autoplay = world.findService<WindowAutoplay>();
  summary.print(autoplay && autoplay->player ? autoplay->player->failures() : 0, world.frame());
#endif
#ifndef __EMSCRIPTEN__  // the page hands its recording over by window.velquin.recording()
  if (recorder) {
    recorder->detach(world.input());
    world.service<StepRecorder>().recorder = nullptr;
    recorder->setValue("frames", std::to_string(world.frame()));
    std::string err;
    if (!recorder->save(o.record, err)) {
      std::fprintf(stderr, "velquin: %s\n", err.c_str());
      return 1;
    }
    std::printf("velquin: recorded input in %s\n", o.record.c_str());
  }
#endif
  return rc;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  eng::backend::web::mark("main");
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::printf("%s", app::usage().c_str());
      return 0;
    }
  }
  std::string error;
  auto options = app::parseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "velquin: %s\n%s", error.c_str(), app::usage().c_str());
    return 2;
  }
  if (options->log && !eng::log::setConsoleCategories(*options->log, error)) {
    std::fprintf(stderr, "velquin: --log: %s\n%s", error.c_str(), app::usage().c_str());
    return 2;
  }
#ifndef __EMSCRIPTEN__
  // The playtest keeps its runs in memory: the player's own saved values are not opened.
  if (options->playtest) {
    app::PlaytestOptions po;
    po.seeds = options->seeds;
    po.jobs = options->jobs;
    po.reportDir = options->reportDir;
    return app::runPlaytest(po);
  }
#endif
  if (options->seed) eng::random::seed(*options->seed);
  Velquin::Data::DeclarePrefKeys();
#ifdef __EMSCRIPTEN__
  // The browser's storage and vibration are the stores; the file store is not even linked (it
  // would bring the streams and the locale into the page).
  app::installWebServices();
  return runWindow(*options, false);  // it opens the sound output after the first picture
#else
  const std::string prefsPath = eng::resolvePrefsPath(options->prefs);
  // A directory (or a device) named as the preference file is the user's own: refused, untouched.
  if (!eng::isUsablePrefsPath(prefsPath, error)) {
    std::fprintf(stderr, "velquin: --prefs: %s\n", error.c_str());
    return 2;
  }
  eng::Prefs::get().open(std::make_unique<eng::FilePrefsBackend>(prefsPath));

  const bool scripted = options->autoplay || !options->replay.empty();
#ifdef VELQUIN_HAVE_RENDER
  if (!options->screenshot.empty() && !scripted) {
    if (!openSound(*options, !options->headless)) return 1;
    const int rc = runWindow(*options, options->headless);
    return closeSound(*options) ? rc : 1;
  }
  if ((options->window && options->replay.empty()) ||
      (!options->headless && !scripted && hasDisplay())) {
    if (!openSound(*options, true)) return 1;
    const int rc = runWindow(*options, false);
    const bool written = closeSound(*options);
    eng::Audio::get().setDevice(nullptr);  // the speakers close before the program's end
    if (!written) return 1;
    if (rc == 0 || options->window) return rc;
    std::fprintf(stderr, "velquin: no window could be opened; playing headless instead\n");
  }
#endif
  app::PlayPlan plan;
  plan.screenshotDir = options->screenshotDir;
  if (!options->headless && !scripted) {
    // No display: one level with the automatic player, with screenshots.
    plan.autoplay = true;
    if (plan.screenshotDir.empty()) plan.screenshotDir = "screenshots";
  } else {
    plan.autoplay = scripted;
    if (!scripted && options->frames < 0) options->frames = 60;
  }
  if (!openSound(*options, false)) return 1;
  const int rc = app::playHeadless(*options, plan);
  return closeSound(*options) ? rc : 1;
#endif
}
