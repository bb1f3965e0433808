// Animator controllers: the shared, immutable definition of an animation state machine (its
// parameters, states with their clips, a default state and the transitions), held by
// std::shared_ptr and used by any number of Animator components, each with its own state.
//
// Transition rules (evaluated once per animation step, at most one transition per step):
// - transitions from any state are tried first, then those of the current state, each list in
//   the order they were added; the first whose conditions all hold is taken;
// - a condition is a bool parameter equal to a value, or a trigger that is set;
// - a transition with an exit time also needs the state's normalised time (elapsed / clip length,
//   counting loops) to have reached it, e.g. 1 = at the end of a non-looping attack clip;
// - a transition without conditions needs an exit time (otherwise it is never taken);
// - taking a transition consumes (resets) the triggers among its conditions; a trigger that
//   causes no transition stays set until one consumes it or resetTrigger clears it;
// - a transition from any state does not re-enter the current state unless allowSelf is set.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace eng {

struct AnimParameter {
  enum class Kind : unsigned char { Bool, Trigger };
  std::string name;
  Kind kind = Kind::Bool;
  bool defaultValue = false;
};

struct AnimCondition {
  int parameter = -1;  // index into the controller's parameters
  bool value = true;   // bools: the value wanted; triggers: always true
};

struct AnimTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;  // state index, or kAnyState
  int to = 0;
  std::vector<AnimCondition> conditions;
  float exitTime = -1.f;  // normalised; below 0 = none
  float blend = 0.f;      // seconds of cross-fade from the old pose
  bool allowSelf = false;
};

struct AnimStateDef {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // may be empty (the pose is left alone)
  float speed = 1.f;
};

class AnimatorController {
 public:
  const std::string& name() const { return name_; }
  const std::vector<AnimParameter>& parameters() const { return parameters_; }
  const std::vector<AnimStateDef>& states() const { return states_; }
  const std::vector<AnimTransition>& transitions() const { return transitions_; }
  int defaultState() const { return defaultState_; }
  // Index of a parameter or state by name, -1 if none.
  int parameterIndex(std::string_view name) const;
  int stateIndex(std::string_view name) const;

  // Every (path, property) animated by any clip: an Animator binds these to its parts.
  struct Channel {
    std::string path;
    AnimProperty property;
  };
  const std::vector<Channel>& channels() const { return channels_; }
  // For state s and track t of its clip, the channel index.
  int channelOf(int state, int track) const { return trackChannels_[state][track]; }

  // From JSON text (format in docs/tweens-and-animation.md). On a fault returns null and sets
  // `error` to "<source>: <json path>: <what is wrong>".
  static std::shared_ptr<const AnimatorController> fromJson(std::string_view text,
                                                            std::string_view source,
                                                            std::string* error);
  // From a content file (through eng::resources::readText); a fault is logged as an error line
  // naming the file and the failing path, and gives null.
  static std::shared_ptr<const AnimatorController> load(const std::string& path);

 private:
  friend class ControllerBuilder;
  void finish();

  std::string name_;
  std::vector<AnimParameter> parameters_;
  std::vector<AnimStateDef> states_;
  std::vector<AnimTransition> transitions_;
  int defaultState_ = 0;
  std::vector<Channel> channels_;
  std::vector<std::vector<int>> trackChannels_;
};

// Authoring in code:
//   auto ctl = ControllerBuilder("runner")
//       .boolean("walk").trigger("attack")
//       .state("idle", idleClip).state("walk", walkClip).state("attack", attackClip)
//       .transition("idle", "walk").whenBool("walk", true)
//       .transition("walk", "idle").whenBool("walk", false)
//       .transition("any", "attack").whenTrigger("attack")
//       .transition("attack", "idle").exitTime(1.f)
//       .build();
// The first state added is the default unless defaultState names another. Unknown names in a
// transition throw std::invalid_argument from build() (an authoring fault, found at start-up).
class ControllerBuilder {
 public:
  explicit ControllerBuilder(std::string name);

  ControllerBuilder& boolean(std::string name, bool defaultValue = false);
  ControllerBuilder& trigger(std::string name);
  ControllerBuilder& state(std::string name, std::shared_ptr<const AnimationClip> clip,
                           float speed = 1.f);
  ControllerBuilder& defaultState(std::string name);
  // Starts a transition ("any" as `from` for any state); the calls below refine the latest one.
  ControllerBuilder& transition(std::string from, std::string to);
  ControllerBuilder& whenBool(std::string parameter, bool value);
  ControllerBuilder& whenTrigger(std::string parameter);
  ControllerBuilder& exitTime(float normalised);
  ControllerBuilder& blend(float seconds);
  ControllerBuilder& allowSelf(bool allow = true);

  std::shared_ptr<const AnimatorController> build();

 private:
  struct PendingCondition {
    std::string parameter;
    bool value;
    bool trigger;
  };
  struct PendingTransition {
    std::string from, to;
    std::vector<PendingCondition> conditions;
    float exitTime = -1.f;
    float blend = 0.f;
    bool allowSelf = false;
  };
  PendingTransition& last();

  std::shared_ptr<AnimatorController> ctl_;
  std::string default_;
  std::vector<PendingTransition> pending_;
};

}  // namespace eng
