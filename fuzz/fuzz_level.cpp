// A level file read from any text: a fault is reported, never a crash or a hang, and a file the
// reader accepts builds a level template within the documented bounds that keeps the scene
// contract.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "content/level_builder.h"
#include "content/level_data.h"
#include "content/scene.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/spline/track_spline.h"

namespace {
const content::GameDesc& game() {
  static const content::GameDesc g = [] {
    content::useContentFolder();
    std::string error;
    auto loaded = content::loadGame(content::kGameFile, error);
    if (!loaded) __builtin_trap();  // the shipped tuning file must load
    return *loaded;
  }();
  return g;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const content::GameDesc& g = game();
  eng::LogCapture quiet;
  std::string error;
  auto level = content::parseLevel(std::string(reinterpret_cast<const char*>(data), size),
                                   "fuzz.json", error);
  if (!level) {
    if (error.rfind("fuzz.json: ", 0) != 0) __builtin_trap();  // every fault names the file
    return 0;
  }
  eng::World world;
  eng::Object* tpl = content::buildLevelTemplate(world, *level, g);
  if (!content::checkLevelContract(*tpl).empty()) __builtin_trap();
  const float length = tpl->get<eng::TrackSpline>()->length();
  if (!(length >= content::kMinTrackLength * 0.99f && length <= content::kMaxTrackLength * 1.01f))
    __builtin_trap();
  return 0;
}
