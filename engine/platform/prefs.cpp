/*
 * Keeps typed preference values in memory and mirrors them to a backend as one JSON text. open()
 * parses that text entry by entry and holds the result to the declared keys with check(); the
 * setters store, check and flush. flush() rewrites the whole store each time, but while a
 * WriteGroup is open it only marks a write as pending. The file backend writes a temporary file
 * beside the target and renames it over. Failures the backend reports end in log lines, and the
 * values in memory stay in use.
 */
#include "engine/platform/prefs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/core/log.h"

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace eng {
namespace fs = std::filesystem;

// ---- file backend -------------------------------------------------------------------------------

bool isUsablePrefsPath(const std::string& path, std::string& error) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  // Tested before ec, since a missing file may set ec as well, yet here it is a good answer.
  // status() follows links, so a link to a regular file counts as a regular file.
  if (st.type() == fs::file_type::not_found) return true;
  if (ec) {
    error = path + ": " + ec.message();
    return false;
  }
  if (st.type() == fs::file_type::regular) return true;
  error = path + (st.type() == fs::file_type::directory ? " is a directory" : " is not a file") +
          "; the preference file must be a file";
  return false;
}

// An absent file gives nullopt with error untouched; a path that is not a file or cannot be opened
// gives nullopt with error set. open() tells the two apart by error alone.
std::optional<std::string> FilePrefsBackend::read(std::string& error) {
  std::error_code ec;
  if (!fs::exists(path_, ec)) return std::nullopt;
  if (!isUsablePrefsPath(path_, error)) return std::nullopt;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    error = "cannot open " + path_ + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // Read at most one byte past what a store holds: a larger file is damaged, not loaded whole.
  std::string text(Prefs::kMaxBytes + 1, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  // Cuts the buffer to the bytes really read. A file of 1048577 bytes or more yields 1048577, one
  // over kMaxBytes, which open() then rejects as damaged.
  text.resize(size_t(in.gcount()));
  return text;
}

bool FilePrefsBackend::write(const std::string& text, std::string& error) {
  std::error_code ec;
  const fs::path target(path_);
  // A failure here is not reported at once: opening the temporary file in the absent folder fails
  // next and gives the error.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // In the same folder as the target, because a rename cannot cross file systems.
  const std::string tmp = path_ + ".tmp";
#if defined(__unix__)
  // Never through a link someone left at the temporary name.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  // write() may take only part of the text. With 5000 bytes and a first write of 4096, the next
  // starts at offset 4096 and asks for 904. A call interrupted by a signal is repeated.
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
  // Checked again just before the replace, as the path may have become something else since it was
  // read.
  if (std::string why; !isUsablePrefsPath(path_, why)) {
    fs::remove(tmp, ec);
    error = "cannot replace " + why;
    return false;
  }
  // On unix fsync() has run by now, so the contents are handed to the disk before the name points
  // at them.
  fs::rename(tmp, target, ec);
  if (ec) {
    // Built before the remove below, which overwrites ec.
    error = "cannot replace " + path_ + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// The result is text for the error line in open(), not a path to rely on: when nothing was moved
// it is a reason in brackets.
std::string FilePrefsBackend::quarantine() {
  std::error_code ec;
  if (std::string why; !isUsablePrefsPath(path_, why)) return "(left where it is: " + why + ")";
  std::string aside =
      path_ + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  // The suffixes add up: if the stamped name is taken, -1 is appended, and if that is taken too,
  // the next try ends in -1-2.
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

namespace {

const char* typeName(const Prefs::Value& v) {
  return std::holds_alternative<int>(v)     ? "an int"
         : std::holds_alternative<float>(v) ? "a float"
                                            : "a string";
}

// Meant for log lines: %g keeps six significant digits of a float, and a string is dumped as JSON
// so that quotes and line breaks show escaped.
std::string valueText(const Prefs::Value& v) {
  if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (const float* f = std::get_if<float>(&v)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(*f));
    return buf;
  }
  return nlohmann::json(std::get<std::string>(v)).dump();
}

// One stored entry read as its own type; nullopt with `why` when it cannot be.
std::optional<Prefs::Value> readEntry(const nlohmann::json& entry, std::string& why) {
  // contains() comes before [] because [] on a const JSON object must not be given a missing key.
  if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string() ||
      !entry.contains("value")) {
    why = "not a {\"type\", \"value\"} entry";
    return std::nullopt;
  }
  const std::string type = entry["type"].get<std::string>();
  const nlohmann::json& v = entry["value"];
  if (type == "int") {
    // The parser stores non-negative whole numbers as unsigned, so they are compared as such:
    // 3000000000 exceeds 2147483647 and is refused. Read straight as int64_t, 18446744073709551615
    // would turn into -1 and pass. 1.0 is not a whole number here.
    const bool fits =
        v.is_number_integer() &&
        (v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(INT32_MAX)
                                : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX);
    if (fits) return static_cast<int>(v.get<int64_t>());
    why = "the int value " + v.dump() + " is not a 32-bit whole number";
  } else if (type == "float") {
    if (v.is_number()) {
      // Whole numbers are accepted too, so 5 reads as 5.0. The range is tested on the double,
      // because 1e39 lies beyond the largest float and must not reach the cast.
      const double d = v.get<double>();
      if (std::isfinite(d) && std::abs(d) <= double(std::numeric_limits<float>::max()))
        return static_cast<float>(d);
    }
    why = "the float value " + v.dump() + " is not a finite 32-bit number";
  } else if (type == "string") {
    if (v.is_string()) return v.get<std::string>();
    why = "the string value " + v.dump() + " is not a text";
  } else {
    why = "unknown value type " + nlohmann::json(type).dump();
  }
  return std::nullopt;
}

}  // namespace

// Earlier values, and a write still held by a group, are dropped first, so each early return
// leaves an empty store. Declared keys stay. A store that could not be read is left in place; text
// that was read but rejected is quarantined.
void Prefs::open(std::unique_ptr<PrefsBackend> backend) {
  backend_ = std::move(backend);
  values_.clear();
  pending_ = false;
  if (!backend_) return;
  std::string error;
  std::optional<std::string> text = backend_->read(error);
  if (!error.empty()) {
    log::error(LogCategory::Platform, "Preferences unreadable, using defaults: " + error);
    return;
  }
  if (!text) return;
  // Filled apart from values_, so an exception part-way cannot leave half a store behind.
  std::map<std::string, Value> loaded;
  std::vector<std::string> entryErrors;
  try {
    if (text->size() > kMaxBytes)
      throw std::runtime_error(std::to_string(text->size()) + " bytes, more than a store holds");
    const nlohmann::json j = nlohmann::json::parse(*text);
    if (!j.is_object()) throw std::runtime_error("top level is not an object");
    // Another program's file (or another format of ours) is not read as if it were this one.
    const auto format = j.find("format");
    if (format == j.end() || *format != "velquin-prefs")
      throw std::runtime_error("not a preference file of this game (\"format\" is " +
                               (format == j.end() ? std::string("missing") : format->dump()) + ")");
    const auto version = j.find("version");
    if (version == j.end() || *version != 1)
      throw std::runtime_error("unsupported version " +
                               (version == j.end() ? std::string("(missing)") : version->dump()));
    const auto vals = j.find("values");
    if (vals == j.end() || !vals->is_object())
      throw std::runtime_error("\"values\" is not an object");
    // An entry that cannot be read costs that key only; the others are kept.
    for (auto it = vals->begin(); it != vals->end(); ++it) {
      std::string why;
      if (auto v = readEntry(it.value(), why)) {
        loaded[it.key()] = std::move(*v);
        continue;
      }
      std::string line = "Preferences: \"" + it.key() + "\" unreadable (" + why + ")";
      if (const PrefKey* k = declared(it.key()))
        line += "; using its default " + valueText(k->fallback);
      else
        line += "; dropped";
      entryErrors.push_back(std::move(line));
    }
  } catch (const std::exception& e) {
    const std::string aside = backend_->quarantine();
    log::error(LogCategory::Platform, "Preferences damaged (" + std::string(e.what()) +
                                          "), using defaults; kept as " + aside);
    return;
  }
  values_ = std::move(loaded);
  for (const std::string& line : entryErrors) log::error(LogCategory::Platform, line);
  for (const auto& [name, key] : keys_) check(key);
}

void Prefs::declare(std::initializer_list<PrefKey> keys) {
  for (const PrefKey& k : keys) {
    // Declaring a name again replaces its earlier type, default and range.
    keys_[k.name] = k;
    check(k);
  }
}

// The pointer leads into keys_, so a later declare() of the same name changes what it shows.
const PrefKey* Prefs::declared(const std::string& key) const {
  auto it = keys_.find(key);
  return it == keys_.end() ? nullptr : &it->second;
}

bool Prefs::check(const PrefKey& k) {
  auto it = values_.find(k.name);
  if (it == values_.end()) return false;
  Value& v = it->second;
  // The variant's index stands for the type. Once the value is erased, a getter returns the
  // fallback its caller passes.
  if (v.index() != k.fallback.index()) {
    log::error(LogCategory::Platform, "Preferences: \"" + k.name + "\" holds " + typeName(v) +
                                          ", not " + typeName(k.fallback) + "; using its default " +
                                          valueText(k.fallback));
    values_.erase(it);
    return true;
  }
  const Value before = v;
  // The limits are narrowed to the 32-bit range, so the cast back is defined even with the
  // infinite default bounds; a double holds each 32-bit int exactly. With min 0 and max 10, a
  // stored 12 becomes 10.
  if (int* i = std::get_if<int>(&v)) {
    *i = static_cast<int>(std::clamp(double(*i), std::max(k.min, double(INT32_MIN)),
                                     std::min(k.max, double(INT32_MAX))));
  } else if (float* f = std::get_if<float>(&v)) {
    *f = static_cast<float>(std::clamp(double(*f), k.min, k.max));
  }
  if (v == before) return false;
  log::error(LogCategory::Platform, "Preferences: \"" + k.name + "\" = " + valueText(before) +
                                        " is out of its range; using " + valueText(v));
  return true;
}

// The getters do not convert: with int 3 stored, getFloat() returns its fallback, not 3.0.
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

// NaN has to be stopped here, as clamping in check() would let it through. A value whose type
// differs from the declared one is erased by check(), and the flush then writes the store without
// that key.
void Prefs::set(const std::string& key, Value v) {
  if (const float* f = std::get_if<float>(&v); f && !std::isfinite(*f)) {
    log::error(LogCategory::Platform,
               "Preferences: \"" + key + "\" not set: " + valueText(v) + " is not a finite number");
    return;
  }
  values_[key] = std::move(v);
  if (const PrefKey* k = declared(key)) check(*k);
  flush();
}

Prefs::WriteGroup::~WriteGroup() {
  // Lowered before the flush, which would otherwise see an open group and only mark the write
  // again. With two nested groups, the inner end takes the depth from 2 to 1 and writes nothing.
  if (--prefs_.groupDepth_ == 0 && prefs_.pending_) prefs_.flush();
}

void Prefs::remove(const std::string& key) {
  // An absent key causes no write, whereas clear() flushes even an empty store.
  if (values_.erase(key)) flush();
}

void Prefs::clear() {
  values_.clear();
  flush();
}

// open() demands this format, version and layout, so the two must change together. The map yields
// its keys sorted, so equal values give equal text. A float widens to double without loss and
// narrows back to the same float.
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
  // Without a backend, changes live in memory alone.
  if (!backend_) return;
  if (groupDepth_ > 0) {
    pending_ = true;
    return;
  }
  // Cleared before the write, so a failed write is logged and not tried again until another change
  // flushes.
  pending_ = false;
  std::string error;
  if (!backend_->write(serialise(), error))
    log::error(LogCategory::Platform, "Preferences not saved: " + error);
}

// A variable that is set but empty counts as unset. The last resort is a name relative to the
// working directory.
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
