// The title panel (UIState::Main): the level label, a breathing hint text (outline width and
// scale ping-pong for ever) and the start button, which calls GameManager::GameStart. Notified,
// it switches to the in-run display.
#pragma once

#include <memory>

#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/ui/ui_panel.h"

namespace Velquin::UI {

class MainPanel : public UIPanel {
 public:
  ENG_COMPONENT(MainPanel)

  void onWake() override;
  void onFirstFrame() override;
  // "Level{0}" with the current level number.
  void UpdateUI() override;

 private:
  // The notification handler: Switch(Running, 0), then the callback.
  void GameStart(const Velquin::Callback& callback);
  void TextBreath();

  eng::Ref<eng::Button> Mask;
  eng::Ref<eng::Text> LevelTxt;
  // The hint text's own font material (from the text on child "Tip").
  std::shared_ptr<eng::Material> TipMat;
};

}  // namespace Velquin::UI
