/*
 * Answers position and frame queries by distance from a table built in the local frame. The
 * setters only mark the table dirty; length() and localSample() have ensureTable() rebuild it at
 * the next query. sampleAt() divides the world distance by the object's scale, samples locally and
 * converts the result back. Const queries still write the mutable table and hint_, so threads
 * sharing one spline need their own locking.
 */
#include "engine/spline/track_spline.h"

#include <algorithm>
#include <cmath>

#include "engine/spline/catmull_rom.h"

namespace eng {

namespace {
constexpr float kCentripetal = 0.5f;

// The limit applies to the squared length, so vectors shorter than about 1e-6 take the fallback
// instead of being divided by almost nothing.
Vec3 safeNormalize(const Vec3& v, const Vec3& fallback) {
  const float l2 = glm::dot(v, v);
  return l2 > 1e-12f ? v / std::sqrt(l2) : fallback;
}

// Up perpendicular to `forward`: the fixed +y where it is usable, else `previous` carried along.
Vec3 upFor(const Vec3& forward, const Vec3& previous) {
  // Subtracting the part along forward leaves the perpendicular part. Its squared length drops to
  // 1e-4 when forward is about 0.6 degrees from vertical, and from there the previous up takes
  // over.
  const Vec3 projected = kUp - forward * glm::dot(kUp, forward);
  if (glm::dot(projected, projected) > 1e-4f) return glm::normalize(projected);
  const Vec3 carried = previous - forward * glm::dot(previous, forward);
  return safeNormalize(carried, kForward);
}
}  // namespace

void TrackSpline::setPoints(std::vector<Vec3> localPoints) {
  points_ = std::move(localPoints);
  dirty_ = true;
}

void TrackSpline::setResolution(int samplesPerSegment) {
  resolution_ = std::max(samplesPerSegment, 1);
  dirty_ = true;
}

void TrackSpline::ensureTable() const {
  if (!dirty_) return;
  dirty_ = false;
  hint_ = 0;
  catmull_rom::sample(points_, resolution_, samples_, kCentripetal);
  // Drop repeated samples (repeated control points) so every table segment has a direction.
  samples_.erase(std::unique(samples_.begin(), samples_.end(),
                             [](const Vec3& a, const Vec3& b) { return approxEqual(a, b); }),
                 samples_.end());
  catmull_rom::cumulativeLengths(samples_, lengths_);
  ups_.assign(samples_.size(), kUp);
  Vec3 prevUp = kUp;
  for (size_t i = 0; i < samples_.size(); ++i) {
    // The last sample has no segment after it, so it takes the direction of the one before; a lone
    // sample uses kForward.
    const Vec3 f = samples_.size() < 2 ? kForward
                   : i + 1 < samples_.size()
                       ? safeNormalize(samples_[i + 1] - samples_[i], kForward)
                       : safeNormalize(samples_[i] - samples_[i - 1], kForward);
    // Each up is the seed for the next, so the loop has to run from the start of the track to its
    // end.
    prevUp = upFor(f, prevUp);
    ups_[i] = prevUp;
  }
}

float TrackSpline::worldScale() const {
  const float s = owner() ? std::abs(object().lossyScale().x) : 1.f;
  // A zero scale becomes 1 because sampleAt() divides by this value.
  return s > 0.f ? s : 1.f;
}

float TrackSpline::length() const {
  ensureTable();
  return lengths_.empty() ? 0.f : lengths_.back() * worldScale();
}

SplineSample TrackSpline::localSample(float d) const {
  ensureTable();
  SplineSample s;
  if (samples_.empty()) return s;
  if (samples_.size() == 1) {
    s.position = samples_.front();
    return s;
  }
  const float total = lengths_.back();
  d = std::clamp(d, 0.f, total);
  s.distance = d;
  s.position = catmull_rom::atDistance(samples_, lengths_, d, &hint_);
  const size_t i = std::min(hint_, samples_.size() - 2);
  // The frame blends between the directions of the neighbouring table segments, so it turns
  // smoothly instead of snapping at each sample.
  const float seg = lengths_[i + 1] - lengths_[i];
  const float t = seg > 0.f ? std::clamp((d - lengths_[i]) / seg, 0.f, 1.f) : 0.f;
  const Vec3 dirHere = safeNormalize(samples_[i + 1] - samples_[i], kForward);
  const Vec3 dirPrev = i > 0 ? safeNormalize(samples_[i] - samples_[i - 1], dirHere) : dirHere;
  const Vec3 dirNext =
      i + 2 < samples_.size() ? safeNormalize(samples_[i + 2] - samples_[i + 1], dirHere) : dirHere;
  // a and b are the directions at the two ends of the segment, each halfway between adjoining
  // segments: neighbours heading 0 and 10 degrees share 5 degrees at their common sample.
  const Vec3 a = safeNormalize(dirPrev + dirHere, dirHere);
  const Vec3 b = safeNormalize(dirHere + dirNext, dirHere);
  s.forward = safeNormalize(a + (b - a) * t, dirHere);
  const Vec3 up = ups_[i] + (ups_[i + 1] - ups_[i]) * t;
  // The blended table up only matters where forward is nearly vertical; elsewhere upFor() derives
  // up from +y again, perpendicular to the blended forward.
  s.up = upFor(s.forward, safeNormalize(up, kUp));
  s.right = glm::normalize(glm::cross(s.up, s.forward));
  return s;
}

SplineSample TrackSpline::sampleAt(float distance, SplineSpace space) const {
  const float scale = worldScale();
  SplineSample s = localSample(distance / scale);
  // With scale 2, a query at 6 reads the table at 3 and reports 6 again. The distance is in world
  // units for both spaces.
  s.distance *= scale;
  if (space == SplineSpace::World && owner()) {
    const Object& o = object();
    const Quat r = o.rotation();
    // The position takes the full transform, the axes only the rotation, so that scale does not
    // change their length.
    s.position = o.transformPoint(s.position);
    s.forward = r * s.forward;
    s.up = r * s.up;
    s.right = r * s.right;
  }
  return s;
}

Vec3 TrackSpline::positionAt(float distance) const {
  return sampleAt(distance, SplineSpace::World).position;
}

Quat TrackSpline::rotationAt(float distance) const {
  const SplineSample s = sampleAt(distance, SplineSpace::World);
  return lookRotation(s.forward, s.up);
}

void TrackSpline::sampleEvenly(float spacing, std::vector<SplineSample>& out,
                               SplineSpace space) const {
  out.clear();
  const float total = length();
  // Written so that a NaN length also ends here, with a single sample at the start.
  if (!(total > 0.f) || !std::isfinite(total)) {
    if (!points_.empty()) out.push_back(sampleAt(0.f, space));
    return;
  }
  // Bounded, whatever the length and spacing: callers build meshes from the samples.
  constexpr double kMaxSamples = 1 << 20;
  // Length 10 with spacing 3 gives ceil(3.33) + 1 = 5 samples, 2.5 apart, so the last one falls on
  // the end. The floor of 1e-3 covers zero and negative spacing, and the clamp comes before the
  // cast because the ratio may not fit an int.
  const double wanted = std::ceil(double(total) / std::max(double(spacing), 1e-3)) + 1.0;
  const int count = static_cast<int>(std::clamp(wanted, 2.0, kMaxSamples));
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    out.push_back(sampleAt(total * static_cast<float>(i) / static_cast<float>(count - 1), space));
}

}  // namespace eng
