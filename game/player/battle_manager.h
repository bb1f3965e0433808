// The boss battle: knows the two fighters, exchanges the blows raised by the fighters' animation
// events, holds the hit-point fractions shown by the in-run display, the coins won and the flag
// that blocks taps while an attack animation runs, and ends the battle when the boss falls
// (AfterBattle, the boss's flight onto the marker of the coins won, then Win).
#pragma once

#include <string>

#include "engine/core/object.h"
#include "game/foundation/callback.h"
#include "game/foundation/singleton.h"

namespace Velquin::Behaviour {
class PlayerBehaviour;
class EmenyBehaviour;
}  // namespace Velquin::Behaviour

namespace Velquin::Manager {

class BattleManager : public Singleton<BattleManager> {
 public:
  ENG_COMPONENT(BattleManager)

  // The runner (the object tagged "Player"), found when the manager wakes.
  eng::Ref<Velquin::Behaviour::PlayerBehaviour> player;
  // Hit points / 100 after the last hit (1 after SetEmeny).
  float playerPercent = 0.f;
  float emenyPercent = 0.f;
  // Coins won in the last won battle.
  int HitCoin = 0;
  // True while an attack animation runs; taps are ignored then.
  bool IsAnimation = false;

  // The boss = the active object tagged "Emeny"; both fractions back to 1.
  void SetEmeny();
  // One accepted tap: the runner attacks, a medium haptic pulse follows in Battle.
  void PlayerBattle();
  // One blow: "player" hits the runner, any other name the boss.
  void GetDamager(const std::string& name);
  // The boss strikes back.
  void EmenyAttack();

  // The boss found by the last SetEmeny (null before).
  Velquin::Behaviour::EmenyBehaviour* emenyBehaviour() const;

 protected:
  void onWake() override;

 private:
  void OnEmenyDie();
  void OnWinAction();
  void OnWinCallback();

  eng::Ref<Velquin::Behaviour::EmenyBehaviour> emeny;
  // Made once and shared by all later uses.
  Velquin::Callback attackHaptic_;
  Velquin::Callback winCallback_;
};

}  // namespace Velquin::Manager
