// The runner's avatar stages: the seven stage models (stages -3..3, entry stage + 3) and the four
// weapons (stages -2, -3, 2, 3 in entries 0, 1, 2, 3). Exactly one model is active once the
// runner has had its first frame; its animation controller is the runner's animator and its
// transform the one the steering leans.
#pragma once

#include <vector>

#include "engine/core/object.h"
#include "game/foundation/singleton.h"

namespace Velquin::Behaviour {
class PlayerBehaviour;
}
namespace Velquin::Controller {
class SlideController;
}

namespace Velquin::Manager {

class PlayerManager : public Singleton<PlayerManager> {
 public:
  ENG_COMPONENT(PlayerManager)

  // Set with the scene: the seven stage models, then the four weapons, in table order.
  void setPlayers(std::vector<eng::Object*> models);
  void setWeapons(std::vector<eng::Object*> weapons);

  // Makes the model of stage `level` (-3..3) the active one; std::out_of_range outside.
  void SwitchPlayer(int level);
  // Shows or hides the weapon of stage `level`; nothing for stages -1, 0, 1 and others.
  void ShowWeapon(int level, bool active);
  // Every stage model's local rotation back to identity (undoes the steering lean).
  void ResetPlayersTrans();

  // Index in the model list of the active stage model (3 before any switch).
  int curPlayerIndex() const { return curPlayer; }

  void remapRefs(const eng::RefRemap& r) override;

 protected:
  void onWake() override;

 private:
  eng::Ref<Velquin::Behaviour::PlayerBehaviour> playerBehaviour;
  eng::Ref<Velquin::Controller::SlideController> slideController;
  std::vector<eng::Ref<eng::Object>> players;
  std::vector<eng::Ref<eng::Object>> weapons;
  int curPlayer = 3;
};

}  // namespace Velquin::Manager
