// Turns the scene light with the object named "Follow": every change of Follow's world Euler
// angles since the last applied one is added to this object's world Euler angles. Changes too
// small to count are not lost: they add up until they count.
#pragma once

#include "engine/core/behaviour.h"

namespace Velquin::Behaviour {

class LightBehaviour : public eng::Behaviour {
 public:
  ENG_COMPONENT(LightBehaviour)

 private:
  void onWake() override;
  void onUpdate() override;

  eng::Ref<eng::Object> Follow;
  eng::Vec3 last{0.f, 0.f, 0.f};
};

}  // namespace Velquin::Behaviour
