// The game's tuning numbers: the progress bound, the era band width, the fighters' base values, the
// shown calendar year and the year-per-point tables. Static, set once before the game starts, in
// declaration order (the tables read the values above them); only curYear changes at run time.
#pragma once

#include <cstdint>
#include <vector>

#include "game/foundation/enums.h"

namespace Velquin::Data {

class Config {
 public:
  Config() = delete;

  // The way assumed before the player chooses; drawn once per launch, never None.
  static Enum::ChooseWay DefaultWay;
  // Bound of the run's progress: it stays within -150..+150.
  static constexpr int32_t TotalProgress = 150;
  // Width of one era band of progress (bands 0..49, 50..99, 100..149 of the magnitude).
  static constexpr int32_t StepProgress = 50;
  static constexpr float BaseATK = 20.0f;
  static constexpr float BaseHP = 100.0f;
  // The calendar year shown by the in-run display (owned by it).
  static int32_t curYear;
  // Calendar years reached at progress -50, -100, -150 and +50, +100, +150.
  static const std::vector<int32_t> AncientYear;
  static const std::vector<int32_t> FutureYear;
  // Calendar years per progress point in the ancient / future era bands 0, 1, 2.
  static std::vector<int32_t> SubYear;
  static std::vector<int32_t> AddYear;

  // Ancient or Future, one half each, from a generator seeded differently on every launch.
  static Enum::ChooseWay InitDefaultWay();
  // (year[i] - previous) / StepProgress for each entry, previous = curYear for the first one;
  // the division truncates toward zero ((1600 - 2021) / 50 = -8, not -9).
  static std::vector<int32_t> InitSubYear();
  static std::vector<int32_t> InitAddYear();
};

}  // namespace Velquin::Data
