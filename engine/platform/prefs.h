// The preference store: int, float and string values under string keys, kept across launches.
// Every change is written through to the backend at once; the file backend writes atomically
// (temporary file, flush, rename), so a kill at any moment leaves the old or the new values.
// A damaged or unreadable store gives the defaults, one error line, and keeps the damaged file
// beside it under another name.
#pragma once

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

class Prefs {
 public:
  using Value = std::variant<int, float, std::string>;

  // The process-wide store the game uses.
  static Prefs& get();

  // Replaces the backend and loads its contents (defaults plus an error line if damaged).
  void open(std::unique_ptr<PrefsBackend> backend);
  const PrefsBackend* backend() const { return backend_.get(); }

  bool has(const std::string& key) const { return values_.count(key) != 0; }
  // A value stored under another type counts as absent for these reads.
  int getInt(const std::string& key, int fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0.f) const;
  std::string getString(const std::string& key, const std::string& fallback = {}) const;
  void setInt(const std::string& key, int v) { set(key, v); }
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

  std::unique_ptr<PrefsBackend> backend_;
  std::map<std::string, Value> values_;
};

// The preference file to use: the explicit path if given, else $VELQUIN_PREFS, else
// $XDG_DATA_HOME/velquin/prefs.json, else ~/.local/share/velquin/prefs.json.
std::string resolvePrefsPath(const std::string& explicitPath = {});

}  // namespace eng
