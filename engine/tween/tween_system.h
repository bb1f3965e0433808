// The per-world tween service: owns every tween record of its world and steps them in the frame's
// tween phase with game time. Records live in fixed-size chunks (stable addresses) and are reused,
// so stepping never allocates; the list of running tweens keeps creation order.
// Game code makes tweens through the eng::tween functions (tween.h), not through this class.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace eng {

class TweenSystem : public Service {
 public:
  explicit TweenSystem(World& world);
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  void onPhase(Phase phase, float dt) override;

  // Tweens waiting for their delay or playing.
  size_t activeCount() const { return live_; }
  // Makes room for n tweens at once (records and the running list), so that later creations up
  // to that number do not allocate records.
  void reserve(size_t n);
  World& world() const { return world_; }

  // The system a handle refers to, when it still exists (used by TweenHandle).
  static TweenSystem* fromSerial(uint32_t serial);

  // ---- used by the eng::tween functions and TweenHandle ---------------------------------------
  enum class Kind : uint8_t {
    Position,
    LocalPosition,
    LocalX,
    LocalY,
    Rotation,
    LocalRotation,
    LocalScale,
    FloatPtr,
    FloatFn,
    Alpha,
    ColorPtr,
    LocalPath
  };
  struct Record;
  // A new record of this kind for the owner (not yet running); see tween.cpp.
  Record& make(Kind kind, const Object& owner, TweenHandle& handle);
  Record* lookup(const TweenHandle& h) const;
  // Stops the tween of a handle without completing it; false when it was not active.
  bool kill(const TweenHandle& h);
  int killAll(const ObjectId& owner);

  struct Record {
    uint32_t generation = 1;
    enum class State : uint8_t { Free, Waiting, Playing } state = State::Free;
    Kind kind = Kind::Position;
    Ease ease = kDefaultEase;
    LoopKind loopKind = LoopKind::Restart;
    int legs = 1;  // legs in all; -1 endless
    int legsDone = 0;
    ObjectId owner{};
    float* floatTarget = nullptr;
    Color* colorTarget = nullptr;
    Vec4 from{0.f}, to{0.f};  // vectors, floats (x) and colours (rgba)
    Quat qFrom{1.f, 0.f, 0.f, 0.f}, qTo{1.f, 0.f, 0.f, 0.f};
    float duration = 0.f;
    float delay = 0.f;
    float elapsed = 0.f;             // within the current leg, or of the delay while waiting
    std::vector<Vec3> pathPoints;    // the control points after the start point
    std::vector<Vec3> pathSamples;   // sampled curve, start point first
    std::vector<float> pathLengths;  // cumulative length at each sample
    int pathResolution = 10;
    std::function<float()> getter;
    std::function<void(float)> setter;
    std::function<void()> onPlay;
    std::function<void()> onComplete;
  };

 private:
  static constexpr uint32_t kChunk = 1024;
  Record& at(uint32_t index) const { return chunks_[index / kChunk][index % kChunk]; }
  uint32_t allocate();
  void release(uint32_t index);
  // One step of the record at `index`; false when it is over (finished or its owner gone).
  bool advance(uint32_t index, float dt);
  bool start(uint32_t index);  // reads start values, runs on-play; false when the owner is gone
  void apply(Record& r, Object* target, float eased);
  void buildPath(Record& r, const Vec3& startPoint);

  World& world_;
  uint32_t serial_;
  std::vector<std::unique_ptr<Record[]>> chunks_;
  uint32_t capacity_ = 0;
  std::vector<uint32_t> free_;
  struct Entry {
    uint32_t index, generation;
  };
  std::vector<Entry> running_;  // creation order
  std::vector<uint32_t> releasedInPhase_;
  size_t live_ = 0;
  bool inPhase_ = false;
};

}  // namespace eng
