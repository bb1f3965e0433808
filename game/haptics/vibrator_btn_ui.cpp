#include "game/haptics/vibrator_btn_ui.h"

#include "game/haptics/pulsewright.h"
#include "game/sound/sound_board.h"

namespace Velquin::Haptics {

void VibratorBtnUI::onWake() {
  btn = object().get<eng::Button>();
  btnImg = object().get<eng::Image>();
  if (Pulsewright::IsiPadOriPod()) {
    object().setActive(false);
    return;
  }
  btn->addListener([this] { OnClick(); });
  _isFirstLoad = true;
}

void VibratorBtnUI::onFirstFrame() {
  if (!_isFirstLoad) return;
  _isFirstLoad = false;
  // Switch listeners are never removed, so the one bound here must outlive this button safely:
  // once the button is gone it does nothing.
  eng::Ref<VibratorBtnUI> self(this);
  Pulsewright::BindEvent([self](bool on) {
    if (VibratorBtnUI* b = self.get()) b->UpdateInfo(on);
  });
}

void VibratorBtnUI::OnClick() {
  Pulsewright::Switch();
  Pulsewright::Trigger(eng::HapticKind::Selection);
  Sound::SoundBoard::Play(Sound::Cue::Click);
}

void VibratorBtnUI::UpdateInfo(bool isVibratorEnable) {
  btnImg->sprite = isVibratorEnable ? vibratorOnSprite : vibratorOffSprite;
}

}  // namespace Velquin::Haptics
