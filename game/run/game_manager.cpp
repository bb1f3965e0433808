/*
 * Takes a run through its play states: the start tap sets the follower moving, touched items shift
 * the signed progress, and the end of the track leads to failure or battle. The first Future or
 * Ancient item fixes the way, and later items are judged against it. Panel data is refreshed only
 * after Progress has its new value. Restart undoes the run here and in the runner, reading the old
 * state and way before it clears them.
 */
#include "game/run/game_manager.h"

#include <algorithm>

#include "engine/platform/analytics.h"
#include "engine/spline/track_follower.h"
#include "game/foundation/config.h"
#include "game/foundation/save_extend.h"
#include "game/haptics/pulsewright.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/run/play_state_manager.h"
#include "game/sound/sound_board.h"
#include "game/ui/ui_manager.h"
#include "game/world/environment_manager.h"
#include "game/world/object_pool.h"
#include "game/world/scene_manager.h"

namespace Velquin::Manager {

using Enum::ChooseWay;
using Enum::ItemType;
using Enum::PlayState;
using Enum::UIState;

void GameManager::onWake() {
  Singleton<GameManager>::onWake();
  // Captures nothing: made once, run by the end-of-track sequence when the runner has arrived.
  endDoorCallback_ = [] { GameManager::Instance()->OnEndDoorReached(); };
  SceneManager::Instance()->InitScene();
  player = BattleManager::Instance()->player;
  eng::Object* carrier = player->object().parent();
  splineController.reset(carrier ? carrier->get<eng::TrackFollower>() : nullptr);
  // The follower stays still until GameStart calls play.
  splineController->stop();
}

void GameManager::onFirstFrame() { eng::analytics::initialize(); }

eng::TrackFollower* GameManager::follower() const { return splineController.get(); }
Velquin::Behaviour::PlayerBehaviour* GameManager::runner() const { return player.get(); }

void GameManager::GameStart() {
  if (PlayStateManager::Instance()->curState() != PlayState::Wait) return;
  Sound::SoundBoard::Play(Sound::Cue::Start);
  UIManager* ui = UIManager::Instance();
  ui->Notify(UIState::Main, {});
  PlayStateManager::Instance()->Switch(PlayState::Walk);
  Progress = 0;
  splineController->setSpeed(Speed);
  splineController->setRelativePosition(Position);
  ui->UpdateUIData(UIState::Running);
  ui->UpdateUIData(UIState::Global);
  player->Walk(true);
  splineController->play();
}

// destoryFather is tested before the type, so it alone decides where the object goes. Types other
// than Trap, Future and Ancient have no further effect.
void GameManager::TriggerItem(ItemType type, int point, eng::Object* go, bool destoryFather) {
  if (destoryFather) {
    SceneManager::Instance()->ActiveChooseDoor(go);
  } else if (type == ItemType::Trap) {
    // Pooled, the trap would be missing from the retry and stay in the pool for good.
    SceneManager::Instance()->HideTrap(go);
  } else {
    ObjectPool::Instance()->DestoryGameObject(go);
  }

  if (type == ItemType::Trap) {
    Sound::SoundBoard::Play(Sound::Cue::Trap);
    splineController->setSpeed(0.f);
    player->Fail(true);
    // Set before the switch and the notification, so that code reacting to either can already read
    // the cause.
    failCause_ = FailCause::Trap;
    PlayStateManager::Instance()->Switch(PlayState::Fail);
    UIManager::Instance()->Notify(UIState::Running, {});
    return;
  }
  if (type != ItemType::Future && type != ItemType::Ancient) return;

  const ChooseWay itemWay = type == ItemType::Future ? ChooseWay::Future : ChooseWay::Ancient;
  // Remembered now because chooseWay_ is set below, after which the sound choice could not tell
  // the choosing item from a matching one.
  const bool choice = chooseWay_ == ChooseWay::None;
  if (chooseWay_ != ChooseWay::None) {
    player->PlayItemFX(chooseWay_ == itemWay ? 1 : 0);
    HapticVibrator(eng::HapticKind::LightImpact);
  } else {
    chooseWay_ = itemWay;
    player->PlayLevelFX(itemWay == ChooseWay::Future ? player->PlusColor : player->SubColor);
    HapticVibrator(eng::HapticKind::MediumImpact);
    SceneManager* scene = SceneManager::Instance();
    scene->DestoryItem();
    scene->BuildItem(chooseWay_);
  }
  if (type == ItemType::Future) {
    // The choosing item's points count too. The sum stops at the total: 10 short of it, an item of
    // 30 adds only 10.
    Progress = std::min(Progress + point, Data::Config::TotalProgress);
  } else {
    Progress = std::max(Progress - point, -Data::Config::TotalProgress);
  }

  if (choice) {
    Sound::SoundBoard::Play(Sound::Cue::Gate);
  } else if (itemWay == chooseWay_) {
    // Measures progress along the chosen way: on the Ancient way a Progress of -40 counts as 40.
    const int towards = chooseWay_ == ChooseWay::Future ? Progress : -Progress;
    Sound::SoundBoard::Play(Sound::Cue::SignRight, Sound::SoundBoard::ProgressPitch(towards));
  } else {
    Sound::SoundBoard::Play(Sound::Cue::SignWrong);
  }

  UIManager::Instance()->UpdateUIData(UIState::Running);
  EnvironmentManager::Instance()->SetEnvironment(static_cast<float>(Progress));
}

void GameManager::ReachEnd() {
  splineController->setSpeed(0.f);
  // On the Future way 1 passes, while 0 and -1 fail. With no way chosen neither test holds and the
  // battle follows.
  const bool fail = (chooseWay_ == ChooseWay::Future && Progress <= 0) ||
                    (chooseWay_ == ChooseWay::Ancient && Progress >= 0);
  if (fail) {
    failCause_ = FailCause::WrongWay;
    PlayStateManager::Instance()->Switch(PlayState::Fail);
    UIManager::Instance()->Notify(UIState::Running, {});
    player->Fail(true);
    return;
  }
  // The follower lets go of the runner so the end sequence alone moves it.
  splineController->clearSpline();
  SceneManager::Instance()->DoorAnim(true, endDoorCallback_);
  PlayStateManager::Instance()->Switch(PlayState::Battle);
  UIManager::Instance()->UpdateUIData(UIState::Running);
}

void GameManager::OnEndDoorReached() {
  player->Walk(false);
  // Raises ATK each time it is called, so this must run once per battle.
  player->BattleIdle();
  // From here the runner's update lets taps through, provided its own delay is over as well.
  BattleManager::Instance()->IsAnimation = false;
}

void GameManager::Restart() {
  SceneManager* scene = SceneManager::Instance();
  // Has to precede the switch to Wait, which would hide the failure, and the reset of chooseWay_,
  // which still names the way to rebuild.
  if (PlayStateManager::Instance()->curState() == PlayState::Fail) {
    scene->DestoryItem();
    scene->BuildItem(chooseWay_);
    scene->ShowTraps();
  }
  PlayStateManager::Instance()->Switch(PlayState::Wait);
  Progress = 0;
  chooseWay_ = ChooseWay::None;
  splineController->setSpeed(0.f);
  splineController->setRelativePosition(Position);
  EnvironmentManager::Instance()->SetEnvironment(0.f);
  scene->ActiveChooseDoor(nullptr);
  UIManager* ui = UIManager::Instance();
  ui->Notify(UIState::Running, {});
  ui->UpdateUIData(UIState::Running);
  ui->UpdateUIData(UIState::Global);
  // Both resets run however the run ended: Fail(false) clears the fail flag, and Win(false) clears
  // the win and battle flags and restores position, timer, HP and ATK.
  player->Fail(false);
  player->Win(false);
}

void GameManager::HapticVibrator(eng::HapticKind kind) {
  // An absent key reads as 1, so haptics are on until a different value is stored.
  if (Util::Tools::SaveExtend::Get<int>("VibratorEnable", Util::Tools::SaveExtend::kInt) != 1)
    return;
  Velquin::Haptics::Pulsewright::Trigger(kind);
}

}  // namespace Velquin::Manager
