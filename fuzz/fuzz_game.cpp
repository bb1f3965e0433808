// The tuning file read from any text: a fault is reported with the file's name, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/level_data.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::LogCapture quiet;
  std::string error;
  auto g = content::parseGame(std::string(reinterpret_cast<const char*>(data), size), "game.json",
                              error);
  if (!g && error.rfind("game.json: ", 0) != 0) __builtin_trap();
  if (g && (g->levelFiles.empty() || g->endTotalCoin < 1 || g->endTotalCoin > 50)) __builtin_trap();
  return 0;
}
