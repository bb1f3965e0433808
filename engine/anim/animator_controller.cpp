/*
 * Builds an AnimatorController from code or from JSON and turns its names into indices.
 * ControllerBuilder collects parameters, states and transitions by name, and build() checks them,
 * resolves the transitions, calls finish() for the channel tables and hands out a const
 * controller. The JSON half walks the document with small checking readers and feeds the same
 * builder, so both routes pass the same name checks. A reader that meets bad data throws JsonFault
 * with the path of the value; fromJson() turns that into an error text and a null result, and
 * load() logs it. In the builder, conditions, exit time, blend and allowSelf apply to the
 * transition added last, so transition() has to come first.
 */
#include "engine/anim/animator_controller.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/platform/resources.h"

namespace eng {

// ---- definition --------------------------------------------------------------------------------

int AnimatorController::parameterIndex(std::string_view name) const {
  // A linear search that returns the first match; build() refuses duplicate names, so in a built
  // controller the match is unique. The index is the position in declaration order.
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Same contract as parameterIndex(): -1 means unknown. build() relies on that negative value to
// detect bad state names.
int AnimatorController::stateIndex(std::string_view name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Merges the tracks of all states into one list of distinct (path, property) channels and records,
// per state, the channel of each track. If state 0 has tracks Arm position and Leg rotation, and
// state 1 has Leg rotation and Arm scale, there are three channels and trackChannels_ becomes
// {0,1} and {1,2}. It starts from empty tables, so it can run again on a copied controller.
void AnimatorController::finish() {
  channels_.clear();
  trackChannels_.assign(states_.size(), {});
  for (size_t s = 0; s < states_.size(); ++s) {
    const AnimationClip* clip = states_[s].clip.get();
    // A state may have no clip; its channel list then stays empty, but keeps its slot so that
    // trackChannels_ is still indexed by state.
    if (!clip) continue;
    for (const AnimTrack& t : clip->tracks) {
      int found = -1;
      for (size_t c = 0; c < channels_.size(); ++c) {
        if (channels_[c].path == t.path && channels_[c].property == t.property) {
          found = static_cast<int>(c);
          break;
        }
      }
      if (found < 0) {
        channels_.push_back({t.path, t.property});
        found = static_cast<int>(channels_.size()) - 1;
      }
      // Pushed once per track, including tracks that reuse a channel, so entry i belongs to track
      // i of the clip.
      trackChannels_[s].push_back(found);
    }
  }
}

// ---- builder -----------------------------------------------------------------------------------

ControllerBuilder::ControllerBuilder(std::string name)
    : ctl_(std::make_shared<AnimatorController>()) {
  ctl_->name_ = std::move(name);
}

ControllerBuilder& ControllerBuilder::boolean(std::string name, bool defaultValue) {
  ctl_->parameters_.push_back({std::move(name), AnimParameter::Kind::Bool, defaultValue});
  return *this;
}

// A trigger is stored as a parameter with the value false; only its kind sets it apart from a
// bool.
ControllerBuilder& ControllerBuilder::trigger(std::string name) {
  ctl_->parameters_.push_back({std::move(name), AnimParameter::Kind::Trigger, false});
  return *this;
}

ControllerBuilder& ControllerBuilder::state(std::string name,
                                            std::shared_ptr<const AnimationClip> clip,
                                            float speed) {
  ctl_->states_.push_back({std::move(name), std::move(clip), speed});
  return *this;
}

// Only the name is kept, so the state may be declared later; build() looks it up. An empty name
// counts as no choice and leaves the controller's default index as it is.
ControllerBuilder& ControllerBuilder::defaultState(std::string name) {
  default_ = std::move(name);
  return *this;
}

ControllerBuilder& ControllerBuilder::transition(std::string from, std::string to) {
  // The names stay unresolved until build(), so a transition may mention states and parameters
  // that are added later. The exit time of -1 marks "not set", and the blend starts at 0, without
  // a cross-fade.
  pending_.push_back({std::move(from), std::move(to), {}, -1.f, 0.f, false});
  return *this;
}

// The reference points into pending_ and is good only until the next transition(), which may move
// the elements. The setters below use it at once and don't keep it.
ControllerBuilder::PendingTransition& ControllerBuilder::last() {
  if (pending_.empty()) throw std::invalid_argument("a condition comes before any transition");
  return pending_.back();
}

ControllerBuilder& ControllerBuilder::whenBool(std::string parameter, bool value) {
  last().conditions.push_back({std::move(parameter), value, false});
  return *this;
}

ControllerBuilder& ControllerBuilder::whenTrigger(std::string parameter) {
  // The last flag records that the caller expects a trigger. build() compares it with the declared
  // kind, so whenTrigger() on a bool is refused, as is whenBool() on a trigger.
  last().conditions.push_back({std::move(parameter), true, true});
  return *this;
}

ControllerBuilder& ControllerBuilder::exitTime(float normalised) {
  // Negative values are clamped because a negative exit time means "not set": exitTime(-0.5f)
  // stores 0, which still counts as an exit time.
  last().exitTime = normalised < 0.f ? 0.f : normalised;
  return *this;
}

ControllerBuilder& ControllerBuilder::blend(float seconds) {
  last().blend = seconds < 0.f ? 0.f : seconds;
  return *this;
}

ControllerBuilder& ControllerBuilder::allowSelf(bool allow) {
  last().allowSelf = allow;
  return *this;
}

// Throws std::invalid_argument at the first broken rule. The transitions are resolved from
// pending_, which is kept, so the builder can be extended and built again.
std::shared_ptr<const AnimatorController> ControllerBuilder::build() {
  AnimatorController& c = *ctl_;
  const std::string& who = c.name_;
  if (c.states_.empty()) throw std::invalid_argument("controller '" + who + "' has no state");
  // Compares each parameter with those before it. With two equal names, parameterIndex() would
  // find only the first and the second could never be reached by name.
  for (size_t i = 0; i < c.parameters_.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (c.parameters_[k].name == c.parameters_[i].name)
        throw std::invalid_argument("controller '" + who + "': two parameters named '" +
                                    c.parameters_[i].name + "'");
  for (size_t i = 0; i < c.states_.size(); ++i) {
    // "any" is reserved as the source of transitions that may start from every state; a real state
    // of that name could not be told apart from it below.
    if (c.states_[i].name == "any")
      throw std::invalid_argument("controller '" + who + "': \"any\" is not a state name");
    for (size_t k = 0; k < i; ++k)
      if (c.states_[k].name == c.states_[i].name)
        throw std::invalid_argument("controller '" + who + "': two states named '" +
                                    c.states_[i].name + "'");
  }
  if (!default_.empty()) {
    c.defaultState_ = c.stateIndex(default_);
    if (c.defaultState_ < 0)
      throw std::invalid_argument("controller '" + who + "': no default state '" + default_ + "'");
  }
  // Cleared because the controller may already hold transitions, copied from an earlier build or
  // left by one that threw halfway; without this they would appear twice.
  c.transitions_.clear();
  for (const PendingTransition& p : pending_) {
    AnimTransition t;
    // Tested before the lookup, since stateIndex() would return -1 for "any" and the name would be
    // reported as missing. As a target "any" has no such exception and is refused.
    if (p.from == "any") {
      t.from = AnimTransition::kAnyState;
    } else if ((t.from = c.stateIndex(p.from)) < 0) {
      throw std::invalid_argument("controller '" + who + "': no state '" + p.from + "'");
    }
    if ((t.to = c.stateIndex(p.to)) < 0)
      throw std::invalid_argument("controller '" + who + "': no state '" + p.to + "'");
    for (const PendingCondition& pc : p.conditions) {
      const int i = c.parameterIndex(pc.parameter);
      if (i < 0)
        throw std::invalid_argument("controller '" + who + "': no parameter '" + pc.parameter +
                                    "'");
      const bool isTrigger = c.parameters_[i].kind == AnimParameter::Kind::Trigger;
      // The kind is checked here and then dropped: the finished condition holds just the parameter
      // index and the wanted value, which is true for a trigger.
      if (isTrigger != pc.trigger)
        throw std::invalid_argument("controller '" + who + "': parameter '" + pc.parameter +
                                    (isTrigger ? "' is a trigger" : "' is a bool"));
      t.conditions.push_back({i, pc.value});
    }
    t.exitTime = p.exitTime;
    t.blend = p.blend;
    t.allowSelf = p.allowSelf;
    c.transitions_.push_back(std::move(t));
  }
  // Runs after all checks and before the controller is handed out, because the channel tables are
  // part of what its users share.
  c.finish();
  std::shared_ptr<const AnimatorController> out = ctl_;
  // The copy is complete before ctl_ is reassigned, and `out` keeps the old object alive, so `c`
  // stays valid throughout. The clips are held by shared pointer and are not duplicated.
  ctl_ = std::make_shared<AnimatorController>(c);  // the builder may go on without changing `out`
  return out;
}

// ---- JSON --------------------------------------------------------------------------------------

namespace {
using nlohmann::json;

// Carries the place and the complaint separately. It does not derive from std::exception, so
// fromJson() needs a catch clause of its own for it.
struct JsonFault {
  std::string path, what;
};

// Marked noreturn so that callers can use it as the last branch of a choice and go on as if a
// value had been set.
[[noreturn]] void fault(const std::string& path, std::string what) {
  throw JsonFault{path, std::move(what)};
}

// Returns a reference into `o`, not a copy, so the document must outlive the result. It also
// proves that `o` is an object, which is why later optional lookups on the same value need no
// check of their own.
const json& member(const json& o, const char* key, const std::string& path) {
  if (!o.is_object()) fault(path, "is not an object");
  auto it = o.find(key);
  if (it == o.end()) fault(path, std::string("missing \"") + key + "\"");
  return *it;
}

float number(const json& v, const std::string& path) {
  if (!v.is_number()) fault(path, "is not a number");
  // A value beyond a float would become infinity and poison every pose blended with it.
  const double d = v.get<double>();
  // Written as a negated <= so that NaN, for which every comparison is false, is refused as well.
  // A value such as 1e39 is a valid double but exceeds the float maximum of about 3.4e38.
  if (!(std::abs(d) <= double(std::numeric_limits<float>::max())))
    fault(path, "is too large for a 32-bit number");
  return static_cast<float>(d);
}

std::string text(const json& v, const std::string& path) {
  if (!v.is_string()) fault(path, "is not a text");
  return v.get<std::string>();
}

Vec3 vec3(const json& v, const std::string& path) {
  if (!v.is_array() || v.size() != 3) fault(path, "is not a list of three numbers");
  return {number(v[0], path + "[0]"), number(v[1], path + "[1]"), number(v[2], path + "[2]")};
}

std::shared_ptr<const AnimationClip> parseClip(const std::string& name, const json& c,
                                               const std::string& path) {
  if (!c.is_object()) fault(path, "is not an object");
  // Optional members are tested with contains() first, because operator[] on a const json must not
  // be given a missing key.
  const float length = c.contains("length") ? number(c["length"], path + ".length") : 0.f;
  ClipBuilder b(name, length);
  if (c.contains("loop")) {
    if (!c["loop"].is_boolean()) fault(path + ".loop", "is not true or false");
    b.loop(c["loop"].get<bool>());
  }
  if (c.contains("tracks")) {
    const json& tracks = c["tracks"];
    if (!tracks.is_array()) fault(path + ".tracks", "is not a list");
    for (size_t i = 0; i < tracks.size(); ++i) {
      const std::string tp = path + ".tracks[" + std::to_string(i) + "]";
      const json& t = tracks[i];
      AnimTrack track;
      track.path = text(member(t, "path", tp), tp + ".path");
      const std::string prop = text(member(t, "property", tp), tp + ".property");
      if (prop == "position")
        track.property = AnimProperty::LocalPosition;
      else if (prop == "rotation")
        track.property = AnimProperty::LocalRotation;
      else if (prop == "scale")
        track.property = AnimProperty::LocalScale;
      else
        fault(tp + ".property", "unknown property \"" + prop + "\" (position, rotation, scale)");
      if (t.contains("interp")) {
        const std::string in = text(t["interp"], tp + ".interp");
        if (in == "linear")
          track.interp = AnimInterp::Linear;
        else if (in == "smooth")
          track.interp = AnimInterp::Smooth;
        else if (in == "step")
          track.interp = AnimInterp::Step;
        else
          fault(tp + ".interp", "unknown interpolation \"" + in + "\" (linear, smooth, step)");
      }
      const json& keys = member(t, "keys", tp);
      if (!keys.is_array() || keys.empty()) fault(tp + ".keys", "is not a list of keys");
      for (size_t k = 0; k < keys.size(); ++k) {
        const std::string kp = tp + ".keys[" + std::to_string(k) + "]";
        const json& key = keys[k];
        if (!key.is_array() || key.size() != 2) fault(kp, "is not [time, [x, y, z]]");
        const float time = number(key[0], kp + "[0]");
        const Vec3 v = vec3(key[1], kp + "[1]");
        // Keys of every property share the Vec4 form: position and scale use x, y, z with w = 0,
        // while rotations are written as Euler angles in the file and stored as a quaternion in x,
        // y, z, w.
        Vec4 value(v, 0.f);
        if (track.property == AnimProperty::LocalRotation) {
          const Quat q = eulerToQuat(v);
          value = Vec4(q.x, q.y, q.z, q.w);
        }
        track.keys.push_back({time, value});
      }
      b.track(std::move(track));
    }
  }
  if (c.contains("events")) {
    const json& events = c["events"];
    if (!events.is_array()) fault(path + ".events", "is not a list");
    for (size_t i = 0; i < events.size(); ++i) {
      const std::string ep = path + ".events[" + std::to_string(i) + "]";
      const json& e = events[i];
      const float time = number(member(e, "time", ep), ep + ".time");
      const std::string fn = text(member(e, "function", ep), ep + ".function");
      AnimationEventArg arg;
      // At most one argument is taken: "int" wins over "float", and "float" over "string". A whole
      // number written as 2.0 is a float in JSON and is refused under "int". With none of the
      // three the argument keeps its default.
      if (e.contains("int")) {
        if (!e["int"].is_number_integer()) fault(ep + ".int", "is not a whole number");
        arg = AnimationEventArg::ofInt(e["int"].get<int>());
      } else if (e.contains("float")) {
        arg = AnimationEventArg::ofFloat(number(e["float"], ep + ".float"));
      } else if (e.contains("string")) {
        arg = AnimationEventArg::ofString(text(e["string"], ep + ".string"));
      }
      b.event(time, fn, std::move(arg));
    }
  }
  return b.build();
}

std::shared_ptr<const AnimatorController> parseController(const json& root,
                                                          std::string_view source) {
  if (!root.is_object()) fault("(root)", "is not an object");
  // A controller without a name takes the source text as its name, so messages from build() still
  // show where it came from.
  ControllerBuilder b(root.contains("name") ? text(root["name"], "name") : std::string(source));
  if (root.contains("parameters")) {
    const json& ps = root["parameters"];
    if (!ps.is_array()) fault("parameters", "is not a list");
    for (size_t i = 0; i < ps.size(); ++i) {
      const std::string pp = "parameters[" + std::to_string(i) + "]";
      const std::string name = text(member(ps[i], "name", pp), pp + ".name");
      const std::string type = text(member(ps[i], "type", pp), pp + ".type");
      if (type == "bool") {
        bool def = false;
        if (ps[i].contains("default")) {
          if (!ps[i]["default"].is_boolean()) fault(pp + ".default", "is not true or false");
          def = ps[i]["default"].get<bool>();
        }
        b.boolean(name, def);
      } else if (type == "trigger") {
        b.trigger(name);
      } else {
        fault(pp + ".type", "unknown parameter type \"" + type + "\" (bool, trigger)");
      }
    }
  }
  // Clips are read before the states because a state looks up its clip at once. States naming the
  // same clip share one object, and a clip that no state uses is still parsed and checked.
  std::vector<std::pair<std::string, std::shared_ptr<const AnimationClip>>> clips;
  if (root.contains("clips")) {
    const json& cs = root["clips"];
    if (!cs.is_object()) fault("clips", "is not an object of named clips");
    for (auto it = cs.begin(); it != cs.end(); ++it)
      clips.emplace_back(it.key(), parseClip(it.key(), it.value(), "clips." + it.key()));
  }
  const json& states = member(root, "states", "(root)");
  if (!states.is_array() || states.empty()) fault("states", "is not a list of states");
  for (size_t i = 0; i < states.size(); ++i) {
    const std::string sp = "states[" + std::to_string(i) + "]";
    const std::string name = text(member(states[i], "name", sp), sp + ".name");
    std::shared_ptr<const AnimationClip> clip;
    if (states[i].contains("clip")) {
      const std::string clipName = text(states[i]["clip"], sp + ".clip");
      for (auto& [n, c] : clips)
        if (n == clipName) clip = c;
      // Reached only when "clip" is present, so a misspelt name is an error while a state that
      // leaves it out simply gets a null clip.
      if (!clip) fault(sp + ".clip", "no clip named \"" + clipName + "\"");
    }
    const float speed =
        states[i].contains("speed") ? number(states[i]["speed"], sp + ".speed") : 1.f;
    b.state(name, clip, speed);
  }
  if (root.contains("default")) b.defaultState(text(root["default"], "default"));
  if (root.contains("transitions")) {
    const json& ts = root["transitions"];
    if (!ts.is_array()) fault("transitions", "is not a list");
    for (size_t i = 0; i < ts.size(); ++i) {
      const std::string tp = "transitions[" + std::to_string(i) + "]";
      const json& t = ts[i];
      // Added before its conditions and options are read, since the builder calls below act on the
      // newest transition. Unknown state names are not noticed here but in build().
      b.transition(text(member(t, "from", tp), tp + ".from"),
                   text(member(t, "to", tp), tp + ".to"));
      if (t.contains("when")) {
        const json& w = t["when"];
        if (!w.is_array()) fault(tp + ".when", "is not a list of conditions");
        for (size_t k = 0; k < w.size(); ++k) {
          const std::string cp = tp + ".when[" + std::to_string(k) + "]";
          // contains() is false for anything that is not an object, so a plain number or text in
          // the list ends in the fault below. If both keys are present, "bool" is used.
          if (w[k].contains("bool")) {
            bool eq = true;
            if (w[k].contains("equals")) {
              if (!w[k]["equals"].is_boolean()) fault(cp + ".equals", "is not true or false");
              eq = w[k]["equals"].get<bool>();
            }
            b.whenBool(text(w[k]["bool"], cp + ".bool"), eq);
          } else if (w[k].contains("trigger")) {
            b.whenTrigger(text(w[k]["trigger"], cp + ".trigger"));
          } else {
            fault(cp, "is neither {\"bool\": ...} nor {\"trigger\": ...}");
          }
        }
      }
      if (t.contains("exitTime")) b.exitTime(number(t["exitTime"], tp + ".exitTime"));
      if (t.contains("blend")) b.blend(number(t["blend"], tp + ".blend"));
      if (t.contains("allowSelf")) {
        if (!t["allowSelf"].is_boolean()) fault(tp + ".allowSelf", "is not true or false");
        b.allowSelf(t["allowSelf"].get<bool>());
      }
    }
  }
  try {
    return b.build();
  } catch (const std::invalid_argument& e) {
    // Rules broken across the document, such as a duplicate state or an unknown parameter, have no
    // single place, so they are reported against the root.
    fault("(root)", e.what());
  }
}
}  // namespace

std::shared_ptr<const AnimatorController> AnimatorController::fromJson(std::string_view text,
                                                                       std::string_view source,
                                                                       std::string* error) {
  // Parsed from a std::string like every other document of the program: one parser in the code
  // (each input type makes its own copy of the parser, which showed in the web page's size).
  const json root = json::parse(std::string(text), nullptr, false);
  if (root.is_discarded()) {
    if (error) *error = std::string(source) + ": not valid JSON";
    return nullptr;
  }
  try {
    // Every failure past this point ends in a null result, with `error` filled if given, for
    // example "hero.json: clips.walk.length: is not a number". On success `error` is left
    // untouched.
    return parseController(root, source);
  } catch (const JsonFault& f) {
    if (error) *error = std::string(source) + ": " + f.path + ": " + f.what;
  } catch (const std::exception& e) {
    if (error) *error = std::string(source) + ": " + e.what();
  }
  return nullptr;
}

std::shared_ptr<const AnimatorController> AnimatorController::load(const std::string& path) {
  // Checked before any read, so a path that fails the test never reaches the file layer. Each
  // failure in this function is logged once and gives null, which callers have to handle.
  if (!resources::isSafeRelativePath(path)) {
    log::error(LogCategory::Engine,
               "animator controller " + path + ": not a path inside the content folder");
    return nullptr;
  }
  const std::optional<std::string> body = resources::readText(path);
  if (!body) {
    log::error(LogCategory::Engine, "animator controller " + path + ": file cannot be read");
    return nullptr;
  }
  std::string error;
  // The path is passed as the source, so the error text already begins with it and the log line
  // below does not add it again.
  auto ctl = fromJson(*body, path, &error);
  if (!ctl) log::error(LogCategory::Engine, "animator controller " + error);
  return ctl;
}

}  // namespace eng
