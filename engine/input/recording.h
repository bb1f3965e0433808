// Input recording and replay: every input event of a run as one frame-stamped text line, so a
// headless replay feeds the same events into the same frames and reproduces the run. The first
// line holds the seed of the random source (and any other start-up values the app adds as
// key=value pairs); the event lines follow in the order they were applied:
//
//   velquin-input 1 seed=42 way=Future
//   120 down 270 480
//   121 move 300 480
//   125 up 300 480
//   300 key Space down
//   301 dt 0.0213
//   302 size 1080x1920
//
// Frames are the world's frame numbers (World::frame() of the frame the event is applied in).
// A "dt" line gives the real seconds a frame stepped by when it was not the fixed 1/60 s (older
// window runs stepped by real time); a replay steps that frame by the same amount. A "size" line
// gives the screen size in pixels a frame ran at when it differs from the frame before (the
// header's "size" is the size the scene was built at): a resized window or browser canvas, or a
// page whose canvas only took its size after the build. Read and written with C stdio and
// std::string only, so the web page links it without the streams.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input.h"

namespace eng {

// A screen size in pixels, as in "1080x1920" (each side 1..8192).
struct ScreenSize {
  int width = 0, height = 0;
  bool operator==(const ScreenSize&) const = default;
};
// Reads "WxH"; false when it is not two whole numbers from 1 to 8192 around an "x".
bool parseScreenSize(const std::string& text, ScreenSize& out);
std::string screenSizeText(ScreenSize size);

struct RecordedEvent {
  uint64_t frame = 0;
  InputEvent event;
};

struct Recording {
  uint64_t seed = 0;
  // Further start-up values (the app's own, e.g. the default way); written sorted by key.
  std::map<std::string, std::string> values;
  std::vector<RecordedEvent> events;  // in application order, frames non-decreasing
  // Frames that stepped by something other than kFixedStep, with their step (seconds).
  std::vector<std::pair<uint64_t, float>> steps;
  // Frames whose screen size differs from the frame before, with their size.
  std::vector<std::pair<uint64_t, ScreenSize>> sizes;
  static constexpr float kFixedStep = 1.f / 60.f;
  // Bounds of a replay: no recorded frame (and no "frames" value) beyond kMaxFrames, two hours at
  // 60 frames per second; a replay runs at most kTailFrames past the last recorded line (the
  // coins fly in, the title comes back), whatever the header claims.
  static constexpr uint64_t kMaxFrames = 60ull * 60 * 60 * 2;
  static constexpr uint64_t kTailFrames = 60 * 60;
  static constexpr uint64_t kDefaultTailFrames = 600;  // without a "frames" value
  // The largest recording file read: two hours of drags take about 15 MB.
  static constexpr size_t kMaxFileBytes = 64u << 20;

  // The frame of the last event, step or size line (0 when there is none).
  uint64_t lastRecordedFrame() const;
  // How many frames a replay runs: the "frames" value, bounded to the last recorded frame plus
  // kTailFrames (`bounded` tells when it was), or the last frame plus kDefaultTailFrames without
  // one. nullopt with `error` when the value is not a whole number or is beyond kMaxFrames.
  std::optional<uint64_t> replayFrames(std::string& error, bool* bounded = nullptr) const;

  std::string serialise() const;
  // Parses the text form; nullopt with `error` ("line N: ...") when it is malformed.
  static std::optional<Recording> parse(const std::string& text, std::string& error);
};

// One event line without the frame ("down 270 480", "key Space up").
std::string describeEvent(const InputEvent& e);

// Collects every event the input applies, with its frame. Attach once; detach before the input
// goes away. The recording can be written at any time (partial runs keep what they have).
class InputRecorder {
 public:
  explicit InputRecorder(uint64_t seed) { recording_.seed = seed; }
  void attach(Input& input);
  void detach(Input& input);
  void setValue(const std::string& key, const std::string& value) {
    recording_.values[key] = value;
  }
  // The screen size the scene is built at (the header's "size"); later sizes are noted by frame.
  void setStartSize(ScreenSize size) {
    size_ = size;
    setValue("size", screenSizeText(size));
  }
  // Notes the screen size `frame` runs at (kept only when it changed).
  void noteSize(uint64_t frame, ScreenSize size) {
    if (size == size_) return;
    size_ = size;
    recording_.sizes.emplace_back(frame, size);
  }
  // Notes the step of `frame` (kept only when it is not the fixed step).
  void noteStep(uint64_t frame, float dt) {
    if (dt != Recording::kFixedStep) recording_.steps.emplace_back(frame, dt);
  }
  const Recording& recording() const { return recording_; }
  // Writes the recording to `path` (temporary file + rename); false with `error` on failure.
  bool save(const std::string& path, std::string& error) const;

 private:
  Recording recording_;
  ScreenSize size_;
};

// Feeds a recording back: call feedFrame(input, nextFrame) right before the world steps into
// frame `nextFrame` (World::frame() + 1); it queues exactly the events recorded for that frame.
class InputReplayer {
 public:
  explicit InputReplayer(Recording recording) : recording_(std::move(recording)) {}
  // Reads and parses a recording file (at most Recording::kMaxFileBytes); nullopt with `error`
  // naming the file on failure.
  static std::optional<InputReplayer> load(const std::string& path, std::string& error);

  void feedFrame(Input& input, uint64_t nextFrame);
  // The step to run frame `nextFrame` with: the recorded one, else the fixed 1/60 s.
  float stepFor(uint64_t nextFrame);
  // The screen size frame `nextFrame` runs at when it changes there, else nullopt.
  std::optional<ScreenSize> sizeFor(uint64_t nextFrame);
  // True once every recorded event has been fed.
  bool finished() const { return next_ >= recording_.events.size(); }
  // The frame of the last recorded event (0 when there is none).
  uint64_t lastFrame() const {
    return recording_.events.empty() ? 0 : recording_.events.back().frame;
  }
  const Recording& recording() const { return recording_; }

 private:
  Recording recording_;
  size_t next_ = 0;
  size_t nextStep_ = 0;
  size_t nextSize_ = 0;
};

}  // namespace eng
