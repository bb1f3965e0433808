// The engine's random source: one seedable generator shared by the game (xoshiro256**), so a run
// with a given seed is reproducible on every platform. Seeded from the clock unless seeded.
#pragma once

#include <cstdint>
#include <string>

namespace eng::random {

void seed(uint64_t s);
// The seed last set (or drawn from the clock at start-up).
uint64_t currentSeed();
uint64_t next64();
// Integer in [lo, hi); returns lo when hi <= lo.
int range(int lo, int hi);
// Float in [lo, hi], both ends included.
float range(float lo, float hi);
// Float in [0, 1).
float value();
// A version-4 UUID: 36 characters, lower-case, hyphenated.
std::string uuid();

}  // namespace eng::random
