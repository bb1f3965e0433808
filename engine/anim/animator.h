// Animator: plays an AnimatorController on its object. Parameters are per instance; the
// controller (graph and clips) is shared. Stepped in the frame's animation phase with game time,
// only while its object is active in the scene: it takes at most one transition, advances the
// current state's clip, writes the pose to the parts (local position / rotation / scale of the
// objects named by the clips' paths) and then raises the clip events it passed, in time order.
//
// - Parts animated by some clip of the controller but not by the current one return to the pose
//   they had when the animator first stepped (their rest pose); parts no clip names are never
//   touched. A missing part is reported once by path, as a warning, and skipped.
// - Each time the animator starts stepping after its object was inactive (and on its first
//   step) it starts over in the default state; its parameters keep their values.
// - Events call onAnimationEvent on every AnimationEventReceiver component of the animator's own
//   object, in component order. An event that no receiver handles logs one warning per function
//   name and animator. Events fire for the current state only.
// - A transition with a blend cross-fades from the pose last written to the new state's pose.
// - A parameter name the controller lacks gives one warning line per name and animator (reads
//   give false); so does using an animator that has no controller.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/behaviour.h"
#include "engine/core/world.h"

namespace eng {

class Animator : public Behaviour {
 public:
  ENG_COMPONENT(Animator)
  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller);
  // A copy shares the controller and copies the parameter values; it binds its own parts.
  Animator(const Animator& other);
  Animator& operator=(const Animator&) = delete;
  ~Animator() override;

  void setController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

  // ---- parameters ----------------------------------------------------------------------------
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  // Sets a trigger; it stays set until a transition consumes it.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool hasParameter(std::string_view name) const;

  // ---- state ---------------------------------------------------------------------------------
  // Name of the current state ("" without a controller).
  const std::string& currentState() const;
  bool isInState(std::string_view name) const { return currentState() == name; }
  // Seconds in the current state, and that divided by its clip length (counting loops).
  float stateTime() const { return stateTime_; }
  float normalizedTime() const;
  // Jumps to a state now (no blend); an unknown name warns once and changes nothing.
  void play(std::string_view stateName);
  // Playback rate multiplier for this animator (1 = normal).
  float speed = 1.f;

  // One animation step of dt seconds (what the animation phase does each frame).
  void step(float dt);

  void onWake() override;
  void onDestroy() override;

 private:
  struct Binding {
    ObjectId target{};
    AnimProperty property = AnimProperty::LocalPosition;
    Vec4 rest{0.f};
    bool found = false;
  };
  int param(std::string_view name) const;  // index or -1 (with the one-time warning)
  void warnOnce(std::string_view key, const std::string& line) const;
  void bind();
  void enter(int state, float blend);
  void evaluateTransitions();
  void samplePose(int state, float time, std::vector<Vec4>& pose) const;
  void writePose();
  void fireEvents(float from, float to);
  float clipTime(int state, float t) const;
  void dispatch(const AnimEvent& e, const AnimationClip& clip);
  friend class AnimatorSystem;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<unsigned char> values_;  // one per parameter
  int state_ = 0;
  float stateTime_ = 0.f;
  bool blending_ = false;     // cross-fading from blendPose_
  bool poseWritten_ = false;  // pose_ holds the pose last written to the parts
  float blendTime_ = 0.f, blendElapsed_ = 0.f;
  bool running_ = false;     // stepped last frame (false after an inactive frame)
  bool fresh_ = true;        // the state was just entered: events at time 0 are still due
  float eventCursor_ = 0.f;  // events up to this state time have fired
  uint32_t entries_ = 0;     // counts state entries (an event may switch the state)
  bool bound_ = false;
  bool registered_ = false;
  std::vector<Binding> bindings_;
  std::vector<Vec4> pose_, blendPose_;
  mutable std::vector<std::string> warned_;
};

// The per-world service that steps every awake Animator in phase Animation.
class AnimatorSystem : public Service {
 public:
  explicit AnimatorSystem(World& world);
  void onPhase(Phase phase, float dt) override;
  void add(Animator* a);
  void remove(Animator* a);
  size_t count() const { return animators_.size(); }

 private:
  World& world_;
  std::vector<Animator*> animators_;
  bool stepping_ = false;
  bool dirty_ = false;
};

}  // namespace eng
