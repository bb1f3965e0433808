// The title panel (UIState::Main): the level label, a breathing hint text (outline width and
// scale ping-pong for ever) and the start button, which calls GameManager::GameStart. Notified,
// it switches to the in-run display. The start button takes only a tap whose press came at least
// kStartGuard seconds after the panel came back (after a claim or a retry): a quick second tap
// meant for the claim button, or a finger still down from it, never starts the next run unseen. Other buttons on the panel
// (the switches) are not held back.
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

  static constexpr double kStartGuard = 0.4;  // seconds of game time

  void onWake() override;
  void onFirstFrame() override;
  // Notes when the panel was shown.
  void Show(bool active) override;
  // "Level{0}" with the current level number.
  void UpdateUI() override;

 private:
  // The notification handler: Switch(Running, 0), then the callback.
  void GameStart(const Velquin::Callback& callback);
  void TextBreath();
  void OnStartClicked();

  eng::Ref<eng::Button> Mask;
  eng::Ref<eng::Text> LevelTxt;
  // The hint text's own font material (from the text on child "Tip").
  std::shared_ptr<eng::Material> TipMat;
  double shownAt_ = -kStartGuard;  // game time the panel was last shown again
  bool woken_ = false;
};

}  // namespace Velquin::UI
