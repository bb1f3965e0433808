// The level completed panel (UIState::Completed). Its claim button notifies the wallet (which
// acts only while Completed is current), switches to the title panel, completes the level and
// refreshes every panel, in that order. A click after the claim, while the panel is still on its
// way out, is ignored.
#pragma once

#include "engine/ui/button.h"
#include "game/ui/ui_panel.h"

namespace Velquin::UI {

class CompletedPanel : public UIPanel {
 public:
  ENG_COMPONENT(CompletedPanel)

  void onWake() override;
  // First frame after it is first shown: the claim listener.
  void onFirstFrame() override;

 private:
  void ClaimAction();

  eng::Ref<eng::Button> ClaimBtn;
};

}  // namespace Velquin::UI
