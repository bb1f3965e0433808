#include "game/ui/ui_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "game/ui/ui_manager.h"

namespace Velquin::UI {

void UIPanel::Show(bool active) { object().setActive(active); }

void UIPanel::InvokeUIEvent(const Velquin::Callback& action) {
  // Handlers added while the event runs wait for the next notification.
  const size_t count = UIEvent.size();
  for (size_t i = 0; i < count && i < UIEvent.size(); ++i) UIEvent[i].second(action);
}

UIPanel::UIEventToken UIPanel::AddUIEvent(UIEventHandler handler) {
  const UIEventToken token = nextToken_++;
  UIEvent.emplace_back(token, std::move(handler));
  return token;
}

void UIPanel::RemoveUIEvent(UIEventToken token) {
  auto it = std::find_if(UIEvent.begin(), UIEvent.end(),
                         [token](const auto& e) { return e.first == token; });
  if (it != UIEvent.end()) UIEvent.erase(it);
}

void UIPanel::Switch(Enum::UIState target, float dur) {
  Manager::UIManager* ui = Manager::UIManager::Instance();
  // The routine's first part runs inside this call; a current key without a panel is raised to
  // the caller here (the routine host would only log it).
  if (ui->Panel(target) && !ui->Panel(ui->curState)) {
    throw std::out_of_range(fmt::format("UIManager has no panel {0}", ui->curState));
  }
  startRoutine(ui->Switch(target, dur));
}

void UIPanel::AddUI(Enum::UIState state, UIPanel* panel) {
  Manager::UIManager::Instance()->AddUI(state, panel);
}

void UIPanel::RemoveUI(Enum::UIState state) { Manager::UIManager::Instance()->RemoveUI(state); }

}  // namespace Velquin::UI
