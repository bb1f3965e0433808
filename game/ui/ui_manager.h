// The panel registry (one panel per UIState, enumerated in registration order), the current key,
// the switch routine and the three requests the game sends to panels: refresh (UpdateUIData),
// reposition (UpdateUIPos) and notification (Notify). A switch names the new key at once and
// exchanges the panels after `dur` seconds of game time (0: on the next frame).
// Requests for a key without a panel throw std::out_of_range.
#pragma once

#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/foundation/callback.h"
#include "game/foundation/enums.h"
#include "game/foundation/singleton.h"

namespace eng {
class Camera;
class UIRect;
}  // namespace eng
namespace Velquin::UI {
class UIPanel;
}

namespace Velquin::Manager {

class UIManager : public Singleton<UIManager> {
 public:
  ENG_COMPONENT(UIManager)

  // Key of the current panel: the target of the last switch.
  Enum::UIState curState = Enum::UIState::Main;

  // Registers `panel` under `state`; a taken key logs "{0} => 字典中已经存在" and keeps the first.
  void AddUI(Enum::UIState state, UI::UIPanel* panel);
  void RemoveUI(Enum::UIState state);
  // The switch routine, not started (UIPanel::Switch starts it). An unknown target logs
  // "UI dont contains {0}" and changes nothing.
  eng::Routine Switch(Enum::UIState target, float dur);
  // InvokeUIEvent(callback) on the panel under `state`.
  void Notify(Enum::UIState state, const Velquin::Callback& callback);
  // UpdateUI on every panel in registration order, or on the one under `state`.
  void UpdateUIData();
  void UpdateUIData(Enum::UIState state);
  void UpdateUIPos(Enum::UIState state);
  // Offset from the canvas centre, in canvas units, of the screen projection of a world point.
  eng::Vec2 WorldToUGUI(const eng::Vec3& position) const;

  // The panel under `state`, or null. For tools and tests.
  UI::UIPanel* Panel(Enum::UIState state) const;
  size_t PanelCount() const { return UIDictionary.size(); }

 protected:
  void onWake() override;

 private:
  // Throws std::out_of_range for a key without a panel.
  UI::UIPanel& At(Enum::UIState state) const;

  std::vector<std::pair<Enum::UIState, eng::Ref<UI::UIPanel>>> UIDictionary;
  eng::Ref<eng::UIRect> canvasRectTransform;
  eng::Ref<eng::Camera> mainCamera;
};

}  // namespace Velquin::Manager
