// Resource loading by path. Content registers what it makes (templates, materials, sprites)
// under a path; files are read from the content folder. Loading a path with nothing behind it
// gives none; asking for the wrong type throws std::bad_any_cast (an invalid cast).
#pragma once

#include <any>
#include <optional>
#include <string>
#include <string_view>

namespace eng::resources {

// The content folder files are read from ($VELQUIN_CONTENT, else the build's content folder).
void setRoot(std::string dir);
const std::string& root();

void add(const std::string& path, std::any value);
void remove(const std::string& path);
void clear();
const std::any* find(const std::string& path);

// The resource at `path` as T; T{} (none) when nothing is registered there.
template <class T>
T load(const std::string& path) {
  const std::any* a = find(path);
  if (!a) return T{};
  return std::any_cast<T>(*a);
}

// Text of the file `path` under the content folder; nullopt when it cannot be read. A file built
// into the program (below) is read from there, without the file system.
std::optional<std::string> readText(const std::string& path);

// Files carried inside the program, by their path under the content folder. The web build embeds
// the content folder this way and links no file system. The table is not copied: it must outlive
// every read (a static table does).
struct BuiltinFile {
  std::string_view path;
  std::string_view bytes;
};
void setBuiltinFiles(const BuiltinFile* files, size_t count);
// Rejects paths that could leave the content folder (absolute, "..").
bool isSafeRelativePath(std::string_view path);

}  // namespace eng::resources
