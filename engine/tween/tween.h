// Tweens: animate one value of a scene object (or a value owned by one) to an end value over a
// duration in seconds of game time (scaled by the time scale), stepped in the frame's tween phase.
//
// Guarantees:
// - A tween starts playing at the first tween phase after its creation, once its delay is over:
//   the same frame when it is made before the tween phase (in an update or a routine), the next
//   frame when it is made during it (inside another tween's callback) or later in the frame.
//   Starting means: its start value is read, its on-play callback runs, and then it takes its
//   first step. So a tween made with no delay has run its on-play callback before it first moves
//   anything, and the setters below (called right after creation) are in place by then.
// - Tweens step in the order they were made; two tweens on the same value both run, and the one
//   made later writes last.
// - The last step of a leg sets the end value exactly; on-complete runs after the last leg.
// - Every tween belongs to an owner object (the target itself, or the owner named for a pointer
//   target). Once the owner is destroyed the tween stops silently: nothing is touched, no
//   callback runs. Inactive owners do not pause their tweens.
// - kill() stops a tween where it is, without completing it: its callbacks never run. Killing an
//   empty, finished or already killed handle does nothing.
// - A callback that throws is logged by the frame loop; the tween carries on.
// - No heap allocation per step: records are pooled; callbacks are stored at creation.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tween/ease.h"

namespace eng {

class TweenSystem;

// How a looping tween repeats: each leg from start to end again, or alternately back and forth.
enum class LoopKind : uint8_t { Restart, PingPong };

// The object a tween belongs to: its world steps it, its destruction stops it.
struct TweenOwner {
  TweenOwner(const Object* o) : object(o) {}
  TweenOwner(const Object& o) : object(&o) {}
  TweenOwner(const Component* c) : object(c ? c->owner() : nullptr) {}
  TweenOwner(const Component& c) : object(c.owner()) {}
  const Object* object;
};

// A small copyable reference to a tween. Empty by default; stays safe to use after the tween
// has finished, been killed, or its world is gone (then it is simply inactive).
class TweenHandle {
 public:
  TweenHandle() = default;

  // True once the handle has been given a tween (even if that tween is over since).
  bool valid() const { return system_ != 0; }
  // The tween exists and is waiting for its delay or playing (not finished, not killed).
  bool active() const;
  // The tween has started (its delay is over and its on-play callback has run).
  bool playing() const;
  // Stops the tween without completing it; its callbacks never run. Safe on any handle.
  void kill();

  // Settings, in any order, usually right after creation. ease, loops and the callbacks apply
  // while the tween is active; delay applies only before it starts playing.
  TweenHandle& ease(Ease e);
  // n legs in all (1 = play once, -1 = endless). A ping-pong leg runs to the end value and the
  // next one back to the start value, each taking the tween's duration; ease mirrors in time.
  TweenHandle& loops(int n, LoopKind kind = LoopKind::Restart);
  // Seconds of game time before the tween starts playing.
  TweenHandle& delay(float seconds);
  // Runs once, when the tween starts playing (before its first step).
  TweenHandle& onPlay(std::function<void()> fn);
  // Runs once, after the last leg has set the end value (never for endless loops or kills).
  TweenHandle& onComplete(std::function<void()> fn);

  bool operator==(const TweenHandle&) const = default;

 private:
  friend class TweenSystem;
  uint32_t system_ = 0;  // serial of the TweenSystem; 0 = empty handle
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

namespace tween {

// Each function below makes a tween in the target's (owner's) world, with the default easing,
// playing once, and returns its handle. The target must exist (null throws MissingReference).
// Durations are seconds of game time; a duration of 0 or less completes on the first step.

// World position.
TweenHandle moveTo(Object* target, const Vec3& end, float duration);
// Local position (in the parent's frame), all three axes, or the local x or y alone.
TweenHandle localMoveTo(Object* target, const Vec3& end, float duration);
TweenHandle localMoveXTo(Object* target, float endX, float duration);
TweenHandle localMoveYTo(Object* target, float endY, float duration);
// World rotation, the short way round; local rotation likewise.
TweenHandle rotateTo(Object* target, const Quat& end, float duration);
TweenHandle localRotateTo(Object* target, const Quat& end, float duration);
// Local scale.
TweenHandle scaleTo(Object* target, const Vec3& end, float duration);

// A float owned by `owner` (an image's fill amount, a text's outline width). The pointer must
// stay valid while the owner lives (a field of one of its components).
TweenHandle floatTo(TweenOwner owner, float* value, float end, float duration);
// A float reached through accessors (a material property); get is called once, at the start.
TweenHandle floatTo(TweenOwner owner, std::function<float()> get, std::function<void(float)> set,
                    float end, float duration);
// A float reached through a component's getter and setter, e.g.
//   tween::floatTo(image, &Image::fillAmount, &Image::setFillAmount, 1.f, 0.2f);
// The component is its own owner: the tween stops when its object is destroyed.
template <class C>
TweenHandle floatTo(C* target, float (C::*get)() const, void (C::*set)(float), float end,
                    float duration) {
  return floatTo(TweenOwner(static_cast<const Component*>(target)),
                 std::function<float()>([target, get] { return (target->*get)(); }),
                 std::function<void(float)>([target, set](float v) { (target->*set)(v); }), end,
                 duration);
}
// The alpha of a colour owned by `owner`; the other channels are left alone.
TweenHandle alphaTo(TweenOwner owner, Color* color, float endAlpha, float duration);
// All four channels of a colour owned by `owner`.
TweenHandle colorTo(TweenOwner owner, Color* color, const Color& end, float duration);

// Local position along a Catmull-Rom curve in full 3D that starts at the target's local position
// when the tween starts and passes through `points` (given in the parent's frame), ending exactly
// on the last one. `resolution` is the number of samples per curve segment (at least 1); the
// target moves at constant speed along the sampled curve (eased in time like any tween).
TweenHandle localPathTo(Object* target, const std::vector<Vec3>& points, float duration,
                        int resolution = 10);

// Kills every tween owned by `owner` (no callbacks run); returns how many were killed.
int killAll(TweenOwner owner);

}  // namespace tween
}  // namespace eng
