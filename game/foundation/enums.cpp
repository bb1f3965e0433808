/*
 * Turns enumeration values into text: each ToString overload returns a view of a literal for a
 * member, and any other value drops out of the switch into Unknown, which owns the text it
 * returns.
 */
#include "game/foundation/enums.h"

#include <string>
#include <unordered_map>

namespace Velquin::Enum {
namespace {

// Texts for values outside the members ("7"), kept alive for the returned views.
std::string_view Unknown(int32_t v) {
  // Rehashing leaves elements in place and nothing is erased, so earlier views survive later
  // insertions. The key is the bare number, so 7 from any enumeration shares one entry.
  static std::unordered_map<int32_t, std::string> texts;
  auto [it, _] = texts.try_emplace(v, std::to_string(v));
  return it->second;
}

}  // namespace

std::string_view ToString(ItemType v) {
  switch (v) {
    case ItemType::Ancient:
      return "Ancient";
    case ItemType::Future:
      return "Future";
    case ItemType::Trap:
      return "Trap";
  }
  // The switch has no default label, so compilers can warn when a new member lacks a case.
  return Unknown(static_cast<int32_t>(v));
}

std::string_view ToString(ChooseWay v) {
  switch (v) {
    case ChooseWay::None:
      return "None";
    case ChooseWay::Ancient:
      return "Ancient";
    case ChooseWay::Future:
      return "Future";
  }
  return Unknown(static_cast<int32_t>(v));
}

std::string_view ToString(PlayState v) {
  switch (v) {
    case PlayState::Wait:
      return "Wait";
    case PlayState::Walk:
      return "Walk";
    case PlayState::Fail:
      return "Fail";
    case PlayState::Battle:
      return "Battle";
    case PlayState::AfterBattle:
      return "AfterBattle";
    case PlayState::Win:
      return "Win";
  }
  return Unknown(static_cast<int32_t>(v));
}

std::string_view ToString(UIState v) {
  switch (v) {
    case UIState::Main:
      return "Main";
    case UIState::Running:
      return "Running";
    case UIState::Global:
      return "Global";
    case UIState::Completed:
      return "Completed";
    case UIState::Failed:
      return "Failed";
  }
  return Unknown(static_cast<int32_t>(v));
}

}  // namespace Velquin::Enum
