/*
 * Turns authored keys into clips and reads values back from them. The builder's typed methods
 * convert their keys to four-component values and pass the finished track to track(), which sorts
 * it; build() then orders the events, stretches the length and hands out a shared constant copy.
 * evaluate() relies on that sorting and does not check it.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>

namespace eng {

namespace {
// The key stores x, y, z, w while the Quat constructor takes w first, so go through these two
// helpers rather than copying components across.
Vec4 quatToVec(const Quat& q) { return Vec4(q.x, q.y, q.z, q.w); }
Quat vecToQuat(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }
}  // namespace

Vec4 AnimTrack::evaluate(float t) const {
  // A track without keys yields no rotation, or zero for a position and a scale alike.
  if (keys.empty()) return property == AnimProperty::LocalRotation ? Vec4(0, 0, 0, 1) : Vec4(0.f);
  if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Keys are few per track: a linear scan is cheaper than a search for typical clips.
  size_t i = 1;
  while (i < keys.size() && keys[i].time < t) ++i;
  // The clamps above leave t strictly between the first and last times, so the scan ends at a
  // valid key with a.time < t <= b.time.
  const AnimKey& a = keys[i - 1];
  const AnimKey& b = keys[i];
  const float span = b.time - a.time;
  float f = span > 0.f ? (t - a.time) / span : 1.f;
  switch (interp) {
    case AnimInterp::Linear:
      break;
    case AnimInterp::Smooth:
      // A quarter of the way in time, f goes from 0.25 to about 0.16, so motion starts and ends
      // gently.
      f = f * f * (3.f - 2.f * f);
      break;
    case AnimInterp::Step:
      f = 0.f;
      break;
  }
  if (property == AnimProperty::LocalRotation) {
    Quat qa = vecToQuat(a.value), qb = vecToQuat(b.value);
    // A quaternion and its negative are the same rotation; flipping one keeps the blend on the
    // shorter arc.
    if (glm::dot(qa, qb) < 0.f) qb = -qb;
    return quatToVec(glm::normalize(eng::slerp(qa, qb, f)));
  }
  return a.value + (b.value - a.value) * f;
}

ClipBuilder::ClipBuilder(std::string name, float lengthSeconds) {
  clip_.name = std::move(name);
  clip_.length = lengthSeconds > 0.f ? lengthSeconds : 0.f;
}

ClipBuilder& ClipBuilder::loop(bool looping) {
  clip_.loop = looping;
  return *this;
}

ClipBuilder& ClipBuilder::position(std::string path, Keys keys, AnimInterp interp) {
  AnimTrack t{std::move(path), AnimProperty::LocalPosition, interp, {}};
  for (const auto& [time, v] : keys) t.keys.push_back({time, Vec4(v, 0.f)});
  return track(std::move(t));
}

ClipBuilder& ClipBuilder::rotation(std::string path, Keys eulerDegrees, AnimInterp interp) {
  AnimTrack t{std::move(path), AnimProperty::LocalRotation, interp, {}};
  // The angles become quaternions here, so full turns are lost: keys at 0 and 360 degrees give no
  // motion. Spins need keys in between.
  for (const auto& [time, v] : eulerDegrees) t.keys.push_back({time, quatToVec(eulerToQuat(v))});
  return track(std::move(t));
}

ClipBuilder& ClipBuilder::rotationQuat(std::string path,
                                       std::initializer_list<std::pair<float, Quat>> keys,
                                       AnimInterp interp) {
  AnimTrack t{std::move(path), AnimProperty::LocalRotation, interp, {}};
  for (const auto& [time, q] : keys) t.keys.push_back({time, quatToVec(glm::normalize(q))});
  return track(std::move(t));
}

ClipBuilder& ClipBuilder::scale(std::string path, Keys keys, AnimInterp interp) {
  AnimTrack t{std::move(path), AnimProperty::LocalScale, interp, {}};
  for (const auto& [time, v] : keys) t.keys.push_back({time, Vec4(v, 0.f)});
  return track(std::move(t));
}

ClipBuilder& ClipBuilder::event(float time, std::string function, AnimationEventArg arg) {
  clip_.events.push_back({time < 0.f ? 0.f : time, std::move(function), std::move(arg)});
  return *this;
}

ClipBuilder& ClipBuilder::track(AnimTrack t) {
  // A stable sort keeps keys of equal time as written, so two of them make a jump from the first
  // value to the second.
  std::stable_sort(t.keys.begin(), t.keys.end(),
                   [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
  clip_.tracks.push_back(std::move(t));
  return *this;
}

std::shared_ptr<const AnimationClip> ClipBuilder::build() {
  std::stable_sort(clip_.events.begin(), clip_.events.end(),
                   [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
  for (const AnimTrack& t : clip_.tracks)
    if (!t.keys.empty()) clip_.length = std::max(clip_.length, t.keys.back().time);
  if (!clip_.events.empty()) clip_.length = std::max(clip_.length, clip_.events.back().time);
  // The clip is copied, so using the builder further cannot alter one already handed out.
  return std::make_shared<const AnimationClip>(clip_);
}

}  // namespace eng
