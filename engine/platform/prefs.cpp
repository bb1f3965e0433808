#include "engine/platform/prefs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace eng {
namespace fs = std::filesystem;

// ---- file backend -------------------------------------------------------------------------------

std::optional<std::string> FilePrefsBackend::read(std::string& error) {
  std::error_code ec;
  if (!fs::exists(path_, ec)) return std::nullopt;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    error = "cannot open " + path_ + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FilePrefsBackend::write(const std::string& text, std::string& error) {
  std::error_code ec;
  const fs::path target(path_);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const std::string tmp = path_ + ".tmp";
#if defined(__unix__)
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    error = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot write " + tmp + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
#else
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      error = "cannot write " + tmp;
      return false;
    }
  }
#endif
  fs::rename(tmp, target, ec);
  if (ec) {
    error = "cannot replace " + path_ + ": " + ec.message();
    return false;
  }
  return true;
}

std::string FilePrefsBackend::quarantine() {
  std::error_code ec;
  std::string aside =
      path_ + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  for (int i = 1; fs::exists(aside, ec); ++i) aside += "-" + std::to_string(i);
  fs::rename(path_, aside, ec);
  if (ec) return "(could not move it aside: " + ec.message() + ")";
  return aside;
}

// ---- store --------------------------------------------------------------------------------------

Prefs& Prefs::get() {
  static Prefs prefs;
  return prefs;
}

void Prefs::open(std::unique_ptr<PrefsBackend> backend) {
  backend_ = std::move(backend);
  values_.clear();
  if (!backend_) return;
  std::string error;
  std::optional<std::string> text = backend_->read(error);
  if (!error.empty()) {
    log::error(LogCategory::Platform, "Preferences unreadable, using defaults: " + error);
    return;
  }
  if (!text) return;
  try {
    const nlohmann::json j = nlohmann::json::parse(*text);
    if (!j.is_object()) throw std::runtime_error("top level is not an object");
    const auto& vals = j.at("values");
    if (!vals.is_object()) throw std::runtime_error("\"values\" is not an object");
    std::map<std::string, Value> loaded;
    for (auto it = vals.begin(); it != vals.end(); ++it) {
      const auto& entry = it.value();
      const std::string type = entry.at("type").get<std::string>();
      if (type == "int")
        loaded[it.key()] = entry.at("value").get<int>();
      else if (type == "float")
        loaded[it.key()] = entry.at("value").get<float>();
      else if (type == "string")
        loaded[it.key()] = entry.at("value").get<std::string>();
      else
        throw std::runtime_error("unknown value type \"" + type + "\" for " + it.key());
    }
    values_ = std::move(loaded);
  } catch (const std::exception& e) {
    const std::string aside = backend_->quarantine();
    log::error(LogCategory::Platform, "Preferences damaged (" + std::string(e.what()) +
                                          "), using defaults; kept as " + aside);
    values_.clear();
  }
}

int Prefs::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const int* v = std::get_if<int>(&it->second)) return *v;
  return fallback;
}

float Prefs::getFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const float* v = std::get_if<float>(&it->second)) return *v;
  return fallback;
}

std::string Prefs::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return fallback;
}

void Prefs::set(const std::string& key, Value v) {
  values_[key] = std::move(v);
  flush();
}

void Prefs::remove(const std::string& key) {
  if (values_.erase(key)) flush();
}

void Prefs::clear() {
  values_.clear();
  flush();
}

std::string Prefs::serialise() const {
  nlohmann::json vals = nlohmann::json::object();
  for (const auto& [k, v] : values_) {
    nlohmann::json e;
    if (const int* i = std::get_if<int>(&v)) {
      e["type"] = "int";
      e["value"] = *i;
    } else if (const float* f = std::get_if<float>(&v)) {
      e["type"] = "float";
      e["value"] = *f;
    } else {
      e["type"] = "string";
      e["value"] = std::get<std::string>(v);
    }
    vals[k] = e;
  }
  nlohmann::json j;
  j["format"] = "velquin-prefs";
  j["version"] = 1;
  j["values"] = vals;
  return j.dump(2) + "\n";
}

void Prefs::flush() {
  if (!backend_) return;
  std::string error;
  if (!backend_->write(serialise(), error))
    log::error(LogCategory::Platform, "Preferences not saved: " + error);
}

std::string resolvePrefsPath(const std::string& explicitPath) {
  if (!explicitPath.empty()) return explicitPath;
  if (const char* env = std::getenv("VELQUIN_PREFS"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/velquin/prefs.json";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/velquin/prefs.json";
  return "velquin-prefs.json";
}

}  // namespace eng
