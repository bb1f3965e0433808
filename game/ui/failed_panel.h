// The level failed panel (UIState::Failed). Its retry button restarts the run and switches to the
// title panel, in that order; a click after the retry, while the panel is still on its way out,
// is ignored. Each time it is shown, its child "Card/Note" names why the run failed: a trap, or
// the year on the wrong side at the end.
#pragma once

#include "engine/ui/button.h"
#include "engine/ui/text.h"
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
  // The cause of the failure, read from the run controller.
  void OnShown() override;

  static constexpr const char* kTrapText = "A trap stopped you";
  static constexpr const char* kWrongWayText = "Your year points the wrong way";

 private:
  void RetryAction();

  eng::Ref<eng::Button> RetryBtn;
  eng::Ref<eng::Text> CauseTxt;
};

}  // namespace Velquin::UI
