/*
 * Draws all values from one lazily built generator state, so each call advances the sequence for
 * every other caller. next64 is the only function that steps it; the ranges, fractions and UUIDs
 * reshape its output, and seed rebuilds the state so that the same calls repeat the same results.
 */
#include "engine/core/random.h"

#include <chrono>

namespace eng::random {
namespace {

struct State {
  uint64_t s[4];
  uint64_t seed;
};

uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void reseed(State& st, uint64_t s) {
  st.seed = s;
  // Chained splitmix calls spread one seed over four differing words, so even seed 0 avoids the
  // all-zero state, from which next64 would yield nothing but 0.
  uint64_t x = s;
  for (auto& w : st.s) w = splitmix(x);
}

State& state() {
  static State st = [] {
    State s{};
    reseed(s, static_cast<uint64_t>(
                  std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return s;
  }();
  return st;
}

inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void seed(uint64_t s) { reseed(state(), s); }
uint64_t currentSeed() { return state().seed; }

uint64_t next64() {
  auto& s = state().s;
  const uint64_t result = rotl(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

int range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Widened before subtracting, since hi - lo can overflow int. For lo -3 and hi 4 the span is 7,
  // and a draw of 9 gives -3 + 2 = -1.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  // Rejection sampling keeps the draw uniform.
  const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  uint64_t v;
  do v = next64();
  while (v >= limit);
  return static_cast<int>(lo + static_cast<int64_t>(v % span));
}

// A float holds 24 bits exactly, so the largest result is 16777215/16777216, still below 1.
float value() { return static_cast<float>(next64() >> 40) * (1.0f / 16777216.0f); }

float range(float lo, float hi) {
  // 24 random bits mapped onto [0, 1] inclusive.
  const float t = static_cast<float>(next64() >> 40) * (1.0f / 16777215.0f);
  return lo + (hi - lo) * t;
}

std::string uuid() {
  uint64_t a = next64(), b = next64();
  a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
  b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant 10
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  auto put = [&](uint64_t v, int nibbles) {
    for (int i = nibbles - 1; i >= 0; --i) out += kHex[(v >> (i * 4)) & 0xF];
  };
  put(a >> 32, 8);
  out += '-';
  put((a >> 16) & 0xFFFF, 4);
  out += '-';
  put(a & 0xFFFF, 4);
  out += '-';
  put(b >> 48, 4);
  out += '-';
  put(b & 0xFFFFFFFFFFFFull, 12);
  return out;
}

}  // namespace eng::random
