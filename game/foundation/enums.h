// The four enumerations every subsystem shares. Values are fixed (32-bit signed); a value prints
// as its member name (ToString, operator<<, fmt), which is what log lines show.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <ostream>
#include <string_view>

namespace Velquin::Enum {

// Kind of a track item.
enum class ItemType : int32_t { Ancient = 0, Future = 1, Trap = 2 };
// The direction in time the player picked for the current run.
enum class ChooseWay : int32_t { None = 0, Ancient = 1, Future = 2 };
// The state of the run (transitions: run/play_state_manager.h).
enum class PlayState : int32_t {
  Wait = 0,
  Walk = 1,
  Fail = 2,
  Battle = 3,
  AfterBattle = 4,
  Win = 5
};
// Key of each interface panel and of the current panel.
enum class UIState : int32_t { Main = 0, Running = 1, Global = 2, Completed = 3, Failed = 4 };

// Member name of a value; the decimal value for a value outside the members.
std::string_view ToString(ItemType v);
std::string_view ToString(ChooseWay v);
std::string_view ToString(PlayState v);
std::string_view ToString(UIState v);

inline std::ostream& operator<<(std::ostream& os, ItemType v) { return os << ToString(v); }
inline std::ostream& operator<<(std::ostream& os, ChooseWay v) { return os << ToString(v); }
inline std::ostream& operator<<(std::ostream& os, PlayState v) { return os << ToString(v); }
inline std::ostream& operator<<(std::ostream& os, UIState v) { return os << ToString(v); }

}  // namespace Velquin::Enum

// fmt prints the enumerations by member name, so "{0}" formats take them as they are.
template <class E>
requires(std::is_same_v<E, Velquin::Enum::ItemType> ||
         std::is_same_v<E, Velquin::Enum::ChooseWay> ||
         std::is_same_v<E, Velquin::Enum::PlayState> ||
         std::is_same_v<E, Velquin::Enum::UIState>) struct fmt::formatter<E>
    : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(E v, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(Velquin::Enum::ToString(v), ctx);
  }
};
