// The runner (tag "Player"), a child of the object carrying the track follower. Each frame it
// steers, keeps the in-run display over itself and updates its avatar stage while walking,
// reports the end of the track once per arrival (relative position 0.97), and in the battle turns
// taps (pointer press or Space) into attacks once 3 s of battle time have passed. It also plays
// the effects and animations the run controller asks for and holds the coin balance in memory.
#pragma once

#include <span>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/foundation/callback.h"
#include "game/player/battle_behaviour.h"

namespace eng {
class TrackFollower;
class ParticleEffect;
class Collider;
}  // namespace eng

namespace Velquin::Behaviour {

class PlayerBehaviour : public BattleBehaviour {
 public:
  ENG_COMPONENT(PlayerBehaviour)

  // Relative track position at and beyond which the end of the track is reported.
  static constexpr float kEndPosition = 0.97f;
  // Seconds of battle before taps attack.
  static constexpr float kBattleTapDelay = 3.0f;

  // Colours of effects that follow the chosen way / rising stages, and of the opposite.
  eng::Color PlusColor;
  eng::Color SubColor;
  // Coin balance in memory (loaded from "VLQCoin" when the runner wakes).
  int Coin = 0;
  int have = 0;
  // Current avatar stage, -3..3, negative on the ancient side.
  int lastLevel = 0;

  // Effects set with the scene (objects inside the runner's hierarchy).
  void setItemFX(eng::ParticleEffect* fx);
  void setLevelFX(eng::ParticleEffect* fx);
  void setHitFX(eng::ParticleEffect* fx);

  // Item pick-up effect: PlusColor for id 1, SubColor otherwise (each child's alpha kept).
  void PlayItemFX(int id);
  // Stage-change effect: colours "CenterGlow", plays, fires "rotate".
  void PlayLevelFX(eng::Color color);
  void Walk(bool walk);
  // true: win pose; false: the reset for a new run (position, stage, HP, ATK, battle timer).
  void Win(bool play);
  // Battle stance, the stage's weapon, ATK raised by 5 per stage.
  void BattleIdle();
  // Faces forward, fires the stage's attack trigger, then calls `action` if set.
  void Attack(Velquin::Callback action);
  // Takes `damager` hit points, fires a "gethurt{1..3}" trigger, plays the hit effect.
  void GetHurt(float damager);
  // true: fail pose; false: the reset of the stage and the models.
  void Fail(bool fail);

  void remapRefs(const eng::RefRemap& r) override;

 protected:
  void onWake() override;

 private:
  void onFirstFrame() override;
  void onUpdate() override;
  void onTriggerEnter(eng::Collider& other) override;

  // The stage update while walking: follows GameManager.Progress.
  void Bianshen();
  // Index of the first entry of `range` greater than `num`; 3 when none is.
  int RangeLevel(int num, std::span<const int> range);
  void attack(const std::string& name);

  eng::Ref<eng::TrackFollower> controller;
  Velquin::Callback OnSlideController;
  eng::Ref<eng::ParticleEffect> itemFX;
  eng::Ref<eng::ParticleEffect> LevelFX;
  eng::Ref<eng::ParticleEffect> HitFX;
  bool once = false;
  float _time = 0.f;
};

}  // namespace Velquin::Behaviour
