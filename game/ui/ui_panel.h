// Base of the five interface panels. A panel registers itself with UIManager under its UIState in
// its wake step and shows or hides itself there; it carries the notification event whose handlers
// each receive the sender's callback (which may be empty), and starts panel switches as routines
// hosted by itself. The rest of the game reaches panels only through UIManager.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/behaviour.h"
#include "game/foundation/callback.h"
#include "game/foundation/enums.h"

namespace Velquin::UI {

class UIPanel : public eng::Behaviour {
 public:
  ENG_COMPONENT(UIPanel)

  // A notification handler: it calls the callback, when one is given, at its hand-over point.
  using UIEventHandler = std::function<void(const Velquin::Callback&)>;
  using UIEventToken = int;

  // The refresh: redraw texts, bars and pictures from the game's current figures.
  virtual void UpdateUI() {}
  // The reposition: move world-following markers.
  virtual void UpdateUIPos() {}
  // Activates or deactivates the panel's object.
  virtual void Show(bool active);
  // Called by a panel switch right after it has shown this panel, before the frame is drawn.
  virtual void OnShown() {}

  // Calls every UIEvent handler with `action`; nothing when there is none.
  void InvokeUIEvent(const Velquin::Callback& action);
  // The add and remove operations of UIEvent; handlers run in the order they were added.
  UIEventToken AddUIEvent(UIEventHandler handler);
  void RemoveUIEvent(UIEventToken token);
  size_t UIEventCount() const { return UIEvent.size(); }

 protected:
  // Starts UIManager::Switch(target, dur) as a routine hosted by this panel (first part at once).
  virtual void Switch(Enum::UIState target, float dur);
  void AddUI(Enum::UIState state, UIPanel* panel);
  void RemoveUI(Enum::UIState state);

 private:
  std::vector<std::pair<UIEventToken, UIEventHandler>> UIEvent;
  UIEventToken nextToken_ = 1;
};

}  // namespace Velquin::UI
