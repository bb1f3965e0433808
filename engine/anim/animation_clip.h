// Animation clips: data that animates the local transforms of parts of a model over time, and
// events at set times. A track addresses a part by its name path below the animator's object
// ("" is the animator's object itself, "Body/ArmL" a descendant). Keys are sorted by time; a
// rotation is stored as a quaternion and blended the short way (keep neighbouring keys less than
// 180 degrees apart). Clips are immutable once built and shared by std::shared_ptr.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/core/math.h"

namespace eng {

enum class AnimProperty : unsigned char { LocalPosition, LocalRotation, LocalScale };
// Between two keys: straight, eased in and out (smooth step), or holding the earlier key.
enum class AnimInterp : unsigned char { Linear, Smooth, Step };

struct AnimKey {
  float time = 0.f;  // seconds from the clip's start
  Vec4 value{0.f};   // position / scale in xyz; rotation as a quaternion (x, y, z, w)
};

struct AnimTrack {
  std::string path;
  AnimProperty property = AnimProperty::LocalPosition;
  AnimInterp interp = AnimInterp::Linear;
  std::vector<AnimKey> keys;
  // The value at time t (clamped to the first and last keys); rotations as quaternions.
  Vec4 evaluate(float t) const;
};

struct AnimEvent {
  float time = 0.f;  // seconds from the clip's start, 0..length
  std::string function;
  AnimationEventArg arg;
};

struct AnimationClip {
  std::string name;
  float length = 1.f;  // seconds; at least a key's time
  bool loop = false;
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;  // sorted by time
};

// Authoring in code:
//   auto walk = ClipBuilder("walk", 1.f).loop()
//       .rotation("LegL", {{0.f, {30, 0, 0}}, {0.5f, {-30, 0, 0}}, {1.f, {30, 0, 0}}})
//       .event(0.5f, "Step", AnimationEventArg::ofInt(1)).build();
// Rotations are written as Euler angles in degrees (z, x, y like the transform).
class ClipBuilder {
 public:
  using Keys = std::initializer_list<std::pair<float, Vec3>>;
  ClipBuilder(std::string name, float lengthSeconds);

  ClipBuilder& loop(bool looping = true);
  ClipBuilder& position(std::string path, Keys keys, AnimInterp interp = AnimInterp::Linear);
  ClipBuilder& rotation(std::string path, Keys eulerDegrees,
                        AnimInterp interp = AnimInterp::Linear);
  ClipBuilder& rotationQuat(std::string path, std::initializer_list<std::pair<float, Quat>> keys,
                            AnimInterp interp = AnimInterp::Linear);
  ClipBuilder& scale(std::string path, Keys keys, AnimInterp interp = AnimInterp::Linear);
  ClipBuilder& event(float time, std::string function, AnimationEventArg arg = {});
  // Sorts keys and events; the length grows to the last key or event if they lie beyond it.
  std::shared_ptr<const AnimationClip> build();

  // Adds a prepared track (the JSON loader's way in).
  ClipBuilder& track(AnimTrack track);

 private:
  AnimationClip clip_;
};

}  // namespace eng
