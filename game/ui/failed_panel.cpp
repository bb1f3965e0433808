#include "game/ui/failed_panel.h"

#include "game/run/game_manager.h"
#include "game/sound/sound_board.h"
#include "game/ui/panel_lookup.h"
#include "game/ui/ui_manager.h"

namespace Velquin::UI {

void FailedPanel::onWake() {
  Show(false);
  AddUI(Enum::UIState::Failed, this);
  RetryBtn = &detail::ComponentAt<eng::Button>(object(), "RetryBtn", "Button");
  CauseTxt = &detail::ComponentAt<eng::Text>(object(), "Card/Note", "Text");
}

void FailedPanel::OnShown() {
  const auto cause = Manager::GameManager::Instance()->failCause();
  CauseTxt->text = cause == Manager::GameManager::FailCause::Trap ? kTrapText : kWrongWayText;
}

void FailedPanel::onFirstFrame() {
  RetryBtn->addListener([this] { RetryAction(); });
}

void FailedPanel::RetryAction() {
  // The panel stays visible until the frame after the retry switched away; a second click in
  // that frame would start a second switch, hosted by this panel, that waits while it is hidden
  // and then shows the title under the failed panel of the next lost run.
  if (Manager::UIManager::Instance()->curState != Enum::UIState::Failed) return;
  Manager::GameManager::Instance()->Restart();
  Switch(Enum::UIState::Main, 0.f);
  Sound::SoundBoard::Play(Sound::Cue::Click);
}

}  // namespace Velquin::UI
