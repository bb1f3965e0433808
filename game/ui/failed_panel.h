// The level failed panel (UIState::Failed). Its retry button restarts the run and switches to the
// title panel, in that order.
#pragma once

#include "engine/ui/button.h"
#include "game/ui/ui_panel.h"

namespace Velquin::UI {

class FailedPanel : public UIPanel {
 public:
  ENG_COMPONENT(FailedPanel)

  void onWake() override;
  // First frame after it is first shown: the retry listener.
  void onFirstFrame() override;
  // Nothing to redraw.
  void UpdateUI() override {}

 private:
  void RetryAction();

  eng::Ref<eng::Button> RetryBtn;
};

}  // namespace Velquin::UI
