#include "engine/core/fp_math.h"

#include <cmath>
#include <cstring>
#include <limits>

// Built with -ffp-contract=off (engine/CMakeLists.txt): a fused multiply-add where one target has
// it and the other not would round differently.
namespace eng::fp {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kSixthPi = 0.5235987755982989;
constexpr double kTwoOverPi = 0.6366197723675814;
// pi/2 in three parts: the first two of 33 bits, so k times either is exact for |k| < 2^20.
constexpr double kHalfPi1 = 1.5707963267341256;
constexpr double kHalfPi2 = 6.077100506303966e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kTan15 = 0.2679491924311227;  // 2 - sqrt(3): tan(pi/12)
constexpr double kLn2 = 0.6931471805599453;
constexpr double kInvLn2 = 1.4426950408889634;
constexpr double kSqrtHalf = 0.7071067811865476;

// x = q * pi/2 + r with |r| <= pi/4 (a little more far out), q taken modulo 4.
struct Quadrant {
  double r;
  int q;
};
Quadrant reduce(double x) {
  const double k = std::floor(x * kTwoOverPi + 0.5);
  double r = x - k * kHalfPi1;
  r -= k * kHalfPi2;
  r -= k * kHalfPi3;
  const double m = k - 4.0 * std::floor(k * 0.25);  // 0..3, exact
  return {r, int(m)};
}

// Taylor series on |r| <= pi/4: the first left-out term is below 1e-19.
double sinPoly(double r) {
  const double z = r * r;
  const double p =
      -1.0 / 6.0 +
      z * (1.0 / 120.0 +
           z * (-1.0 / 5040.0 +
                z * (1.0 / 362880.0 +
                     z * (-1.0 / 39916800.0 +
                          z * (1.0 / 6227020800.0 +
                               z * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0)))))));
  return r + r * z * p;
}

double cosPoly(double r) {
  const double z = r * r;
  const double p =
      1.0 / 24.0 +
      z * (-1.0 / 720.0 +
           z * (1.0 / 40320.0 +
                z * (-1.0 / 3628800.0 +
                     z * (1.0 / 479001600.0 +
                          z * (-1.0 / 87178291200.0 +
                               z * (1.0 / 20922789888000.0 + z * (-1.0 / 6402373705728000.0)))))));
  return 1.0 - 0.5 * z + z * z * p;
}

double sinD(double x, int shift) {
  const Quadrant a = reduce(x);
  switch ((a.q + shift) & 3) {
    case 0:
      return sinPoly(a.r);
    case 1:
      return cosPoly(a.r);
    case 2:
      return -sinPoly(a.r);
    default:
      return -cosPoly(a.r);
  }
}

// atan(t) for t >= 0: t above 1 folds to 1/t, above tan(pi/12) to the angle from pi/6; what is
// left (|t| <= 0.268) takes the series to t^33 (the next term is below 1e-20).
double atanPositive(double t) {
  const bool inverted = t > 1.0;
  if (inverted) t = 1.0 / t;
  const bool shifted = t > kTan15;
  if (shifted) t = (t * kSqrt3 - 1.0) / (t + kSqrt3);
  const double z = t * t;
  double p = 0.0;
  for (int n = 33; n >= 3; n -= 2) p = (n % 4 == 1 ? 1.0 : -1.0) / double(n) + z * p;
  double r = t + t * z * p;
  if (shifted) r += kSixthPi;
  return inverted ? kHalfPi - r : r;
}

double atan2D(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const double sign = std::signbit(y) ? -1.0 : 1.0;
  const double ay = std::fabs(y), ax = std::fabs(x);
  double a;
  if (std::isinf(ax) || std::isinf(ay)) {
    a = std::isinf(ax) && std::isinf(ay) ? kHalfPi * 0.5 : std::isinf(ay) ? kHalfPi : 0.0;
  } else if (ay == 0.0) {
    a = 0.0;
  } else if (ax == 0.0) {
    a = kHalfPi;
  } else {
    a = ay > ax ? kHalfPi - atanPositive(ax / ay) : atanPositive(ay / ax);
  }
  if (std::signbit(x)) a = kPi - a;
  return sign * a;
}

double exp2D(double t) {
  if (std::isnan(t)) return t;
  if (t > 1100.0) return HUGE_VAL;
  if (t < -1100.0) return 0.0;
  const double n = std::floor(t + 0.5);
  const double g = (t - n) * kLn2;  // |g| <= ln(2)/2: the series to g^16 is exact to 1e-20
  double p = 0.0;
  for (int k = 16; k >= 1; --k) p = 1.0 + g * p / double(k);
  return std::ldexp(p, int(n));
}

double log2D(double x) {
  if (std::isnan(x) || x < 0.0) return kNaN;
  if (x == 0.0) return -HUGE_VAL;
  if (std::isinf(x)) return x;
  int e = 0;
  double m = std::frexp(x, &e);  // 0.5 <= m < 1
  if (m < kSqrtHalf) {
    m *= 2.0;
    --e;
  }
  // ln(m) = 2 atanh(s), |s| <= 0.172: the series to s^27 leaves less than 1e-19.
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  double p = 0.0;
  for (int n = 27; n >= 3; n -= 2) p = 1.0 / double(n) + z * p;
  const double ln = 2.0 * (s + s * z * p);
  return double(e) + ln * kInvLn2;
}

}  // namespace

float sin(float x) {
  if (x == 0.f) return x;  // keeps the sign of zero
  if (!std::isfinite(x)) return float(kNaN);
  return float(sinD(x, 0));
}

float cos(float x) {
  if (!std::isfinite(x)) return float(kNaN);
  return float(sinD(x, 1));
}

float tan(float x) {
  if (x == 0.f) return x;
  if (!std::isfinite(x)) return float(kNaN);
  const Quadrant a = reduce(x);
  const double s = sinPoly(a.r), c = cosPoly(a.r);
  return float((a.q & 1) ? -c / s : s / c);
}

float asin(float x) {
  const double d = x;
  if (!(std::fabs(d) <= 1.0)) return float(kNaN);
  return float(atan2D(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float acos(float x) {
  const double d = x;
  if (!(std::fabs(d) <= 1.0)) return float(kNaN);
  return float(atan2D(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

float atan2(float y, float x) { return float(atan2D(y, x)); }

float exp2(float x) { return float(exp2D(x)); }

float log2(float x) { return float(log2D(x)); }

float pow(float x, float y) {
  const double dx = x, dy = y;
  if (dy == 0.0 || dx == 1.0) return 1.f;
  if (std::isnan(dx) || std::isnan(dy)) return float(kNaN);
  double sign = 1.0;
  if (dx < 0.0 || (dx == 0.0 && std::signbit(dx))) {
    if (std::floor(dy) != dy) return dx == 0.0 ? float(dy < 0.0 ? HUGE_VAL : 0.0) : float(kNaN);
    // An odd whole power keeps the sign (2^24 and beyond are all even as floats).
    if (std::fabs(dy) < 16777216.0 && std::fmod(dy, 2.0) != 0.0) sign = -1.0;
  }
  const double ax = std::fabs(dx);
  if (ax == 0.0) return float(sign * (dy < 0.0 ? HUGE_VAL : 0.0));
  return float(sign * exp2D(dy * log2D(ax)));
}

uint32_t digest() {
  uint32_t hash = 2166136261u;
  auto mix = [&hash](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xFFu)) * 16777619u;
  };
  uint32_t seed = 12345u;
  auto unit = [&seed] {  // 0..1 in steps of 2^-24, from a linear congruential sequence
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) * (1.f / 16777216.f);
  };
  for (int i = 0; i < 4096; ++i) {
    const float u = unit(), v = unit();
    mix(sin(u * 200.f - 100.f));
    mix(cos(u * 200.f - 100.f));
    mix(tan(u * 3.f - 1.5f));
    mix(asin(u * 2.f - 1.f));
    mix(acos(u * 2.f - 1.f));
    mix(atan2(u * 2.f - 1.f, v * 2.f - 1.f));
    mix(exp2(u * 40.f - 20.f));
    mix(log2(u * 1000.f));
    mix(pow(u * 50.f, v * 4.f - 2.f));
  }
  return hash;
}

}  // namespace eng::fp
