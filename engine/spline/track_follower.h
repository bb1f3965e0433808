// TrackFollower: moves its own object along an assigned TrackSpline at a constant speed.
// While playing and assigned, each per-frame update advances it by speed x frame time (game
// time) along the track and sets the object's world position and rotation to the track's there.
// It stops by itself at the end (relative position 1; at 0 when the speed is negative). Without
// a spline it does nothing and never moves its object. The relative position (0..1 of the
// track's length) is kept when the spline is cleared or replaced.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/spline/track_spline.h"

namespace eng {

class TrackFollower : public Behaviour {
 public:
  ENG_COMPONENT(TrackFollower)

  // Assigns the track (null clears it). Assigning does not move the object by itself.
  void setSpline(TrackSpline* spline) { spline_.reset(spline); }
  void clearSpline() { spline_.reset(); }
  TrackSpline* spline() const { return spline_.get(); }

  // World units per second along the track (negative runs backwards).
  float speed() const { return speed_; }
  void setSpeed(float unitsPerSecond) { speed_ = unitsPerSecond; }

  // 0 at the start of the track, 1 at its end.
  float relativePosition() const { return relative_; }
  // Clamps to 0..1 and, with a spline assigned, places the object there at once.
  void setRelativePosition(float f);
  // The distance along the track in world units (0 without a spline).
  float distance() const;

  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  bool playing() const { return playing_; }

  // Whether the follower turns its object along the track as well (default true).
  bool alignRotation = true;

  void onUpdate() override;
  void remapRefs(const RefRemap& r) override { r(spline_); }

  // Moves by `dt` seconds of travel at the current speed (what onUpdate does with the frame time).
  void advance(float dt);

 private:
  void place() const;

  Ref<TrackSpline> spline_;
  float speed_ = 0.f;
  float relative_ = 0.f;
  bool playing_ = false;
};

}  // namespace eng
