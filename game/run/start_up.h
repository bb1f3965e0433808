// The scene's start-up order. Managers read one another as they wake (GameManager builds the
// level, reading LevelManager, ObjectPool, EnvironmentManager, BattleManager and SceneManager), so
// the scene hands its objects over inactive and WakeScene activates them in this order: first
// every object that carries none of the ranked behaviours (runner, camera, canvas, lights...), in
// the order given, then the ranked ones in kWakeOrder. A ranked object is ranked by the first of
// its behaviours found in the table; a panel of another class takes FailedPanel's turn.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "engine/core/object.h"

namespace Velquin::Manager {

inline constexpr std::array<std::string_view, 14> kWakeOrder = {
    "LevelManager", "ObjectPool",       "EnvironmentManager", "PlayerManager", "BattleManager",
    "SceneManager", "PlayStateManager", "UIManager",          "MainPanel",     "RunningPanel",
    "GlobalPanel",  "CompletedPanel",   "FailedPanel",        "GameManager"};

// Position in kWakeOrder of the object's ranked behaviour, or -1 when it carries none.
int WakeRank(const eng::Object& o);

// Activates `objects` (each inactive, under active parents) in the start-up order above. An
// object that is already active has woken out of order: it is reported with a warning line.
void WakeScene(std::span<eng::Object* const> objects);

}  // namespace Velquin::Manager
