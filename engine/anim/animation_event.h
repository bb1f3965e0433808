// Animation events: a clip raises them at set times; the animator calls them, by function name,
// on every receiver on the animated object (the animator's own object). Game behaviours that take
// events derive AnimationEventReceiver besides Behaviour and answer the names they know.
#pragma once

#include <string>
#include <string_view>

namespace eng {

// The one argument an event carries: none, an int, a float or a text.
struct AnimationEventArg {
  enum class Type : unsigned char { None, Int, Float, String };
  Type type = Type::None;
  int intValue = 0;
  float floatValue = 0.f;
  std::string stringValue;

  static AnimationEventArg none() { return {}; }
  static AnimationEventArg ofInt(int v) { return {Type::Int, v, static_cast<float>(v), {}}; }
  static AnimationEventArg ofFloat(float v) { return {Type::Float, static_cast<int>(v), v, {}}; }
  static AnimationEventArg ofString(std::string v) { return {Type::String, 0, 0.f, std::move(v)}; }

  // The argument as each kind: ints and floats convert into each other; others give 0 or "".
  int asInt() const { return intValue; }
  float asFloat() const { return floatValue; }
  const std::string& asString() const { return stringValue; }
};

class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  // Runs the operation named `function` with `arg` and returns true, or returns false when this
  // receiver has no operation of that name. Called during the frame's animation phase.
  virtual bool onAnimationEvent(std::string_view function, const AnimationEventArg& arg) = 0;
};

}  // namespace eng
