/*
 * Keeps key and panel pairs in a list and routes requests to panels by scanning it. Panel is the
 * tolerant lookup that yields null, At the strict one that throws; requests for a single key go
 * through At, while the refresh of all panels skips dead entries. Switch changes curState before
 * its wait, so the key already names a panel that is not yet shown.
 */
#include "game/ui/ui_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_rect.h"
#include "game/ui/ui_panel.h"

namespace Velquin::Manager {

using Enum::UIState;

void UIManager::onWake() {
  Singleton<UIManager>::onWake();
  eng::World& world = eng::World::current();
  eng::Object* camera = world.findWithTag("MainCamera");
  mainCamera.reset(camera ? camera->get<eng::Camera>() : nullptr);
  eng::Object* canvas = world.findByName("Canvas");
  canvasRectTransform.reset(canvas ? canvas->get<eng::UIRect>() : nullptr);
}

// Null has two causes: no entry for the key, or an entry whose panel is gone.
UI::UIPanel* UIManager::Panel(UIState state) const {
  for (const auto& [key, panel] : UIDictionary)
    if (key == state) return panel.get();
  return nullptr;
}

UI::UIPanel& UIManager::At(UIState state) const {
  UI::UIPanel* panel = Panel(state);
  if (!panel) throw std::out_of_range(fmt::format("UIManager has no panel {0}", state));
  return *panel;
}

void UIManager::AddUI(UIState state, UI::UIPanel* panel) {
  for (const auto& entry : UIDictionary) {
    // Only the key is compared, so it stays taken until RemoveUI erases the entry, even if its
    // panel is gone.
    if (entry.first == state) {
      eng::log::error(fmt::format("{0} => 字典中已经存在", state));
      return;
    }
  }
  UIDictionary.emplace_back(state, eng::Ref<UI::UIPanel>(panel));
}

void UIManager::RemoveUI(UIState state) {
  auto it = std::find_if(UIDictionary.begin(), UIDictionary.end(),
                         [state](const auto& e) { return e.first == state; });
  if (it != UIDictionary.end()) UIDictionary.erase(it);
}

eng::Routine UIManager::Switch(UIState target, float dur) {
  if (!Panel(target)) {
    eng::log::error(fmt::format("UI dont contains {0}", target));
    co_return;
  }
  // Held as references that test liveness: the manager is not touched after the wait.
  eng::Ref<UI::UIPanel> curPanel(&At(curState));
  eng::Ref<UI::UIPanel> tarPanel(&At(target));
  // Must follow the lookup of curPanel, which would otherwise find the target and leave the old
  // panel showing.
  curState = target;
  co_await eng::waitSeconds(dur);
  // Hiding comes before showing, so a switch to the current key, where both references name one
  // panel, ends with it shown.
  if (UI::UIPanel* p = curPanel.get()) p->Show(false);
  if (UI::UIPanel* p = tarPanel.get()) {
    p->Show(true);
    p->OnShown();
  }
}

void UIManager::Notify(UIState state, const Velquin::Callback& callback) {
  At(state).InvokeUIEvent(callback);
}

void UIManager::UpdateUIData() {
  // By index: a refresh may register nothing, but must not invalidate the walk if it does.
  for (size_t i = 0; i < UIDictionary.size(); ++i)
    if (UI::UIPanel* p = UIDictionary[i].second.get()) p->UpdateUI();
}

void UIManager::UpdateUIData(UIState state) { At(state).UpdateUI(); }

void UIManager::UpdateUIPos(UIState state) { At(state).UpdateUIPos(); }

eng::Vec2 UIManager::WorldToUGUI(const eng::Vec3& position) const {
  const eng::Vec3 s = mainCamera->worldToScreenPoint(position);
  const float W = static_cast<float>(eng::screen::width());
  const float H = static_cast<float>(eng::screen::height());
  const eng::Vec2 canvas = canvasRectTransform->size();
  // With screen width 1000, canvas width 500 and s.x 750, x is (750 - 500) / 1000 * 500 = 125.
  return {((s.x - W / 2.f) / W) * canvas.x, ((s.y - H / 2.f) / H) * canvas.y};
}

}  // namespace Velquin::Manager
