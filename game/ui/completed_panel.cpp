#include "game/ui/completed_panel.h"

#include "engine/platform/prefs.h"
#include "game/run/level_manager.h"
#include "game/sound/sound_board.h"
#include "game/ui/panel_lookup.h"
#include "game/ui/ui_manager.h"

namespace Velquin::UI {

void CompletedPanel::onWake() {
  Show(false);
  AddUI(Enum::UIState::Completed, this);
  ClaimBtn = &detail::ComponentAt<eng::Button>(object(), "ClaimBtn", "Button");
}

void CompletedPanel::onFirstFrame() {
  ClaimBtn->addListener([this] { ClaimAction(); });
}

void CompletedPanel::ClaimAction() {
  // The panel stays visible until the frame after the claim switched away; a second click in
  // that frame would complete the level again and skip the next one.
  if (Manager::UIManager::Instance()->curState != Enum::UIState::Completed) return;
  Sound::SoundBoard::Play(Sound::Cue::Claim);
  {
    // The new balance and the next level reach the store in one write: a kill at any moment
    // leaves both old or both new.
    eng::Prefs::WriteGroup together(eng::Prefs::get());
    // The wallet acts only while Completed is current, so it is told before the switch.
    Manager::UIManager::Instance()->Notify(Enum::UIState::Global, Velquin::Callback());
    Switch(Enum::UIState::Main, 0.f);
    Manager::LevelManager::Instance()->Completed();
  }
  Manager::UIManager::Instance()->UpdateUIData();
}

}  // namespace Velquin::UI
