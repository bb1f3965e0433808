// What the browser page adds to a game session: the flags the state hook reports and, with
// --autoplay, the automatic player inside a frame loop the app does not own (the browser's).
// The player runs as a world service in the pointer phase: the input it queues there applies at
// the next frame's start, as it would before a step. It plays one run and stops for good once the
// completed or failed panel is up, so the claim (or retry) is left to the page or the player.
#pragma once

#include <cstdint>
#include <memory>

#include "app/options.h"
#include "engine/core/world.h"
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
// `world`. Call once, after the scene is built and before the first frame.
void startWebSession(eng::World& world, const Options& options);

}  // namespace app
