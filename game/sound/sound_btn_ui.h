// The sound switch button beside the haptics switch: a click turns the sound over (with a click
// sound when it turns on) and the button's picture follows the switch from its first frame on.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"

namespace Velquin::Sound {

class SoundBtnUI : public eng::Behaviour {
 public:
  ENG_COMPONENT(SoundBtnUI)

  // The button and image on this object, found when it wakes.
  eng::Ref<eng::Button> btn;
  eng::Ref<eng::Image> btnImg;
  // Set with the scene.
  eng::SpriteRef soundOnSprite;
  eng::SpriteRef soundOffSprite;

  void onWake() override;
  void onFirstFrame() override;

  // The button's click listener.
  void OnClick();
  // The switch listener: the picture for `isSoundEnable`.
  void UpdateInfo(bool isSoundEnable);

 private:
  bool _isFirstLoad = false;
};

}  // namespace Velquin::Sound
