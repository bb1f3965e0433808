// The game clock of a displayed frame. The world always steps by exactly kStep (1/60 s) of game
// time; a displayed frame runs as many steps as the real time since the previous one asks (none at
// 120 Hz every other frame, two at 30 Hz), carrying the remainder to the next frame. After a stall
// at most kMaxSteps run and the rest is dropped, so the game never races to catch up. Real times a
// hair off a whole or half step (display jitter) count as that step, so a 60 Hz display runs one
// step every frame rather than sometimes none and then two.
#pragma once

#include <cstdint>

namespace eng {

class FixedClock {
 public:
  static constexpr double kStep = 1.0 / 60.0;  // game seconds per world step
  static constexpr int kMaxSteps = 6;          // per displayed frame: 10 Hz still plays in time

  // Adds `realSeconds` since the previous displayed frame (negative or not a number: none) and
  // returns how many world steps to run for this frame, 0..kMaxSteps.
  int advance(double realSeconds);
  // Where the displayed frame lies between the last two steps, 0..1: the share of a step that
  // real time has run past the last step. A draw that blends old and new poses uses it.
  float alpha() const { return float(pending_ / kStep); }
  // Total steps asked for since the start.
  uint64_t steps() const { return steps_; }
  // Forgets the carried remainder (after a pause: the time away is not played).
  void reset() { pending_ = 0; }

 private:
  double pending_ = 0;
  uint64_t steps_ = 0;
};

}  // namespace eng
