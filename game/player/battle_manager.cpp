/*
 * Runs the boss battle as a chain of callbacks. A tap starts the runner's attack, clip events come
 * back through GetDamager, and the blow that fells the boss calls OnEmenyDie, which counts the
 * coins and hands OnWinAction and OnWinCallback to the scene's flight. SetEmeny has to run before
 * the first blow or counter-attack, because emeny is null until then.
 */
#include "game/player/battle_manager.h"

#include <cstdlib>
#include <stdexcept>

#include "engine/core/world.h"
#include "engine/fx/hit_feedback.h"
#include "engine/platform/haptics.h"
#include "engine/render/camera.h"
#include "game/foundation/config.h"
#include "game/player/emeny_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/run/play_state_manager.h"
#include "game/sound/sound_board.h"
#include "game/ui/ui_manager.h"
#include "game/world/scene_manager.h"

namespace Velquin::Manager {

using Velquin::Enum::PlayState;
using Velquin::Enum::UIState;

namespace {
// Throws instead of returning null, so callers can dereference the result directly.
eng::Object& tagged(const char* tag) {
  eng::Object* o = eng::World::current().findWithTag(tag);
  if (!o)
    throw std::runtime_error(std::string("BattleManager: no active object tagged \"") + tag + "\"");
  return *o;
}
}  // namespace

// The base step comes first, and the lookup follows on a duplicate too, so waking without an
// active "Player" object throws.
void BattleManager::onWake() {
  Singleton<BattleManager>::onWake();
  player = tagged("Player").get<Velquin::Behaviour::PlayerBehaviour>();
}

Velquin::Behaviour::EmenyBehaviour* BattleManager::emenyBehaviour() const { return emeny.get(); }

void BattleManager::SetEmeny() {
  emeny = tagged("Emeny").get<Velquin::Behaviour::EmenyBehaviour>();
  playerPercent = 1.f;
  emenyPercent = 1.f;
}

void BattleManager::PlayerBattle() {
  if (!attackHaptic_) {
    attackHaptic_ = [] {
      // The state is checked when the callback runs, not when it is handed over, so a pulse that
      // comes due outside Battle is dropped.
      if (PlayStateManager::Instance()->curState() == PlayState::Battle)
        GameManager::Instance()->HapticVibrator(eng::HapticKind::MediumImpact);
    };
  }
  player->Attack(attackHaptic_);
}

namespace {

// The struck fighter flashes and the camera shakes a little (less when the runner is hit).
void BlowFeedback(eng::Object& struck, float shake) {
  if (auto* flash = struck.get<eng::HitFlash>()) flash->flash();
  if (eng::Camera* cam = eng::Camera::main())
    if (auto* s = cam->object().get<eng::CameraShake>()) s->kick(shake);
}

}  // namespace

void BattleManager::GetDamager(const std::string& name) {
  if (name == "player") {
    Sound::SoundBoard::Play(Sound::Cue::BossBlow);
    player->GetHurt(emeny->ATK);
    playerPercent = player->HP / 100.f;
    BlowFeedback(player->object(), 0.04f);
  } else {
    Sound::SoundBoard::Play(Sound::Cue::RunnerBlow);
    // A felling blow runs OnEmenyDie inside this call, so the switch to AfterBattle has already
    // been requested when emenyPercent is updated.
    emeny->GetHurt(player->ATK, [this] { OnEmenyDie(); });
    emenyPercent = emeny->HP / 100.f;
    BlowFeedback(emeny->object(), 0.07f);
  }
}

void BattleManager::EmenyAttack() { emeny->Attack(); }

void BattleManager::OnEmenyDie() {
  Sound::SoundBoard::Play(Sound::Cue::BossFall);
  PlayStateManager::Instance()->Switch(PlayState::AfterBattle);
  SceneManager* scene = SceneManager::Instance();
  // Progress points per coin (3 with the defaults). A coin total outside 1..TotalProgress would
  // make it 0 and the division fault; one point per coin is the most the markers can take.
  const int endTotal = scene->GetEndTotalCoin();
  int perCoin = endTotal > 0 ? Velquin::Data::Config::TotalProgress / endTotal : 0;
  if (perCoin < 1) perCoin = 1;
  // With perCoin at 3, a Progress of 50 or -50 gives 16, which GetRealCoin then turns into the
  // final count.
  HitCoin = std::abs(GameManager::Instance()->Progress) / perCoin;
  HitCoin = scene->GetRealCoin(HitCoin);
  if (!winCallback_) winCallback_ = [this] { OnWinCallback(); };
  scene->HitFly(
      &emeny->object(), HitCoin, [this] { OnWinAction(); }, winCallback_);
}

void BattleManager::OnWinAction() {
  UIManager::Instance()->UpdateUIData(UIState::Running);
  player->Win(true);
}

// Asks for the Win state first, so both display calls come after the state switch.
void BattleManager::OnWinCallback() {
  PlayStateManager::Instance()->Switch(PlayState::Win);
  UIManager::Instance()->Notify(UIState::Running, nullptr);
  UIManager::Instance()->UpdateUIData(UIState::Global);
}

}  // namespace Velquin::Manager
