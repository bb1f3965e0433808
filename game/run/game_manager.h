// The run controller: owns the run's signed progress (always within +-Config::TotalProgress) and
// the chosen way, and reacts to the start tap, item touches, the end of the track and restarts
// by switching the PlayState, driving the runner's track follower, rebuilding the item rows and
// telling the runner, panels, era environment and haptics. It builds the first level as it wakes,
// so every manager it reads must have woken before it (run/start_up.h gives that order).
#pragma once

#include "engine/core/object.h"
#include "engine/platform/haptics.h"
#include "game/foundation/callback.h"
#include "game/foundation/enums.h"
#include "game/foundation/singleton.h"

namespace eng {
class TrackFollower;
}
namespace Velquin::Behaviour {
class PlayerBehaviour;
}

namespace Velquin::Manager {

class GameManager : public Singleton<GameManager> {
 public:
  ENG_COMPONENT(GameManager)

  // Signed progress of the run: positive towards the future.
  int Progress = 0;

  Enum::ChooseWay chooseWay() const { return chooseWay_; }
  // Why the last failed run failed; None before the first failure.
  enum class FailCause { None, Trap, WrongWay };
  FailCause failCause() const { return failCause_; }

  // The title panel's start tap: Wait -> Walk, the follower starts at 0.02 with speed 3.
  // Ignored in any other state.
  void GameStart();
  // The runner touched an item (only while walking). The first Ancient or Future item of a run
  // chooses the way and lays the rows out again for it; a trap fails the run.
  void TriggerItem(Enum::ItemType type, int point, eng::Object* go, bool destoryFather);
  // The runner reached relative position 0.97: fail on a progress of the wrong sign (0 is wrong
  // for both ways), otherwise open the end door and start the battle.
  void ReachEnd();
  // Back to Wait for a new run; after a failure the rows are laid out again for the failed way.
  void Restart();
  // One haptic pulse of `kind`, when "VibratorEnable" reads 1.
  void HapticVibrator(eng::HapticKind kind);

  // The follower carrying the runner and the runner, found at wake (null before).
  eng::TrackFollower* follower() const;
  Velquin::Behaviour::PlayerBehaviour* runner() const;

 protected:
  void onWake() override;
  void onFirstFrame() override;

 private:
  // Made in ReachEnd, run when the runner has reached its battle position.
  void OnEndDoorReached();

  eng::Ref<eng::TrackFollower> splineController;
  eng::Ref<Velquin::Behaviour::PlayerBehaviour> player;
  // Relative track position of every run's start, and the follower speed during a run.
  static constexpr float Position = 0.02f;
  static constexpr float Speed = 3.0f;
  Enum::ChooseWay chooseWay_ = Enum::ChooseWay::None;
  FailCause failCause_ = FailCause::None;
  Velquin::Callback endDoorCallback_;
};

}  // namespace Velquin::Manager
