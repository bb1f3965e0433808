/*
 * Keeps a process-wide table of registered values by path, and separately reads text files by a
 * path relative to the content folder. readText() first checks the path, then looks through the
 * built-in files and only then opens a file under the root. Registered values play no part in
 * readText(), nor do files in find().
 */
#include "engine/platform/resources.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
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
  const BuiltinFile* builtin = nullptr;
  size_t builtinCount = 0;
};

// Built on first use, which is also when the environment is read for the root.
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

// The pointer stays good until that path is removed or the table cleared; add() on the same path
// changes the value behind it.
const std::any* find(const std::string& path) {
  auto& items = reg().items;
  auto it = items.find(path);
  return it == items.end() ? nullptr : &it->second;
}

bool isSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  size_t start = 0;
  // Compares whole segments, split at either slash: "a/../b" is refused at its second segment,
  // while "a..b" passes.
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

void setBuiltinFiles(const BuiltinFile* files, size_t count) {
  reg().builtin = files;
  // A null table gets count 0, so the loop in readText() does not touch it.
  reg().builtinCount = files ? count : 0;
}

std::optional<std::string> readText(const std::string& path) {
  if (!isSafeRelativePath(path)) return std::nullopt;
  const Registry& r = reg();
  for (size_t i = 0; i < r.builtinCount; ++i) {
    if (r.builtin[i].path == path) return std::string(r.builtin[i].bytes);
  }
  // C stdio rather than streams: the web build then links no iostreams and no locale.
  const std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen((reg().root + "/" + path).c_str(), "rb"),
                                                &std::fclose);
  if (!f) return std::nullopt;
  std::string text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0;) text.append(chunk, n);
  // fread() returns 0 both at the end and on an error; after an error the partial text is dropped.
  if (std::ferror(f.get())) return std::nullopt;
  return text;
}

}  // namespace eng::resources
