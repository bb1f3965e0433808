// TrackSpline: a smooth curve through control points given in its object's local frame (a
// centripetal Catmull-Rom curve), parametrised by arc length so that equal distances along it
// are equal lengths of track. A lookup table is built lazily after the points change.
// Orientation: forward is the tangent; up is the spline object's +y made perpendicular to it
// (no flips on S-curves or hills); where the track runs straight up or down the previous up is
// carried along (parallel transport). Distances are world units: local lengths times the
// object's scale (uniform scale assumed; the x scale is used).
#pragma once

#include <vector>

#include "engine/core/object.h"

namespace eng {

// One point of the track with its frame. right = cross(up, forward) (+x of the frame).
struct SplineSample {
  Vec3 position{0.f};
  Vec3 forward{0.f, 0.f, 1.f};
  Vec3 up{0.f, 1.f, 0.f};
  Vec3 right{1.f, 0.f, 0.f};
  float distance = 0.f;  // along the track from its start
};

enum class SplineSpace : uint8_t { Local, World };

class TrackSpline : public Component {
 public:
  ENG_COMPONENT(TrackSpline)
  TrackSpline() = default;
  explicit TrackSpline(std::vector<Vec3> localPoints) { setPoints(std::move(localPoints)); }

  // Control points in the object's local frame; the curve passes through each one.
  void setPoints(std::vector<Vec3> localPoints);
  const std::vector<Vec3>& points() const { return points_; }
  // Table samples per curve segment (default 32); more gives a closer fit on tight bends.
  void setResolution(int samplesPerSegment);
  int resolution() const { return resolution_; }

  // Total length in world units (0 with fewer than two points).
  float length() const;

  // Evaluation by distance (world units from the start, clamped to 0..length) or by fraction of
  // the length (clamped to 0..1), in world space.
  Vec3 positionAt(float distance) const;
  Quat rotationAt(float distance) const;
  SplineSample sampleAt(float distance, SplineSpace space = SplineSpace::World) const;
  Vec3 positionAtFraction(float f) const { return positionAt(f * length()); }
  Quat rotationAtFraction(float f) const { return rotationAt(f * length()); }

  // Samples spaced about `spacing` world units apart (at least 2: both ends), in the given space:
  // what a ribbon mesh along the track needs (position, right vector, up). Clears `out` first.
  void sampleEvenly(float spacing, std::vector<SplineSample>& out,
                    SplineSpace space = SplineSpace::Local) const;

 private:
  void ensureTable() const;
  SplineSample localSample(float localDistance) const;
  float worldScale() const;

  std::vector<Vec3> points_;
  int resolution_ = 32;
  // Lookup table in the local frame (rebuilt when dirty).
  mutable bool dirty_ = true;
  mutable std::vector<Vec3> samples_;
  mutable std::vector<Vec3> ups_;
  mutable std::vector<float> lengths_;
  mutable size_t hint_ = 0;
};

}  // namespace eng
