// Elementary functions the game's simulation steps with, computed by the engine itself from IEEE
// additions, multiplications, divisions and square roots only (in double precision, rounded once
// to float), so they give the same bits natively and in the web page: the two C libraries round
// sinf and cosf differently for about one argument in eighty, asinf one in eleven, tanf one in
// seven (atan2f, acosf, powf less often), enough for a browser recording to drift in its replay.
// Results are the float nearest the exact value but for rare halfway cases; angles in radians.
// Arguments beyond about a million radians lose accuracy (never determinism).
#pragma once

#include <cstdint>

namespace eng::fp {

float sin(float x);
float cos(float x);
float tan(float x);
float asin(float x);  // NaN outside -1..1
float acos(float x);  // NaN outside -1..1
float atan2(float y, float x);
float exp2(float x);
float log2(float x);  // -inf at 0, NaN below
// x to the power y; a negative x takes whole-number powers only (NaN otherwise).
float pow(float x, float y);

// A digest of every function's results over a fixed spread of arguments (FNV-1a of the bits):
// the same number on every platform. The native tests and the browser probe compare it with the
// one value written in both (tests/engine/fp_math_test.cpp, tests/web/probe.test.js).
uint32_t digest();

}  // namespace eng::fp
