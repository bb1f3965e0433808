#include "game/sound/sound_btn_ui.h"

#include "game/sound/sound_board.h"

namespace Velquin::Sound {

void SoundBtnUI::onWake() {
  btn = object().get<eng::Button>();
  btnImg = object().get<eng::Image>();
  btn->addListener([this] { OnClick(); });
  _isFirstLoad = true;
}

void SoundBtnUI::onFirstFrame() {
  if (!_isFirstLoad) return;
  _isFirstLoad = false;
  // Switch listeners are never removed: the one bound here does nothing once the button is gone.
  eng::Ref<SoundBtnUI> self(this);
  SoundBoard::BindEvent([self](bool on) {
    if (SoundBtnUI* b = self.get()) b->UpdateInfo(on);
  });
}

void SoundBtnUI::OnClick() {
  SoundBoard::Switch();
  SoundBoard::Play(Cue::Click);
}

void SoundBtnUI::UpdateInfo(bool isSoundEnable) {
  btnImg->sprite = isSoundEnable ? soundOnSprite : soundOffSprite;
}

}  // namespace Velquin::Sound
