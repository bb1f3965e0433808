/*
 * Adds the followed object's frame-to-frame turn to this object's own angles, so the offset the
 * two had when the light woke is kept.
 */
#include "game/player/light_behaviour.h"

#include "engine/core/world.h"

namespace Velquin::Behaviour {

void LightBehaviour::onWake() {
  Follow = eng::World::current().findByName("Follow");
  last = Follow->eulerAngles();
}

void LightBehaviour::onUpdate() {
  const eng::Vec3 e = Follow->eulerAngles();
  if (eng::approxEqual(e, last)) return;
  const eng::Vec3 delta = e - last;
  eng::Object& self = object();
  self.setEulerAngles(self.eulerAngles() + delta);
  last = e;
}

}  // namespace Velquin::Behaviour
