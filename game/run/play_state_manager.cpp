/*
 * Logs the requested state in yellow and then stores it, so curState() returns the new value once
 * Switch is done.
 */
#include "game/run/play_state_manager.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "game/foundation/extend.h"

namespace Velquin::Manager {

void PlayStateManager::Switch(Enum::PlayState state) {
  eng::log::info(Util::Tools::Extend::StringColor(fmt::format("切换游戏状态{0}", state),
                                                  eng::Color::yellow()));
  curState_ = state;
}

}  // namespace Velquin::Manager
