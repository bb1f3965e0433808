// Holds the run's PlayState. It changes only through Switch, which writes the yellow log line
// "切换游戏状态{0}" (member name) on every switch, also a switch to the current state.
// Transitions: Wait->Walk (GameStart), Walk->Fail (trap / wrong sign at the end), Walk->Battle
// (end reached otherwise), Battle->AfterBattle and AfterBattle->Win (battle), Fail|Win->Wait
// (Restart).
#pragma once

#include "game/foundation/enums.h"
#include "game/foundation/singleton.h"

namespace Velquin::Manager {

class PlayStateManager : public Singleton<PlayStateManager> {
 public:
  ENG_COMPONENT(PlayStateManager)

  Enum::PlayState curState() const { return curState_; }
  // Logs the switch and stores `state`.
  void Switch(Enum::PlayState state);

 private:
  Enum::PlayState curState_ = Enum::PlayState::Wait;
};

}  // namespace Velquin::Manager
