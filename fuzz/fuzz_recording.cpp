// An input recording read from any text: a fault names its line, never a crash; an accepted one
// has a bounded replay length, writes back to a text that reads back the same, and feeds its
// events frame by frame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/input/input.h"
#include "engine/input/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto rec = eng::Recording::parse(std::string(reinterpret_cast<const char*>(data), size), error);
  if (!rec) {
    if (error.rfind("line ", 0) != 0) __builtin_trap();
    return 0;
  }
  if (auto frames = rec->replayFrames(error);
      frames && *frames > rec->lastRecordedFrame() + eng::Recording::kTailFrames)
    __builtin_trap();

  auto again = eng::Recording::parse(rec->serialise(), error);
  if (!again || again->seed != rec->seed || again->events.size() != rec->events.size() ||
      again->steps.size() != rec->steps.size() || again->sizes != rec->sizes ||
      again->values != rec->values)
    __builtin_trap();

  eng::InputReplayer replay(std::move(*rec));
  eng::Input input;
  const uint64_t last = replay.lastFrame();
  // Only the first frames: a long recording is bounded, not replayed whole here.
  for (uint64_t f = 0; f <= last && f < 2000; ++f) {
    replay.feedFrame(input, f);
    (void)replay.stepFor(f);
    (void)replay.sizeFor(f);
    input.beginFrame(f);
  }
  return 0;
}
