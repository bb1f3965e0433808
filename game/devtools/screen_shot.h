// Developer behaviour: P saves a screenshot of the frozen game (see devtools::CaptureScreen),
// O lets the game go on (time scale 1). P and O in the same frame capture and resume.
#pragma once

#include "engine/core/behaviour.h"

class ScreenShot : public eng::Behaviour {
 public:
  ENG_COMPONENT(ScreenShot)
  void onUpdate() override;
};
