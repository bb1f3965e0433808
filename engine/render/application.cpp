/*
 * Keeps the data path and product name in function-local statics built on first use, so that code
 * running during static initialisation can already ask.
 */
#include "engine/render/application.h"

#include <filesystem>
#include <system_error>

namespace eng {
namespace {

std::string& dataPathSlot() {
  static std::string path = [] {
#ifdef __EMSCRIPTEN__
    return std::string("/Assets");
#else
    // This overload reports failure through ec instead of throwing; an unreadable working
    // directory gives "./Assets".
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    return (ec ? std::string(".") : cwd.string()) + "/Assets";
#endif
  }();
  return path;
}

std::string& productSlot() {
  static std::string name = "Velquin";
  return name;
}

}  // namespace

const std::string& Application::dataPath() { return dataPathSlot(); }
const std::string& Application::productName() { return productSlot(); }
void Application::setDataPath(std::string path) { dataPathSlot() = std::move(path); }
void Application::setProductName(std::string name) { productSlot() = std::move(name); }

}  // namespace eng
