#include "app/render_app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/pause_control.h"
#include "backends/backend.h"
#include "backends/input_bridge.h"
#include "engine/audio/audio.h"
#include "engine/core/fixed_clock.h"
#include "engine/core/log.h"
#include "engine/core/pose_blend.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/demo_scene.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/screen_capture.h"
#ifdef __EMSCRIPTEN__
#include "backends/web/web_platform.h"
#include "backends/web/web_services.h"
#endif

namespace app {
namespace {

// A start-up phase on the page's performance timeline (nothing natively).
void startMark([[maybe_unused]] const char* name) {
#ifdef __EMSCRIPTEN__
  eng::backend::web::mark(name);
#endif
}

constexpr float kFixedStep = float(eng::FixedClock::kStep);

struct Session final : eng::backend::EventSink {
  eng::World* world = nullptr;
  RenderRun run;
  std::unique_ptr<eng::backend::Backend> backend;
  std::unique_ptr<eng::backend::InputBridge> input;
  eng::render::Renderer renderer;
  eng::FixedClock clock;
  eng::PoseBlend blend;
  std::vector<eng::Object*> blendList;
  PauseControl pause;
  eng::backend::PlayArea area;
  bool portrait = false;  // a desktop window: the game keeps a portrait play area
  bool stepRequested = false;
  int frame = 0;
  double lastTime = 0;
  bool firstFrameLogged = false;
  double startSeconds = 0;

  void fitPlayArea(int w, int h) {
    area = portrait ? eng::backend::portraitPlayArea(w, h) : eng::backend::PlayArea{0, 0, w, h};
    input->setPlayArea(area);
  }

  // ---- events from the backend, before the engine sees them ----------------------------------
  void onPointer(const eng::backend::PointerEvent& e) override {
    using Kind = eng::backend::PointerEvent::Kind;
    if (e.kind != Kind::Move && pause.pointer(e.kind == Kind::Down)) return;
    // Moves while paused are dropped (a long pause must not pile them up); presses and lifts
    // wait for the next step.
    if (e.kind == Kind::Move && !pause.stepping()) return;
    input->onPointer(e);
  }
  // Developer switches (F overlay, Tab pause, N one step while paused, Up and Down the time
  // scale) and the player's pause (Esc) are the app's own; other keys go to the game.
  void onKey(int key, bool down) override {
    using namespace eng::backend;
    const bool own = key == kKeyEscape || key == kKeyTab || key == 'F' || key == 'N' ||
                     key == kKeyUp || key == kKeyDown;
    if (!own) {
      input->onKey(key, down);
      return;
    }
    if (!down) return;
    if (key == kKeyEscape) {
      if (input->fingerDown()) input->liftFinger();
      pause.togglePlayerPause();
    } else if (key == kKeyTab) {
      pause.toggleDeveloperPause();
    } else if (key == 'N') {
      if (pause.developerPaused()) stepRequested = true;
    } else if (key == 'F') {
      renderer.setOverlayVisible(!renderer.overlayVisible());
    } else {
      const float now = world->timeScale() > 0.f ? world->timeScale() : 1.f;
      const float scale = std::clamp(key == kKeyUp ? now * 2.f : now * 0.5f, 0.125f, 8.f);
      world->setTimeScale(scale);
      char line[48];
      std::snprintf(line, sizeof line, "velquin: time scale %g", double(scale));
      eng::log::info(eng::LogCategory::Platform, line);
    }
  }
  void onResize(int w, int h) override { fitPlayArea(w, h); }
  void onHidden(bool hidden) override {
    input->onHidden(hidden);
    // A finger held when the game went away lifts, so it does not come back as a frozen drag.
    if (hidden && input->fingerDown()) input->liftFinger();
    pause.setAway(hidden);
  }

  // A lost GL context (a browser may take it away at any time) stops the game where it is: no
  // step, no drawing. When a fresh context comes back every GL object is made again and the game
  // goes on from the same frame, as if it had been paused. False when the remake failed.
  bool followContext() {
    using Change = eng::backend::Backend::ContextChange;
    for (Change c = backend->takeContextChange(); c != Change::None;
         c = backend->takeContextChange()) {
      if (c == Change::Lost) {
        renderer.contextLost();
        continue;
      }
      if (!renderer.contextRestored()) {
        eng::log::error(eng::LogCategory::Platform,
                        "velquin: the graphics could not be made again after the context loss");
        return false;
      }
      lastTime = backend->seconds();  // the time without a context is not played back
      clock.reset();
    }
    return true;
  }

  // One displayed frame; false ends the loop.
  bool step() {
    if (frame < 3) startMark(frame == 0 ? "frame 1" : frame == 1 ? "frame 2" : "frame 3");
    const bool wasStepping = pause.stepping();
    backend->pollEvents(*this);
    if (!followContext()) return false;
    if (!renderer.ready()) {  // no context: the game waits where it was, and so does its sound
      eng::Audio::get().setSuspended(true);
      eng::Audio::get().update(0.f);
      return true;
    }
    const int w = backend->width(), h = backend->height();
    const double now = backend->seconds();
    const double realDt = now - lastTime;
    lastTime = now;
    // Headless runs are reproducible frame by frame: one fixed step each. Elsewhere real time
    // asks for the steps; time spent paused is not played back.
    int steps = 0;
    if (!pause.stepping()) {
      steps = stepRequested ? 1 : 0;
      clock.reset();
    } else if (run.headless) {
      steps = 1;
    } else {
      if (!wasStepping) clock.reset();
      steps = wasStepping ? clock.advance(realDt) : 1;
    }
    stepRequested = false;
    const bool blending = run.blended && !run.headless;
    if (blending) {
      blendList.clear();
      run.blended(blendList);
      blend.setTracked(blendList);
    }
    for (int i = 0; i < steps; ++i) {
      if (blending) blend.beforeStep();
      world->step(kFixedStep);
    }
    if (!firstFrameLogged) startMark("first step");
    const bool last = run.frames >= 0 && frame + 1 >= run.frames;
    // Sound stops with the game: while the page is hidden, paused or frozen for a screenshot.
    eng::Audio::get().setSuspended(!pause.stepping() || input->hidden());
    eng::Audio::get().update(float(std::clamp(realDt, 0.0, 0.1)));
    // A window's screenshot is the whole window, bars included; elsewhere the picture itself.
    const bool windowShot = last && !run.screenshot.empty() && portrait;
    if (last && !run.screenshot.empty() && !windowShot) {
      world->service<eng::ScreenCapture>().capture(run.screenshot);
    }
    renderer.setFrameTime(realDt * 1000.0);
    renderer.setNotice(pause.layerText());
    // Drawn part-way to the next step (a paused game shows its last step as it is).
    if (blending) blend.apply(pause.stepping() ? clock.alpha() : 1.f);
    renderer.render(*world, area.width, area.height);
    if (blending) blend.restore();
    if (!run.headless) {
      renderer.presentToScreen(area.x, area.y, area.width, area.height, w, h);
      if (windowShot) {
        std::vector<uint8_t> screen;
        renderer.readScreen(screen, w, h);
        auto& capture = world->service<eng::ScreenCapture>();
        capture.capture(run.screenshot);
        capture.fulfil(screen.data(), w, h);
      }
      backend->present();
    }
    if (!firstFrameLogged) {
      startMark("first frame drawn");
      firstFrameLogged = true;
      // Tenths of a millisecond by hand: the C library's float formatting is a large function
      // for the page to compile on its first call, in its first frame.
      const long tenths = std::lround((backend->seconds() - startSeconds) * 10000.0);
      eng::log::info(eng::LogCategory::Platform,
                     "velquin: first frame after " + std::to_string(tenths / 10) + "." +
                         std::to_string(tenths % 10) + " ms (" + backend->name() + ", " +
                         std::to_string(w) + "x" + std::to_string(h) + ")");
    }
    ++frame;
    // The first frame's own making (the shaders' first use, the uploads) is not game time: the
    // next frame does not step to catch up with it.
    if (frame == 1 && !run.headless) lastTime = backend->seconds();
    if (run.afterFrame) run.afterFrame(frame);
    if (run.finished && run.finished()) return false;
    return !last;
  }
};

}  // namespace

#ifdef __EMSCRIPTEN__
void installWebServices() { eng::backend::web::installWebServices(); }
#endif

// Owned for the whole program: on the web the loop outlives runRendered's stack frame.
std::unique_ptr<Session>& theSession() {
  static std::unique_ptr<Session> session;
  return session;
}

bool openRendered(const RenderRun& run) {
  auto& session = theSession();
  session = std::make_unique<Session>();
  Session& s = *session;
  s.run = run;
  s.backend = eng::backend::makeBackend(run.headless);
  eng::backend::BackendConfig config;
  config.width = run.width;
  config.height = run.height;
  startMark("backend");
  if (!s.backend->open(config)) {
    eng::log::error(eng::LogCategory::Platform,
                    "velquin: no GL context on the " + std::string(s.backend->name()) + " backend");
    session.reset();
    return false;
  }
  startMark("renderer");
  s.renderer.startInit(s.backend->isES());
  return true;
}

int runRendered(eng::World& world, const RenderRun& run) {
  auto& session = theSession();
  if (!session && !openRendered(run)) return 1;
  Session& s = *session;
  if (!s.renderer.init(s.backend->isES())) return 1;
  startMark("renderer ready");
  s.world = &world;
  s.run = run;
  // A screenshot is of a known frame: without --frames, the 60th (headless or in a window).
  if ((s.run.headless || !s.run.screenshot.empty()) && s.run.frames < 0) s.run.frames = 60;
  s.startSeconds = 0;
  s.lastTime = s.backend->seconds();
  s.input = std::make_unique<eng::backend::InputBridge>(world.input());
  s.portrait = !run.headless && std::string_view(s.backend->name()) == "desktop";
  s.fitPlayArea(s.backend->width(), s.backend->height());
  s.pause.setRunInProgress(run.runInProgress);
#ifndef __EMSCRIPTEN__  // the page always has the game's camera and has no file system
  if (!eng::Camera::main()) eng::buildDemoScene(world);
  if (!run.screenshot.empty()) {
    const auto parent = std::filesystem::path(run.screenshot).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  }
#endif
  s.backend->run([&s] { return s.step(); });
  const int written = world.findService<eng::ScreenCapture>()
                          ? world.findService<eng::ScreenCapture>()->written()
                          : 0;
  if (!run.screenshot.empty() && written == 0 && s.frame > 0) {
    eng::log::error(eng::LogCategory::Platform,
                    "velquin: screenshot " + run.screenshot + " was not written");
    return 1;
  }
  if (!run.screenshot.empty() && written > 0) {
    std::printf("velquin: wrote %s (%dx%d)\n", run.screenshot.c_str(), s.backend->width(),
                s.backend->height());
  }
  std::printf("velquin: ran %d frames (%s)\n", s.frame, s.backend->name());
  return 0;
}

}  // namespace app
