// The engine's own elementary functions: the float nearest the exact value (the double-precision
// C library's result, rounded) for nearly every argument and never more than one unit in the last
// place off, the special values the C functions give, and the same bits on every platform (the
// digest the browser probe reports too).
#include "engine/core/fp_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Maps a float to an integer that rises with its value, so neighbouring floats differ by 1 and a
// plain subtraction counts units in the last place. Negative floats have bit patterns that grow
// with magnitude, so they are mirrored around the smallest int: -0.f has exactly that pattern and
// becomes 0, the same as 0.f, and the next float below it becomes -1.
int32_t ordered(float v) {
  int32_t i;
  std::memcpy(&i, &v, sizeof i);
  return i < 0 ? std::numeric_limits<int32_t>::min() - i : i;
}

TEST(FpMath, NearlyAlwaysTheNearestFloatAndNeverMoreThanOneUnitOff) {
  // Single-argument rows ignore the second value. The pow row builds its exponent in float on both
  // sides, so that both functions get the same rounded exponent and only the power itself is
  // compared.
  const struct {
    const char* name;
    std::function<float(float, float)> ours;
    std::function<double(double, double)> exact;
    float lo, hi;  // the first argument's range (the second one's is -1..1 or 0..4)
  } cases[] = {
      {"sin", [](float x, float) { return eng::fp::sin(x); },
       [](double x, double) { return std::sin(x); }, -400.f, 400.f},
      {"cos", [](float x, float) { return eng::fp::cos(x); },
       [](double x, double) { return std::cos(x); }, -400.f, 400.f},
      {"tan", [](float x, float) { return eng::fp::tan(x); },
       [](double x, double) { return std::tan(x); }, -1.5f, 1.5f},
      {"asin", [](float x, float) { return eng::fp::asin(x); },
       [](double x, double) { return std::asin(x); }, -1.f, 1.f},
      {"acos", [](float x, float) { return eng::fp::acos(x); },
       [](double x, double) { return std::acos(x); }, -1.f, 1.f},
      {"atan2", [](float y, float x) { return eng::fp::atan2(y, x); },
       [](double y, double x) { return std::atan2(y, x); }, -1.f, 1.f},
      {"exp2", [](float x, float) { return eng::fp::exp2(x); },
       [](double x, double) { return std::exp2(x); }, -30.f, 30.f},
      {"log2", [](float x, float) { return eng::fp::log2(x); },
       [](double x, double) { return std::log2(x); }, 1e-6f, 1e6f},
      {"pow", [](float x, float y) { return eng::fp::pow(x, 2.f * y + 2.f); },
       [](double x, double y) { return std::pow(x, double(2.f * float(y) + 2.f)); }, 0.f, 60.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kCount = 200000;
    int exact = 0, worst = 0;
    // The fixed seed restarts for each function, so every run tries the same arguments. The
    // unsigned multiplication wraps modulo 2^32, which the generator relies on.
    uint32_t seed = 7;
    for (int i = 0; i < kCount; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits divided by 2^24 give a fraction from 0 to just under 1. A float holds 24
      // significant bits, so that fraction is exact before it is scaled to the range.
      const float x = c.lo + (c.hi - c.lo) * (float(seed >> 8) / 16777216.f);
      seed = seed * 1664525u + 1013904223u;
      // Dividing by 2^23 instead gives 0 to just under 2, hence -1 to just under 1 here and 0 to
      // just under 4 for the exponent of pow.
      const float y = float(seed >> 8) / 8388608.f - 1.f;
      const float want = float(c.exact(x, y));
      const float got = c.ours(x, y);
      const int off = std::abs(ordered(got) - ordered(want));
      exact += off == 0;
      worst = std::max(worst, off);
    }
    EXPECT_LE(worst, 1);
    // With 200000 samples this allows 20 results that are not the nearest float. Each of those
    // must still be within one unit, by the check above.
    EXPECT_GE(exact, kCount - kCount / 10000) << "of " << kCount;
  }
}

TEST(FpMath, SpecialValuesAreTheCLibrarys) {
  const float inf = std::numeric_limits<float>::infinity();
  const float pi = 3.14159265f, half = 1.57079633f;
  const struct {
    float got, want;
  } cases[] = {
      {eng::fp::sin(0.f), 0.f},
      {eng::fp::cos(0.f), 1.f},
      {eng::fp::tan(0.f), 0.f},
      {eng::fp::asin(1.f), half},
      {eng::fp::asin(-1.f), -half},
      {eng::fp::acos(1.f), 0.f},
      {eng::fp::acos(-1.f), pi},
      {eng::fp::atan2(0.f, 1.f), 0.f},
      {eng::fp::atan2(0.f, -1.f), pi},
      {eng::fp::atan2(-0.f, -1.f), -pi},
      {eng::fp::atan2(1.f, 0.f), half},
      {eng::fp::atan2(-1.f, -0.f), -half},
      {eng::fp::atan2(1.f, inf), 0.f},
      {eng::fp::atan2(1.f, -inf), pi},
      {eng::fp::atan2(inf, inf), pi / 4.f},
      {eng::fp::atan2(-inf, -inf), -3.f * pi / 4.f},
      {eng::fp::exp2(3.f), 8.f},
      {eng::fp::exp2(-1.f), 0.5f},
      {eng::fp::exp2(200.f), inf},
      {eng::fp::exp2(-200.f), 0.f},
      {eng::fp::log2(8.f), 3.f},
      {eng::fp::log2(1.f), 0.f},
      {eng::fp::log2(0.f), -inf},
      {eng::fp::log2(inf), inf},
      {eng::fp::pow(9.f, 0.5f), 3.f},
      {eng::fp::pow(2.f, 10.f), 1024.f},
      {eng::fp::pow(-2.f, 3.f), -8.f},
      {eng::fp::pow(-2.f, 2.f), 4.f},
      {eng::fp::pow(0.f, 2.f), 0.f},
      {eng::fp::pow(0.f, -1.f), inf},
      {eng::fp::pow(5.f, 0.f), 1.f},
      {eng::fp::pow(1.f, 1e9f), 1.f},
  };
  // The comparison is exact, with no tolerance, but it takes -0.f and 0.f as equal. The sign of a
  // zero result therefore needs the separate signbit check below.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  EXPECT_TRUE(std::signbit(eng::fp::sin(-0.f)));
  // NaN compares unequal even to itself, so these cases cannot sit in the table. They cover
  // arguments outside a function's domain and NaN passed in.
  for (float nan : {eng::fp::sin(inf), eng::fp::cos(-inf), eng::fp::tan(inf), eng::fp::asin(1.5f),
                    eng::fp::acos(-2.f), eng::fp::log2(-1.f), eng::fp::pow(-2.f, 0.5f),
                    eng::fp::atan2(std::nanf(""), 1.f), eng::fp::sin(std::nanf(""))})
    EXPECT_TRUE(std::isnan(nan));
}

// Unlike the sampled test, this one leaves no room for a single differing bit in the digest. A
// deliberate change to it has to be made in the web test as well.
TEST(FpMath, TheSameBitsOnEveryPlatform) {
  // The same value is in tests/web/probe.test.js: the page's build must give it too.
  EXPECT_EQ(eng::fp::digest(), 0x5c12262bu);
}

}  // namespace
