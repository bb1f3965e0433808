// The preference store: int, float and string values under string keys, kept across launches.
// Every change is written through to the backend at once; the file backend writes atomically
// (temporary file, flush, rename), so a kill at any moment leaves the old or the new values.
// A damaged, unreadable or foreign store gives the defaults, one error line, and keeps the damaged
// file beside it under another name. Keys declared with their type, default and range are held to
// them: a stored value of another type or out of range is mended with one error line naming it.
#pragma once

#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace eng {

// Where the store's text lives (a file on desktop, the browser's local storage on the web).
class PrefsBackend {
 public:
  virtual ~PrefsBackend() = default;
  // The stored text; nullopt when nothing is stored yet. Sets `error` when reading failed.
  virtual std::optional<std::string> read(std::string& error) = 0;
  // Replaces the stored text; false with `error` set on failure.
  virtual bool write(const std::string& text, std::string& error) = 0;
  // Moves damaged contents aside; returns where they went (for the error line).
  virtual std::string quarantine() = 0;
  virtual std::string describe() const = 0;
};

// Keeps everything in memory (tests, and the fallback when no backend is set).
class MemoryPrefsBackend : public PrefsBackend {
 public:
  std::optional<std::string> read(std::string&) override { return text_; }
  bool write(const std::string& text, std::string&) override {
    text_ = text;
    return true;
  }
  std::string quarantine() override {
    text_.reset();
    return "memory";
  }
  std::string describe() const override { return "memory"; }
  std::optional<std::string> text_;
};

// Only ever writes, renames or removes its own file and temporary file: something else standing
// at the path (a directory, a device) is an error, never moved or replaced.
class FilePrefsBackend : public PrefsBackend {
 public:
  explicit FilePrefsBackend(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> read(std::string& error) override;
  bool write(const std::string& text, std::string& error) override;
  std::string quarantine() override;
  std::string describe() const override { return path_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

using PrefValue = std::variant<int, float, std::string>;

// A key the store knows: its type and default (the alternative `fallback` holds) and, for int and
// float keys, the range its values are held to.
struct PrefKey {
  std::string name;
  PrefValue fallback;
  double min = -HUGE_VAL, max = HUGE_VAL;
};

class Prefs {
 public:
  using Value = PrefValue;
  // Largest store text read (bytes); a larger one is damaged.
  static constexpr size_t kMaxBytes = 1 << 20;

  // The process-wide store the game uses.
  static Prefs& get();

  // Replaces the backend and loads its contents (defaults plus an error line if damaged).
  void open(std::unique_ptr<PrefsBackend> backend);
  const PrefsBackend* backend() const { return backend_.get(); }

  // Declares keys (any time: values already loaded are checked at once, later loads too). A
  // stored value of another type gives way to the default, one out of range becomes the nearest
  // bound, each with one error line naming the key; nothing is written until the next change.
  void declare(std::initializer_list<PrefKey> keys);
  const PrefKey* declared(const std::string& key) const;

  // Holds writes back while it lives: the changes made meanwhile reach the backend in one write
  // when the last open group ends (values that must agree, saved together).
  class WriteGroup {
   public:
    explicit WriteGroup(Prefs& p) : prefs_(p) { ++prefs_.groupDepth_; }
    ~WriteGroup();
    WriteGroup(const WriteGroup&) = delete;
    WriteGroup& operator=(const WriteGroup&) = delete;

   private:
    Prefs& prefs_;
  };

  bool has(const std::string& key) const { return values_.count(key) != 0; }
  // A value stored under another type counts as absent for these reads.
  int getInt(const std::string& key, int fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0.f) const;
  std::string getString(const std::string& key, const std::string& fallback = {}) const;
  // A declared key's value is held to its range (an error line when it had to be).
  void setInt(const std::string& key, int v) { set(key, v); }
  // A non-finite value is refused: an error line, nothing stored or written.
  void setFloat(const std::string& key, float v) { set(key, v); }
  void setString(const std::string& key, const std::string& v) { set(key, v); }
  void remove(const std::string& key);
  void clear();

  const std::map<std::string, Value>& values() const { return values_; }
  // Serialised form (JSON), as written to the backend.
  std::string serialise() const;

 private:
  void set(const std::string& key, Value v);
  void flush();
  // Mends the value under a declared key (type, range); true when it changed.
  bool check(const PrefKey& k);

  std::unique_ptr<PrefsBackend> backend_;
  std::map<std::string, Value> values_;
  std::map<std::string, PrefKey> keys_;
  int groupDepth_ = 0;
  bool pending_ = false;
};

// The preference file to use: the explicit path if given, else $VELQUIN_PREFS, else
// $XDG_DATA_HOME/velquin/prefs.json, else ~/.local/share/velquin/prefs.json.
std::string resolvePrefsPath(const std::string& explicitPath = {});

// True when `path` can be the preference file: absent (it will be made) or a regular file.
// Otherwise false with `error` saying what it is ("... is a directory").
bool isUsablePrefsPath(const std::string& path, std::string& error);

}  // namespace eng
