#include "game/devtools/screenshot_capture.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/application.h"
#include "engine/render/screen_capture.h"

namespace devtools {
namespace {

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

std::string ScreenshotDataPath() {
  std::string explicitPath = envOr("VELQUIN_DATA_PATH");
  if (!explicitPath.empty()) return explicitPath;
#ifdef __EMSCRIPTEN__
  return eng::Application::dataPath();
#else
  std::string xdg = envOr("XDG_DATA_HOME");
  if (!xdg.empty()) return xdg + "/velquin/Assets";
  std::string home = envOr("HOME");
  if (!home.empty()) return home + "/.local/share/velquin/Assets";
  // No user folder known: the system's temporary folder, still outside the game's own files.
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  return (ec ? std::string("/tmp") : tmp.string()) + "/velquin/Assets";
#endif
}

std::string ScreenshotFolder(std::string_view dataPath, std::string_view product,
                             std::string_view res) {
  static constexpr std::string_view kAssets = "/Assets";
  std::string replacement = "/" + std::string(product) + "_Screenshot/" + std::string(res);
  std::string out;
  out.reserve(dataPath.size() + replacement.size());
  size_t from = 0;
  for (size_t at = dataPath.find(kAssets); at != std::string_view::npos;
       at = dataPath.find(kAssets, from)) {
    out.append(dataPath.substr(from, at - from));
    out.append(replacement);
    from = at + kAssets.size();
  }
  out.append(dataPath.substr(from));
  return out;
}

void CaptureScreen() {
  eng::time::setScale(0.f);
  const std::string res =
      std::to_string(eng::screen::width()) + "x" + std::to_string(eng::screen::height());
  const std::string folder =
      ScreenshotFolder(ScreenshotDataPath(), eng::Application::productName(), res);
  const std::string name = res + "_" + eng::random::uuid() + ".png";

#ifdef __EMSCRIPTEN__
  // The page has no file system to keep a picture in (and links none): said, not pretended.
  eng::log::error("ScreenShot: " + folder + "/" + name +
                  " cannot be saved: the browser page has no file system");
  return;
#else
  namespace fs = std::filesystem;
  fs::create_directories(folder);  // throws when the folder cannot be made
  int n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file()) ++n;
  }

  // The success line follows the written file (the renderer writes it after the frame); a run
  // that draws no frame for it says so instead.
  eng::World::current().service<eng::ScreenCapture>().capture(
      folder + "/" + name, "***截图成功:" + name + "  |***存放路径" + folder + "  |***该尺寸数量" +
                               std::to_string(n + 1));
#endif
}

}  // namespace devtools
