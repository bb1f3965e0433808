#include "game/foundation/config.h"

#include <chrono>
#include <random>

namespace Velquin::Data {
namespace {

std::vector<int32_t> PerPoint(const std::vector<int32_t>& years) {
  std::vector<int32_t> out;
  out.reserve(years.size());
  int32_t previous = Config::curYear;
  for (int32_t y : years) {
    out.push_back((y - previous) / Config::StepProgress);  // C++ division truncates toward zero
    previous = y;
  }
  return out;
}

}  // namespace

// One translation unit: these are initialised in this order, each seeing the ones before it.
Enum::ChooseWay Config::DefaultWay = Config::InitDefaultWay();
int32_t Config::curYear = 2021;
const std::vector<int32_t> Config::AncientYear{1600, -1400, -10000};
const std::vector<int32_t> Config::FutureYear{2500, 3200, 4000};
std::vector<int32_t> Config::SubYear = Config::InitSubYear();
std::vector<int32_t> Config::AddYear = Config::InitAddYear();

Enum::ChooseWay Config::InitDefaultWay() {
  // Its own generator, not the game's seeded one: the default way varies from launch to launch.
  std::random_device device;
  std::seed_seq seq{
      device(), static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
  std::mt19937 gen(seq);
  std::uniform_int_distribution<int> draw(0, 1);
  return draw(gen) == 0 ? Enum::ChooseWay::Ancient : Enum::ChooseWay::Future;
}

std::vector<int32_t> Config::InitSubYear() { return PerPoint(AncientYear); }
std::vector<int32_t> Config::InitAddYear() { return PerPoint(FutureYear); }

}  // namespace Velquin::Data
