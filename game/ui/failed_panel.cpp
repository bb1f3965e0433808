#include "game/ui/failed_panel.h"

#include "game/run/game_manager.h"
#include "game/ui/panel_lookup.h"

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
  Manager::GameManager::Instance()->Restart();
  Switch(Enum::UIState::Main, 0.f);
}

}  // namespace Velquin::UI
