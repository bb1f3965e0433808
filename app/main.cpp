// Entry point of the game: parses the command line and runs the world headless or in a window.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#ifdef VELQUIN_HAVE_RENDER
#include "app/render_app.h"
#endif
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"

namespace {

constexpr float kFixedStep = 1.f / 60.f;

int runHeadless(const app::Options& o) {
  eng::screen::setSize(o.width, o.height);
  eng::World world;
  const int frames = o.frames < 0 ? 60 : o.frames;
  for (int i = 0; i < frames; ++i) world.step(kFixedStep);
  std::printf("velquin: ran %d frames headless\n", frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::parseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "velquin: %s\n%s", error.c_str(), app::usage().c_str());
    return 2;
  }
  if (options->seed) eng::random::seed(*options->seed);
  eng::Prefs::get().open(std::make_unique<eng::FilePrefsBackend>(eng::resolvePrefsPath(options->prefs)));
#ifdef VELQUIN_HAVE_RENDER
  // Pictures are drawn in a window (--window, and always in the browser) or, headless, when a
  // screenshot is asked for; a plain headless run needs no GL at all.
#ifdef __EMSCRIPTEN__
  const bool rendered = true;
#else
  const bool rendered = options->window || !options->screenshot.empty();
#endif
  if (rendered) {
    static eng::World world;  // outlives main() on the web, where the browser drives the frames
    app::RenderRun run;
    run.headless = options->headless;
    run.frames = options->frames;
    run.width = options->width;
    run.height = options->height;
    run.screenshot = options->screenshot;
    return app::runRendered(world, run);
  }
#endif
  return runHeadless(*options);
}
