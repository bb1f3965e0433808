/*
 * Runs the runner from the current play state: walking steers, matches the stage to the run's
 * progress and passes item touches on, while battle counts time and turns taps into attacks.
 * Outcomes go to the manager singletons, which call back here for poses and effects. lastLevel
 * ties the parts together, choosing the weapon, the attack and the ATK bonus. PlayerManager
 * replaces animator at each switch, so a flag or trigger reaches the old or the new model
 * depending on which side of SwitchPlayer it is set.
 */
#include "game/player/player_behaviour.h"

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/spline/track_follower.h"
#include "game/foundation/config.h"
#include "game/foundation/extend.h"
#include "game/foundation/save_extend.h"
#include "game/player/battle_manager.h"
#include "game/player/player_manager.h"
#include "game/player/slide_controller.h"
#include "game/run/game_manager.h"
#include "game/run/play_state_manager.h"
#include "game/sound/sound_board.h"
#include "game/ui/ui_manager.h"
#include "game/world/object_behaviour.h"

namespace Velquin::Behaviour {

using Velquin::Data::Config;
using Velquin::Enum::PlayState;
using Velquin::Enum::UIState;
using Velquin::Manager::BattleManager;
using Velquin::Manager::GameManager;
using Velquin::Manager::PlayerManager;
using Velquin::Manager::PlayStateManager;
using Velquin::Manager::UIManager;

namespace {
// The particle effect on `o`; an error naming the object when it has none.
eng::ParticleEffect& effectOn(eng::Object* o, const char* what) {
  if (!o) throw std::runtime_error(std::string("PlayerBehaviour: missing ") + what);
  eng::ParticleEffect* fx = o->get<eng::ParticleEffect>();
  if (!fx) throw std::runtime_error("PlayerBehaviour: no particle effect on " + o->path());
  return *fx;
}
// `c`'s red, green and blue with the alpha of `keep`.
eng::Color withAlpha(const eng::Color& c, const eng::Color& keep) {
  return {c.r, c.g, c.b, keep.a};
}
}  // namespace

void PlayerBehaviour::setItemFX(eng::ParticleEffect* fx) { itemFX = fx; }
void PlayerBehaviour::setLevelFX(eng::ParticleEffect* fx) { LevelFX = fx; }
void PlayerBehaviour::setHitFX(eng::ParticleEffect* fx) { HitFX = fx; }

void PlayerBehaviour::remapRefs(const eng::RefRemap& r) {
  r(animator);
  r(controller);
  r(itemFX);
  r(LevelFX);
  r(HitFX);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void PlayerBehaviour::onWake() {
  // The stored balance; an absent key is a balance of 0 (Get's int default would read 1).
  Coin = eng::Prefs::get().has("VLQCoin")
             ? Util::Tools::SaveExtend::Get<int>("VLQCoin", Util::Tools::SaveExtend::kInt)
             : 0;
  // The follower moves the parent along the track while steering shifts this object's local x, so
  // neither overwrites the other.
  eng::Object* parent = object().parent();
  controller = parent ? parent->get<eng::TrackFollower>() : nullptr;
}

// SwitchPlayer needs the references PlayerManager looks up as it wakes, and it is what gives the
// runner its first animator.
void PlayerBehaviour::onFirstFrame() {
  eng::Ref<Velquin::Controller::SlideController> slide =
      object().get<Velquin::Controller::SlideController>();
  if (!slide) throw std::runtime_error("PlayerBehaviour: no SlideController on " + object().path());
  OnSlideController = [slide] { slide->OnSlideController(); };
  PlayerManager::Instance()->SwitchPlayer(0);
}

void PlayerBehaviour::onUpdate() {
  PlayStateManager* states = PlayStateManager::Instance();
  if (states->curState() == PlayState::Walk) {
    // Steering comes first so that the display is placed over the position the runner has after
    // this frame's move.
    Velquin::Invoke(OnSlideController);
    UIManager::Instance()->UpdateUIPos(UIState::Running);
    Bianshen();
  }
  // The end of the track, once per arrival in whatever state.
  if (controller->relativePosition() >= kEndPosition && !once) {
    once = true;
    GameManager::Instance()->ReachEnd();
  }
  // A new run starts at 0.02, below the threshold, which arms the report again.
  if (controller->relativePosition() < kEndPosition) once = false;

  // The state is read afresh because ReachEnd, just above, may have switched to Battle in this
  // same frame.
  if (states->curState() == PlayState::Battle) {
    UIManager::Instance()->UpdateUIPos(UIState::Running);
    // The delay is tested against the time before this frame: with 2.99 stored and a delta of
    // 0.02, this tap is still lost, and the next frame tests 3.01.
    const float t = _time;
    _time = t + eng::time::delta();
    const eng::Input& in = eng::input();
    // Taps are polled, not queued: one too early or during an attack is lost.
    if (t >= kBattleTapDelay && (in.pointerPressed() || in.keyPressed(eng::Key::Space)) &&
        !BattleManager::Instance()->IsAnimation) {
      BattleManager::Instance()->PlayerBattle();
    }
    UIManager::Instance()->UpdateUIData(UIState::Running);
  }
}

void PlayerBehaviour::onTriggerEnter(eng::Collider& other) {
  // Also drops further touches once a trap has switched the state to Fail.
  if (PlayStateManager::Instance()->curState() != PlayState::Walk) return;
  // An exception from the lookup or from TriggerItem ends here as a log line; steps TriggerItem
  // had already taken stay done.
  try {
    eng::Object& go = other.object();
    ObjectBehaviour* item = go.get<ObjectBehaviour>();
    if (!item) throw std::runtime_error("no ObjectBehaviour on " + go.path());
    GameManager::Instance()->TriggerItem(item->type, item->point, &go, item->destoryFather);
  } catch (const std::exception& e) {
    eng::log::info(Util::Tools::Extend::StringColor(e.what(), eng::Color::red()));
  }
}

// ---- avatar stages -----------------------------------------------------------------------------

int PlayerBehaviour::RangeLevel(int num, std::span<const int> range) {
  // Entries must ascend. An entry equal to num is not greater, so a progress of exactly 100 is
  // already past the bound of 100.
  for (size_t i = 0; i < range.size(); ++i)
    if (range[i] > num) return static_cast<int>(i);
  return 3;
}

// The stage comes from the size of the progress and gets its sign back afterwards: -TotalProgress
// has no greater bound, gives 3 and becomes -3.
void PlayerBehaviour::Bianshen() {
  const int progress = GameManager::Instance()->Progress;
  static constexpr std::array<int, 3> kRange = {Config::StepProgress, 100, Config::TotalProgress};
  int s = RangeLevel(std::abs(progress), kRange);
  if (GameManager::Instance()->Progress < 0) s = -s;
  if (s == lastLevel) return;
  PlayerManager::Instance()->SwitchPlayer(s);
  // lastLevel must still hold the old stage here. The colour compares signed stages but the sound
  // compares their sizes: from -1 to -2 the effect takes SubColor while the cue is StageUp.
  PlayLevelFX(lastLevel < s ? PlusColor : SubColor);
  Sound::SoundBoard::Play(
      std::abs(s) > std::abs(lastLevel) ? Sound::Cue::StageUp : Sound::Cue::StageDown,
      Sound::SoundBoard::StagePitch(s));
  // The switch has replaced animator, so the walk flag has to be set on the new model's one.
  Walk(true);
  lastLevel = s;
}

// ---- effects and animations ---------------------------------------------------------------------

void PlayerBehaviour::PlayItemFX(int id) {
  const eng::Color c = id == 1 ? PlusColor : SubColor;
  eng::Object& root = itemFX->object();
  // Each direct child needs a particle effect of its own; one without it throws before anything
  // plays.
  for (eng::Object* child : root.children()) {
    eng::ParticleEffect& fx = effectOn(child, "item effect child");
    fx.setStartColor(withAlpha(c, fx.startColor()));
  }
  itemFX->play();
}

void PlayerBehaviour::PlayLevelFX(eng::Color color) {
  eng::ParticleEffect& glow =
      effectOn(LevelFX->object().find("CenterGlow"), "child \"CenterGlow\"");
  glow.setStartColor(withAlpha(color, glow.startColor()));
  LevelFX->play();
  animator->setTrigger("rotate");
}

void PlayerBehaviour::Walk(bool walk) { animator->setBool("walk", walk); }

void PlayerBehaviour::Fail(bool fail) {
  // Set before the switch below, so on a reset the flag is cleared on the model that failed and
  // not on the stage 0 model.
  animator->setBool("fail", fail);
  if (fail) return;
  have = 0;
  lastLevel = 0;
  PlayerManager::Instance()->SwitchPlayer(0);
  PlayerManager::Instance()->ResetPlayersTrans();
}

void PlayerBehaviour::Win(bool play) {
  animator->setBool("win", play);
  animator->setBool("battleidle", false);
  // Must come before lastLevel is zeroed, since ShowWeapon does nothing for stage 0.
  PlayerManager::Instance()->ShowWeapon(lastLevel, false);
  if (play) return;
  if (eng::Object* parent = object().parent()) parent->setLocalPosition({0.f, 0.f, 0.f});
  // Takes back the sideways shift that steering added to the local position.
  object().setLocalPosition({0.f, 0.f, 0.f});
  object().setLocalRotation(eng::Quat(1.f, 0.f, 0.f, 0.f));
  PlayerManager::Instance()->ResetPlayersTrans();
  have = 0;
  lastLevel = 0;
  _time = 0.f;
  HP = Config::BaseHP;
  ATK = Config::BaseATK;
  PlayerManager::Instance()->SwitchPlayer(0);
}

// ---- battle ------------------------------------------------------------------------------------

void PlayerBehaviour::BattleIdle() {
  animator->setBool("battleidle", true);
  PlayerManager::Instance()->ShowWeapon(lastLevel, true);
  // Stage -3 adds 15, the same as stage 3. The bonus goes on top of the current ATK, so Win(false)
  // has to restore BaseATK between battles or the bonuses would pile up.
  ATK = ATK + 5.f * static_cast<float>(std::abs(lastLevel));
}

void PlayerBehaviour::Attack(Velquin::Callback action) {
  object().setLocalEulerAngles({0.f, 0.f, 0.f});
  // format_to_n writes no terminator; capping it at 15 characters leaves room for the one stored
  // at the returned end.
  char name[16];
  const char* text;
  // Stage 2 has one fixed trigger; the others draw a number whose upper bound is excluded, so
  // range(1, 3) gives jian1 or jian2. Stages -1, 0 and 1 share the default.
  switch (lastLevel) {
    case 2:
      text = "qiang1";
      break;
    case 3:
    case -2:
      *fmt::format_to_n(name, sizeof name - 1, "jian{}", eng::random::range(1, 3)).out = '\0';
      text = name;
      break;
    case -3:
      *fmt::format_to_n(name, sizeof name - 1, "zhang{}", eng::random::range(1, 3)).out = '\0';
      text = name;
      break;
    default:
      *fmt::format_to_n(name, sizeof name - 1, "quan{}", eng::random::range(1, 4)).out = '\0';
      text = name;
      break;
  }
  attack(text);
  // Called as soon as the trigger is set, without waiting for the animation.
  Velquin::Invoke(action);
}

void PlayerBehaviour::attack(const std::string& name) {
  triggers.push(name);
  animator->setTrigger(name);
}

// HP is not held at zero: 10 less a hit of 15 leaves -5, so a test for defeat has to accept
// negative values.
void PlayerBehaviour::GetHurt(float damager) {
  HP = HP - damager;
  char name[16];
  *fmt::format_to_n(name, sizeof name - 1, "gethurt{}", eng::random::range(1, 4)).out = '\0';
  triggers.emplace(name);
  animator->setTrigger(name);
  HitFX->play();
}

}  // namespace Velquin::Behaviour
