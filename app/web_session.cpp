/*
 * Connects a page-driven game session to the automatic player and the input recorder.
 * startWebSession stores the world and recorder in globals, because the exported C function takes
 * no arguments and has no other way to reach them. With autoplay on, a phase hook then drives the
 * player each frame until an end panel shows.
 */
#include "app/web_session.h"

#include <string>

#include "app/web_state.h"
#include "engine/core/random.h"
#include "game/run/play_state_manager.h"
#include "game/ui/ui_manager.h"

namespace app {
namespace {

namespace M = Velquin::Manager;
using Velquin::Enum::UIState;

eng::World* g_world = nullptr;
eng::InputRecorder* g_recorder = nullptr;
// Owns the characters handed to the page, so the returned pointer outlives the call.
std::string g_recordingText;

}  // namespace

void WebAutoplay::start(const devtools::AutoPlayOptions& options) {
  // The hook is added only on the first start: `player_` is never cleared afterwards, so a restart
  // replaces the player without hooking twice and being called twice a frame.
  if (!player_) world_.addPhaseHook(eng::Phase::Triggers, this);
  player_ = std::make_unique<devtools::AutoPlayer>(options);
  done_ = false;
}

void WebAutoplay::onPhase(eng::Phase phase, float) {
  if (phase != eng::Phase::Triggers || !running()) return;
  if (M::UIManager::HasInstance()) {
    const UIState panel = M::UIManager::Instance()->curState;
    if (panel == UIState::Completed || panel == UIState::Failed) {
      done_ = true;
      // A finger the player still holds is lifted, so the page's own taps start clean.
      eng::Input& in = world_.input();
      // Lifted where it already is, so the release adds no drag.
      if (in.pointerHeld()) in.pointerUp(in.pointerPosition().x, in.pointerPosition().y);
      return;
    }
  }
  player_->beforeFrame(world_);
}

devtools::AutoPlayOptions webAutoplayOptions(const Options& options, uint64_t fallbackSeed) {
  devtools::AutoPlayOptions ao;
  // Any other text, including none, keeps the default way.
  if (options.way == "future") {
    ao.way = devtools::WayChoice::Future;
  } else if (options.way == "ancient") {
    ao.way = devtools::WayChoice::Ancient;
  }
  ao.lose = options.lose;
  ao.seed = options.seed ? uint64_t(*options.seed) : fallbackSeed;
  ao.maxClaims = 0;  // the player stops at the run's end panel (above) and never claims
  return ao;
}

void startWebSession(eng::World& world, const Options& options, eng::InputRecorder* recorder) {
  g_world = &world;
  g_recorder = recorder;
  setStateAutoplay(options.autoplay);
  if (options.autoplay) {
    world.service<WebAutoplay>().start(webAutoplayOptions(options, eng::random::currentSeed()));
  }
}

}  // namespace app

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define VQ_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define VQ_EXPORT
#endif

extern "C" VQ_EXPORT const char* velquin_recording_text() {
  // Null until startWebSession has run with a recorder.
  if (!app::g_recorder || !app::g_world) return nullptr;
  // The frame count is refreshed before serialising, so each call's text covers the run up to that
  // moment.
  app::g_recorder->setValue("frames", std::to_string(app::g_world->frame()));
  app::g_recordingText = app::g_recorder->recording().serialise();
  return app::g_recordingText.c_str();
}
