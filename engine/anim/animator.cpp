/*
 * Runs a controller's state machine on an object and writes the resulting pose to its parts.
 * AnimatorSystem steps its animators in the Animation phase; a step binds parts if needed, takes
 * at most one transition, advances the time, writes the pose and fires the events passed over.
 * Setting a parameter only stores a value, which the next step reads. Poses hold one value per
 * controller channel, the same layout for every state, which is what lets any two states be
 * blended. Events run game code that may switch the state or the controller, so they come last.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

namespace {
// currentState() returns a reference, so the empty name needs an object that outlives the call.
const std::string kNoState;
// Frame times summed in floats drift by a few millionths: an exit time or an event due within
// this slack counts as reached in this step rather than one frame late.
constexpr float kTimeSlack = 1e-4f;
Quat toQuat(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }
}  // namespace

// ---- construction ------------------------------------------------------------------------------

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
  setController(std::move(controller));
}

// Takes over the settings and parameter values but no running state. The bindings name the
// original's parts and the registration belongs to the original, so a copy registers when it wakes
// and binds to its own parts.
Animator::Animator(const Animator& other)
    : Behaviour(other),
      speed(other.speed),
      controller_(other.controller_),
      values_(other.values_) {}

Animator::~Animator() {
  // onDestroy() normally has removed the animator already. This covers one that goes without it,
  // and leaves the system alone while the world is being torn down.
  if (registered_ && owner() && !owner()->world().tearingDown())
    if (auto* sys = owner()->world().findService<AnimatorSystem>()) sys->remove(this);
}

// Starts over completely: parameters return to their defaults, in the controller's order, since
// values_ is indexed by parameter number. Parts are looked up again in the next step because the
// channels may differ.
void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  values_.clear();
  if (controller_)
    for (const AnimParameter& p : controller_->parameters()) values_.push_back(p.defaultValue);
  bound_ = false;
  running_ = false;
  blending_ = false;
  poseWritten_ = false;
  state_ = controller_ ? controller_->defaultState() : 0;
  stateTime_ = 0.f;
}

void Animator::onWake() {
  // A second entry in the system's list would step this animator twice a frame.
  if (registered_) return;
  object().world().service<AnimatorSystem>().add(this);
  registered_ = true;
}

void Animator::onDestroy() {
  if (!registered_) return;
  if (auto* sys = object().world().findService<AnimatorSystem>()) sys->remove(this);
  registered_ = false;
}

// ---- parameters --------------------------------------------------------------------------------

void Animator::warnOnce(std::string_view key, const std::string& line) const {
  // One list serves every kind of warning. Missing parts and events use the prefixes "part:" and
  // "event:", so they do not silence a parameter of the same name.
  for (const std::string& w : warned_)
    if (w == key) return;
  warned_.emplace_back(key);
  log::warning(LogCategory::Engine, line);
}

int Animator::param(std::string_view name) const {
  const int i = controller_ ? controller_->parameterIndex(name) : -1;
  if (i >= 0) return i;
  // Only the fault path builds texts: parameters are set every frame by some behaviours.
  const std::string who = owner() ? object().path() : std::string("(detached)");
  if (!controller_)
    warnOnce(name, "Animator on '" + who + "' has no controller; parameter '" + std::string(name) +
                       "' ignored");
  else
    warnOnce(name, "Animator on '" + who + "' (controller '" + controller_->name() +
                       "') has no parameter '" + std::string(name) + "'");
  return -1;
}

void Animator::setBool(std::string_view name, bool value) {
  const int i = param(name);
  // Triggers share this storage with bools, so a trigger stays set until a transition uses it or
  // resetTrigger() clears it.
  if (i >= 0) values_[static_cast<size_t>(i)] = value;
}

bool Animator::getBool(std::string_view name) const {
  const int i = param(name);
  return i >= 0 && values_[static_cast<size_t>(i)] != 0;
}

void Animator::setTrigger(std::string_view name) { setBool(name, true); }
void Animator::resetTrigger(std::string_view name) { setBool(name, false); }

// The silent way to ask: unlike getBool(), it logs nothing when the name is unknown.
bool Animator::hasParameter(std::string_view name) const {
  return controller_ && controller_->parameterIndex(name) >= 0;
}

// ---- state -------------------------------------------------------------------------------------

const std::string& Animator::currentState() const {
  if (!controller_) return kNoState;
  return controller_->states()[static_cast<size_t>(state_)].name;
}

float Animator::normalizedTime() const {
  if (!controller_) return 0.f;
  const AnimationClip* clip = controller_->states()[static_cast<size_t>(state_)].clip.get();
  // A state with no clip, or one of zero length, counts as finished, so exit times up to 1 let it
  // go at once.
  if (!clip || clip->length <= 0.f) return 1.f;
  // Not wrapped for looping clips: 5 seconds into a 2 second loop gives 2.5, so an exit time above
  // 1 waits for that many rounds.
  return stateTime_ / clip->length;
}

void Animator::play(std::string_view stateName) {
  if (!controller_) {
    warnOnce(stateName, "Animator on '" + (owner() ? object().path() : std::string("?")) +
                            "' has no controller; state '" + std::string(stateName) + "' ignored");
    return;
  }
  const int s = controller_->stateIndex(stateName);
  if (s < 0) {
    warnOnce(stateName, "Animator on '" + (owner() ? object().path() : std::string("?")) +
                            "' (controller '" + controller_->name() + "') has no state '" +
                            std::string(stateName) + "'");
    return;
  }
  // Marks the animator as running before entering, or the next step would replace this state with
  // the default one. The switch is a hard cut and also restarts a state that is already playing.
  running_ = true;
  enter(s, 0.f);
}

void Animator::enter(int state, float blend) {
  // Cross-fades start from the pose last written (also when a fade is cut short by another
  // transition), so the parts never jump.
  if (blend > 0.f && running_ && poseWritten_) {
    // pose_ already includes any fade in progress, because writePose() blends in place.
    blendPose_ = pose_;
    blending_ = true;
    blendTime_ = blend;
    blendElapsed_ = 0.f;
  } else {
    blending_ = false;
  }
  state_ = state;
  stateTime_ = 0.f;
  // Makes the next step count events at time 0 as due.
  fresh_ = true;
  // Counts entries rather than comparing states, so fireEvents() also notices when an event
  // re-enters the same state.
  ++entries_;
}

void Animator::evaluateTransitions() {
  const auto& params = controller_->parameters();
  const auto& list = controller_->transitions();
  // The first pass looks at transitions from any state and the second at those from the current
  // one, so the former win whatever their place in the list. Within a pass, list order decides.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimTransition& t : list) {
      const bool any = t.from == AnimTransition::kAnyState;
      if (pass == 0 ? !any : t.from != state_) continue;
      // Without this, a bool that stays true would restart its target state in every step.
      if (any && t.to == state_ && !t.allowSelf) continue;
      // A negative exit time means none is set; with no condition either, nothing could ever hold
      // the transition back.
      if (t.conditions.empty() && t.exitTime < 0.f) continue;
      if (t.exitTime >= 0.f && normalizedTime() < t.exitTime - kTimeSlack) continue;
      bool ok = true;
      for (const AnimCondition& c : t.conditions) {
        // A trigger only has to be set, and the condition's own value is ignored for it; a bool
        // has to equal that value.
        const bool v = values_[static_cast<size_t>(c.parameter)] != 0;
        if (params[static_cast<size_t>(c.parameter)].kind == AnimParameter::Kind::Trigger
                ? !v
                : v != c.value) {
          ok = false;
          break;
        }
      }
      if (!ok) continue;
      // Reached only when every condition holds, so a transition that fails leaves its triggers
      // set for a later step.
      for (const AnimCondition& c : t.conditions)
        if (params[static_cast<size_t>(c.parameter)].kind == AnimParameter::Kind::Trigger)
          values_[static_cast<size_t>(c.parameter)] = 0;  // consumed by the transition it caused
      enter(t.to, t.blend);
      return;
    }
  }
}

// ---- pose --------------------------------------------------------------------------------------

void Animator::bind() {
  bound_ = true;
  // The pose buffers are zeroed below, so no fade may start from them until a real pose has been
  // written.
  poseWritten_ = false;
  const auto& channels = controller_->channels();
  bindings_.assign(channels.size(), Binding{});
  pose_.assign(channels.size(), Vec4(0.f));
  blendPose_.assign(channels.size(), Vec4(0.f));
  for (size_t i = 0; i < channels.size(); ++i) {
    const auto& ch = channels[i];
    Object* part = ch.path.empty() ? &object() : object().find(ch.path);
    Binding& b = bindings_[i];
    b.property = ch.property;
    // A missing part costs only its own channel: the slot stays, marked not found, so channel
    // numbers still match.
    if (!part) {
      warnOnce("part:" + ch.path, "Animator on '" + object().path() + "' (controller '" +
                                      controller_->name() + "'): no part '" + ch.path +
                                      "' to animate");
      continue;
    }
    b.found = true;
    // An id is kept instead of a pointer, so a part destroyed later simply fails to resolve when
    // the pose is written.
    b.target = part->id();
    switch (ch.property) {
      case AnimProperty::LocalPosition:
        // The rest value is whatever the part has at binding time, that is, in the first step
        // after the controller was set. Channels that a clip does not animate fall back to it.
        b.rest = Vec4(part->localPosition(), 0.f);
        break;
      case AnimProperty::LocalScale:
        b.rest = Vec4(part->localScale(), 0.f);
        break;
      case AnimProperty::LocalRotation: {
        const Quat q = part->localRotation();
        b.rest = Vec4(q.x, q.y, q.z, q.w);
        break;
      }
    }
  }
}

float Animator::clipTime(int state, float t) const {
  const AnimationClip* clip = controller_->states()[static_cast<size_t>(state)].clip.get();
  if (!clip || clip->length <= 0.f) return 0.f;
  // At exactly the clip's length this gives 0, the start of the next round.
  if (clip->loop) return std::fmod(t, clip->length);
  return std::min(t, clip->length);
}

void Animator::samplePose(int state, float time, std::vector<Vec4>& pose) const {
  // Starting from rest brings a part back when the previous state moved it and this one does not.
  for (size_t i = 0; i < bindings_.size(); ++i) pose[i] = bindings_[i].rest;
  const AnimationClip* clip = controller_->states()[static_cast<size_t>(state)].clip.get();
  if (!clip) return;
  const float t = clipTime(state, time);
  for (size_t k = 0; k < clip->tracks.size(); ++k)
    pose[static_cast<size_t>(controller_->channelOf(state, static_cast<int>(k)))] =
        clip->tracks[k].evaluate(t);
}

void Animator::writePose() {
  samplePose(state_, stateTime_, pose_);
  if (blending_) {
    // blendTime_ is above zero here, since enter() starts a fade only for a positive blend. A 0.2
    // second fade that is 0.05 seconds old weighs the new state at 0.25.
    const float w = std::clamp(blendElapsed_ / blendTime_, 0.f, 1.f);
    for (size_t i = 0; i < pose_.size(); ++i) {
      if (bindings_[i].property == AnimProperty::LocalRotation) {
        Quat a = toQuat(blendPose_[i]), b = toQuat(pose_[i]);
        if (glm::dot(a, b) < 0.f) b = -b;
        const Quat q = glm::normalize(eng::slerp(a, b, w));
        pose_[i] = Vec4(q.x, q.y, q.z, q.w);
      } else {
        pose_[i] = blendPose_[i] + (pose_[i] - blendPose_[i]) * w;
      }
    }
  }
  World& world = object().world();
  for (size_t i = 0; i < bindings_.size(); ++i) {
    const Binding& b = bindings_[i];
    if (!b.found) continue;
    Object* part = world.resolve(b.target);
    if (!part) continue;
    switch (b.property) {
      case AnimProperty::LocalPosition:
        part->setLocalPosition(Vec3(pose_[i]));
        break;
      case AnimProperty::LocalScale:
        part->setLocalScale(Vec3(pose_[i]));
        break;
      case AnimProperty::LocalRotation:
        part->setLocalRotation(toQuat(pose_[i]));
        break;
    }
  }
}

// ---- events ------------------------------------------------------------------------------------

void Animator::dispatch(const AnimEvent& e, const AnimationClip& clip) {
  bool handled = false;
  Object& o = object();
  World& world = o.world();
  // Index loop: a receiver may add components.
  for (size_t i = 0; i < o.components().size(); ++i) {
    auto* r = dynamic_cast<AnimationEventReceiver*>(o.components()[i].get());
    if (!r) continue;
    bool ok = true;  // a receiver that throws had the operation; the error is logged
    world.guarded(o.components()[i]->typeName(),
                  [&] { ok = r->onAnimationEvent(e.function, e.arg); });
    // Every receiver gets the event, even after another has handled it; the flag only decides
    // whether to warn.
    handled = handled || ok;
  }
  if (!handled)
    warnOnce("event:" + e.function, "Animator on '" + o.path() + "': no receiver handles event '" +
                                        e.function + "' of clip '" + clip.name + "'");
}

void Animator::fireEvents(float from, float to) {
  // Keep the clip alive: an event may replace the controller.
  const std::shared_ptr<const AnimationClip> clip =
      controller_->states()[static_cast<size_t>(state_)].clip;
  if (!clip || clip->events.empty() || !(to > from)) return;
  // Remembered so that each dispatch can be checked: once the state has changed, the remaining
  // events of the old clip are dropped.
  const uint32_t entry = entries_;
  // Open at the start and closed at the end. One step's end is the next one's start, so an event
  // on the boundary fires once.
  auto due = [&](float t) { return t > from && t <= to; };
  if (!clip->loop || clip->length <= 0.f) {
    for (const AnimEvent& e : clip->events) {
      if (!due(e.time)) continue;
      dispatch(e, *clip);
      if (entries_ != entry || !owner()) return;  // an event switched the state
    }
    return;
  }
  const float len = clip->length;
  // The window is in unwrapped time, so each round's events are shifted by whole lengths. With
  // length 1, an event at 0.25 and a window from 0.9 to 1.3, round 0 gives 0.25, not due, and
  // round 1 gives 1.25, due. The clamp turns the -1 of a fresh state into round 0.
  const float first = std::floor(std::max(from, 0.f) / len);
  const float last = std::min(std::floor(to / len), first + 4.f);  // a stall fires a few cycles
  for (float k = first; k <= last; k += 1.f) {
    for (const AnimEvent& e : clip->events) {
      if (!due(k * len + e.time)) continue;
      dispatch(e, *clip);
      if (entries_ != entry || !owner()) return;
    }
  }
}

// ---- step --------------------------------------------------------------------------------------

void Animator::step(float dt) {
  if (!controller_ || !owner()) return;
  if (!bound_) bind();
  if (!running_) {
    running_ = true;
    enter(controller_->defaultState(), 0.f);
  }
  // Comes before the time advances, so a trigger set earlier in the frame already shows in this
  // frame's pose.
  evaluateTransitions();
  const AnimStateDef& st = controller_->states()[static_cast<size_t>(state_)];
  // Time never runs backwards: a negative speed holds the state still.
  const float advance = std::max(0.f, dt * speed * st.speed);
  const float before = fresh_ ? -1.f : eventCursor_;
  fresh_ = false;
  stateTime_ += advance;
  // The cursor includes the slack, so an event fired slightly early is not fired again. At 0.49995
  // the cursor is 0.50005: an event at 0.5 fires now and lies before the next window.
  eventCursor_ = std::max(before, stateTime_ + kTimeSlack);
  // Fades run on frame time and ignore the speed factors, so a paused state still fades in.
  if (blending_) blendElapsed_ += dt;
  writePose();
  poseWritten_ = true;
  // Ends the fade only after the pose has been written at full weight.
  if (blending_ && blendElapsed_ >= blendTime_) blending_ = false;
  // Comes after the pose, so receivers see the parts where this frame puts them, and after all
  // other work, as the controller may be gone afterwards.
  fireEvents(before, eventCursor_);
}

// ---- system ------------------------------------------------------------------------------------

AnimatorSystem::AnimatorSystem(World& world) : world_(world) {
  animators_.reserve(64);
  world_.addPhaseHook(Phase::Animation, this);
}

void AnimatorSystem::add(Animator* a) { animators_.push_back(a); }

void AnimatorSystem::remove(Animator* a) {
  for (Animator*& x : animators_) {
    if (x == a) {
      // Emptied instead of erased, because a step in progress walks the list by index and would
      // skip a neighbour. onPhase() closes the gaps when it is done.
      x = nullptr;
      dirty_ = true;
    }
  }
  if (!stepping_ && dirty_) {
    animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
    dirty_ = false;
  }
}

void AnimatorSystem::onPhase(Phase phase, float dt) {
  if (phase != Phase::Animation) return;
  stepping_ = true;
  // The size is read anew each time and no iterator is held, so an animator added during the loop
  // is safe to append and gets its step in the same frame.
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i];
    if (!a) continue;
    if (!a->isActive() || a->object().pendingDestroy()) {
      a->running_ = false;  // restarts in its default state when it becomes active again
      continue;
    }
    world_.guarded(a->typeName(), [&] { a->step(dt); });
  }
  stepping_ = false;
  // Clears out the entries that were removed while the loop was running.
  if (dirty_) {
    animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
    dirty_ = false;
  }
}

}  // namespace eng
