#include "engine/platform/resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace eng::resources {
namespace {

std::string defaultRoot() {
  if (const char* env = std::getenv("VELQUIN_CONTENT"); env && *env) return env;
#ifdef VELQUIN_CONTENT_DIR
  return VELQUIN_CONTENT_DIR;
#else
  return "content";
#endif
}

struct Registry {
  std::string root = defaultRoot();
  std::unordered_map<std::string, std::any> items;
};

Registry& reg() {
  static Registry r;
  return r;
}

}  // namespace

void setRoot(std::string dir) { reg().root = std::move(dir); }
const std::string& root() { return reg().root; }

void add(const std::string& path, std::any value) { reg().items[path] = std::move(value); }
void remove(const std::string& path) { reg().items.erase(path); }
void clear() { reg().items.clear(); }

const std::any* find(const std::string& path) {
  auto& items = reg().items;
  auto it = items.find(path);
  return it == items.end() ? nullptr : &it->second;
}

bool isSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> readText(const std::string& path) {
  if (!isSafeRelativePath(path)) return std::nullopt;
  std::ifstream in(reg().root + "/" + path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace eng::resources
