/*
 * Keeps the place on the track as a fraction and converts it to a distance only to report it or to
 * place the object. onUpdate() passes the frame time to advance(), which moves the fraction, stops
 * at the ends and calls place().
 */
#include "engine/spline/track_follower.h"

#include <algorithm>

#include "engine/core/world.h"

namespace eng {

float TrackFollower::distance() const {
  const TrackSpline* s = spline_.get();
  return s ? relative_ * s->length() : 0.f;
}

void TrackFollower::setRelativePosition(float f) {
  relative_ = std::clamp(f, 0.f, 1.f);
  place();
}

void TrackFollower::place() const {
  const TrackSpline* s = spline_.get();
  if (!s || !owner()) return;
  const float len = s->length();
  const SplineSample at = s->sampleAt(relative_ * len, SplineSpace::World);
  object().setPosition(at.position);
  if (alignRotation) object().setRotation(lookRotation(at.forward, at.up));
}

void TrackFollower::advance(float dt) {
  const TrackSpline* s = spline_.get();
  if (!playing_ || !s) return;
  const float len = s->length();
  if (len <= 0.f) return;
  // Speed 5 for 0.1 s on a track of length 50 adds 0.01.
  relative_ += speed_ * dt / len;
  if (relative_ >= 1.f) {
    relative_ = 1.f;
    playing_ = false;  // the end of the track
  } else if (relative_ <= 0.f && speed_ < 0.f) {
    // Needs a negative speed, so a follower waiting at 0 with speed 0 keeps playing.
    relative_ = 0.f;
    playing_ = false;
  }
  relative_ = std::clamp(relative_, 0.f, 1.f);
  place();
}

void TrackFollower::onUpdate() { advance(owner() ? object().world().deltaTime() : 0.f); }

}  // namespace eng
