// Developer behaviour: P saves a screenshot like ScreenShot but has no resume key; the game stays
// frozen until other code sets the time scale back to 1.
#pragma once

#include "engine/core/behaviour.h"

class jt : public eng::Behaviour {
 public:
  ENG_COMPONENT(jt)
  void onUpdate() override;
};
