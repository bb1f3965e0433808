// The haptics switch button: hidden on devices whose model text contains "Pad" or "Pod";
// elsewhere a click turns the switch over (with a selection pulse when it turns on) and the
// button's picture follows the switch from its first frame on.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"

namespace Velquin::Haptics {

class VibratorBtnUI : public eng::Behaviour {
 public:
  ENG_COMPONENT(VibratorBtnUI)

  // The button and image on this object, found when it wakes.
  eng::Ref<eng::Button> btn;
  eng::Ref<eng::Image> btnImg;
  // Set with the scene.
  eng::SpriteRef vibratorOnSprite;
  eng::SpriteRef vibratorOffSprite;

  void onWake() override;
  void onFirstFrame() override;

  // The button's click listener.
  void OnClick();
  // The switch listener: the picture for `isVibratorEnable`.
  void UpdateInfo(bool isVibratorEnable);

 private:
  bool _isFirstLoad = false;
};

}  // namespace Velquin::Haptics
