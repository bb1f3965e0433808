/*
 * Evaluates Catmull-Rom curves and turns them into polylines that can be walked by distance.
 * sample() calls point() for the steps between control points, cumulativeLengths() builds the
 * running length table for those samples, and atDistance() searches that table and interpolates
 * linearly. The two vectors given to atDistance() must belong together and have the same size.
 */
#include "engine/spline/catmull_rom.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fp_math.h"

namespace eng::catmull_rom {

namespace {
// The floor of 1e-4 keeps coinciding points from giving a zero knot gap, which point() would
// divide by.
float knot(float t, const Vec3& a, const Vec3& b, float alpha) {
  if (alpha == 0.f) return t + 1.f;
  const float d = glm::length(b - a);
  // The centripetal spacing is a square root (exact everywhere); other powers the engine's own.
  const float spacing = alpha == 0.5f ? std::sqrt(d) : fp::pow(d, alpha);
  return t + std::max(spacing, 1e-4f);
}
}  // namespace

Vec3 point(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t, float alpha) {
  // Barry-Goldman pyramid: exact for any knot spacing, passes through p1 at 0 and p2 at 1.
  const float t0 = 0.f;
  const float t1 = knot(t0, p0, p1, alpha);
  const float t2 = knot(t1, p1, p2, alpha);
  const float t3 = knot(t2, p2, p3, alpha);
  // Maps t onto the middle knot interval: uniform knots 0, 1, 2, 3 and t = 0.5 give u = 1.5.
  const float u = t1 + (t2 - t1) * t;
  const Vec3 a1 = p0 * ((t1 - u) / (t1 - t0)) + p1 * ((u - t0) / (t1 - t0));
  const Vec3 a2 = p1 * ((t2 - u) / (t2 - t1)) + p2 * ((u - t1) / (t2 - t1));
  const Vec3 a3 = p2 * ((t3 - u) / (t3 - t2)) + p3 * ((u - t2) / (t3 - t2));
  const Vec3 b1 = a1 * ((t2 - u) / (t2 - t0)) + a2 * ((u - t0) / (t2 - t0));
  const Vec3 b2 = a2 * ((t3 - u) / (t3 - t1)) + a3 * ((u - t1) / (t3 - t1));
  return b1 * ((t2 - u) / (t2 - t1)) + b2 * ((u - t1) / (t2 - t1));
}

void sample(const std::vector<Vec3>& points, int perSegment, std::vector<Vec3>& out, float alpha) {
  out.clear();
  const size_t n = points.size();
  if (n < 2) {
    out.assign(points.begin(), points.end());
    return;
  }
  perSegment = std::max(perSegment, 1);
  // Three points at 10 per segment give 2 * 10 + 1 = 21 samples.
  out.reserve((n - 1) * static_cast<size_t>(perSegment) + 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vec3& p1 = points[i];
    const Vec3& p2 = points[i + 1];
    // A missing neighbour is mirrored through the end point: x values 1 and 3 give a phantom at
    // -1.
    const Vec3 p0 = i > 0 ? points[i - 1] : p1 * 2.f - p2;
    const Vec3 p3 = i + 2 < n ? points[i + 2] : p2 * 2.f - p1;
    out.push_back(p1);
    for (int k = 1; k < perSegment; ++k)
      out.push_back(point(p0, p1, p2, p3, static_cast<float>(k) / perSegment, alpha));
  }
  out.push_back(points.back());
}

float cumulativeLengths(const std::vector<Vec3>& samples, std::vector<float>& out) {
  out.clear();
  out.reserve(samples.size());
  float total = 0.f;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i > 0) total += glm::length(samples[i] - samples[i - 1]);
    out.push_back(total);
  }
  return total;
}

Vec3 atDistance(const std::vector<Vec3>& samples, const std::vector<float>& lengths, float distance,
                size_t* hint) {
  if (samples.empty()) return Vec3(0.f);
  // The negated comparison also sends a NaN distance to the first sample.
  if (samples.size() == 1 || !(distance > 0.f)) return samples.front();
  if (distance >= lengths.back()) return samples.back();
  // Segment i runs from sample i to i + 1 with lengths[i] <= distance < lengths[i + 1].
  size_t i = hint ? std::min(*hint, samples.size() - 2) : 0;
  if (!(lengths[i] <= distance && distance < lengths[i + 1])) {
    // A walk that has just crossed into the next segment is caught here without a binary search.
    if (i + 2 < lengths.size() && lengths[i + 1] <= distance && distance < lengths[i + 2]) {
      ++i;
    } else {
      // Finds the first length beyond the distance; the segment starts one entry earlier. Lengths
      // 0, 2, 5 with distance 3 find entry 2, hence segment 1.
      auto it = std::upper_bound(lengths.begin(), lengths.end(), distance);
      // Clamped: lengths that overflowed to infinity or NaN must not lead past the table.
      i = std::min(static_cast<size_t>(std::max<std::ptrdiff_t>(it - lengths.begin(), 1)) - 1,
                   samples.size() - 2);
    }
  }
  if (hint) *hint = i;
  const float seg = lengths[i + 1] - lengths[i];
  const float f = seg > 0.f ? (distance - lengths[i]) / seg : 0.f;
  return samples[i] + (samples[i + 1] - samples[i]) * f;
}

}  // namespace eng::catmull_rom
