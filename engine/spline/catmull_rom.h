// Catmull-Rom curves through a list of points, shared by the track spline and the path tween.
// The curve passes through every point; its end tangents come from mirrored phantom points, so
// it starts along the first segment and arrives along the last. `alpha` chooses the knot spacing:
// 0 uniform (the classic curve), 0.5 centripetal (no cusps or loops with uneven spacing).
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace eng::catmull_rom {

// The point at t in 0..1 on the segment from p1 to p2, with neighbours p0 and p3.
Vec3 point(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t,
           float alpha = 0.f);

// Samples the curve through `points`: `perSegment` samples per segment (at least 1), the first
// point first and exactly the last point last; each control point is itself a sample. Appends to
// `out` after clearing it (keeps its capacity). Fewer than two points give those points as they
// are.
void sample(const std::vector<Vec3>& points, int perSegment, std::vector<Vec3>& out,
            float alpha = 0.f);

// Cumulative polyline length at each sample (first 0) into `out` (cleared first); returns the
// total.
float cumulativeLengths(const std::vector<Vec3>& samples, std::vector<float>& out);

// The point at `distance` along the polyline (clamped to its ends); `hint` is the segment found
// the last time (speeds up monotonic walks; may be anything).
Vec3 atDistance(const std::vector<Vec3>& samples, const std::vector<float>& lengths, float distance,
                size_t* hint = nullptr);

}  // namespace eng::catmull_rom
