#include "app/render_app.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "backends/backend.h"
#include "backends/input_bridge.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/demo_scene.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/screen_capture.h"
#ifdef __EMSCRIPTEN__
#include "backends/web/web_services.h"
#endif

namespace app {
namespace {

constexpr float kFixedStep = 1.f / 60.f;

struct Session {
  eng::World* world = nullptr;
  RenderRun run;
  std::unique_ptr<eng::backend::Backend> backend;
  std::unique_ptr<eng::backend::InputBridge> input;
  eng::render::Renderer renderer;
  int frame = 0;
  double lastTime = 0;
  bool firstFrameLogged = false;
  double startSeconds = 0;

  // Developer switches, read after the frame applied its input (a paused frame applies input too):
  // F the frame-time overlay, Tab pause, N one frame while paused, Up and Down the time scale.
  void developerKeys() {
    const eng::Input& in = world->input();
    if (in.keyPressed(eng::Key::F)) renderer.setOverlayVisible(!renderer.overlayVisible());
    if (in.keyPressed(eng::Key::Tab)) {
      world->setPaused(!world->paused());
      eng::log::info(eng::LogCategory::Platform,
                     world->paused() ? "velquin: paused (Tab resumes, N steps one frame)"
                                     : "velquin: resumed");
    }
    if (in.keyPressed(eng::Key::N) && world->paused()) world->stepOnce();
    const bool faster = in.keyPressed(eng::Key::Up), slower = in.keyPressed(eng::Key::Down);
    if (faster || slower) {
      const float now = world->timeScale() > 0.f ? world->timeScale() : 1.f;
      const float scale = std::clamp(faster ? now * 2.f : now * 0.5f, 0.125f, 8.f);
      world->setTimeScale(scale);
      char line[48];
      std::snprintf(line, sizeof line, "velquin: time scale %g", double(scale));
      eng::log::info(eng::LogCategory::Platform, line);
    }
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
    }
    return true;
  }

  // One frame; false ends the loop.
  bool step() {
    backend->pollEvents(*input);
    if (!followContext()) return false;
    if (!renderer.ready()) {  // no context: the game waits where it was, and so does its sound
      eng::Audio::get().setSuspended(true);
      eng::Audio::get().update(0.f);
      return true;
    }
    const int w = backend->width(), h = backend->height();
    eng::screen::setSize(w, h);
    const double now = backend->seconds();
    const double realDt = now - lastTime;
    lastTime = now;
    // Headless runs are reproducible: a fixed step. Windows use real time (the world clamps it).
    const float dt = run.headless ? kFixedStep : float(std::max(realDt, 0.0));
    const bool last = run.frames >= 0 && frame + 1 >= run.frames;
    if (!input->hidden()) world->step(dt);
    developerKeys();
    // Sound stops with the game: while the page is hidden, paused or frozen for a screenshot.
    eng::Audio::get().setSuspended(input->hidden());
    eng::Audio::get().update(dt);
    if (last && !run.screenshot.empty()) {
      world->service<eng::ScreenCapture>().capture(run.screenshot);
    }
    renderer.setFrameTime(realDt * 1000.0);
    renderer.render(*world, w, h);
    if (!run.headless) {
      renderer.presentToScreen(w, h);
      backend->present();
    }
    if (!firstFrameLogged) {
      firstFrameLogged = true;
      char line[96];
      std::snprintf(line, sizeof line, "velquin: first frame after %.1f ms (%s, %dx%d)",
                    (backend->seconds() - startSeconds) * 1000.0, backend->name(), w, h);
      eng::log::info(eng::LogCategory::Platform, line);
    }
    ++frame;
    return !last;
  }
};

}  // namespace

#ifdef __EMSCRIPTEN__
void installWebServices() { eng::backend::web::installWebServices(); }
#endif

int runRendered(eng::World& world, const RenderRun& run) {
  // Owned for the whole program: on the web the loop outlives this call's stack frame.
  static std::unique_ptr<Session> session;
  session = std::make_unique<Session>();
  Session& s = *session;
  s.world = &world;
  s.run = run;
  // A screenshot is of a known frame: without --frames, the 60th (headless or in a window).
  if ((s.run.headless || !s.run.screenshot.empty()) && s.run.frames < 0) s.run.frames = 60;
  s.backend = eng::backend::makeBackend(run.headless);
  eng::backend::BackendConfig config;
  config.width = run.width;
  config.height = run.height;
  if (!s.backend->open(config)) {
    eng::log::error(eng::LogCategory::Platform,
                    "velquin: no GL context on the " + std::string(s.backend->name()) + " backend");
    return 1;
  }
  s.startSeconds = 0;
  s.lastTime = s.backend->seconds();
  if (!s.renderer.init(s.backend->isES())) return 1;
  s.input = std::make_unique<eng::backend::InputBridge>(world.input());
  eng::screen::setSize(s.backend->width(), s.backend->height());
  if (!eng::Camera::main()) eng::buildDemoScene(world);
  if (!run.screenshot.empty()) {
    const auto parent = std::filesystem::path(run.screenshot).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  }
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
