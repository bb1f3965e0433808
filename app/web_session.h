// What the browser page adds to a game session: the flags the state hook reports, with
// --autoplay the automatic player inside a frame loop the app does not own (the browser's), and
// with --record (?record=1) the recording the page reads by velquin_recording_text().
// The player runs as a world service in the pointer phase: the input it queues there applies at
// the next frame's start, as it would before a step. It plays one run and stops for good once the
// completed or failed panel is up, so the claim (or retry) is left to the page or the player.
#pragma once

#include <cstdint>
#include <memory>

#include "app/options.h"
#include "engine/core/world.h"
#include "engine/input/recording.h"
#include "game/devtools/autoplay.h"

namespace app {

class WebAutoplay final : public eng::Service {
 public:
  explicit WebAutoplay(eng::World& world) : world_(world) {}
  // Starts the player with `options` (in the pointer phase of every following frame).
  void start(const devtools::AutoPlayOptions& options);
  void onPhase(eng::Phase phase, float dt) override;

  bool running() const { return player_ != nullptr && !done_; }
  // True once the run's end panel (completed or failed) was reached.
  bool done() const { return done_; }

 private:
  eng::World& world_;
  std::unique_ptr<devtools::AutoPlayer> player_;
  bool done_ = false;
};

// The automatic player's options from --way and --seed (no --seed: `fallbackSeed`); it plays one
// run and never claims.
devtools::AutoPlayOptions webAutoplayOptions(const Options& options, uint64_t fallbackSeed);

// Sets the state hook's flags and, when --autoplay was given, starts the automatic player on
// `world`; `recorder` (null without --record, else owned by the caller for the program's life)
// is what the page's recording hook reads. Call once, after the scene is built and before the
// first frame.
void startWebSession(eng::World& world, const Options& options, eng::InputRecorder* recorder);

}  // namespace app

// The recording so far (the text form of --record, "frames" the steps run until now), or null
// when the page does not record; valid until the next call. window.velquin.recording() reads it.
extern "C" const char* velquin_recording_text();
