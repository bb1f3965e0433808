// The camera anchor: in Wait and Walk the main camera copies this object's world pose; after the
// boss is beaten (AfterBattle, Win) the camera keeps the offset it had at the first such frame to
// the flying boss, looking at it; in Battle and Fail it is left alone. After all updates of a
// frame this object copies the runner's local x (both share the follower's object as parent).
#pragma once

#include "engine/core/behaviour.h"

namespace Velquin::Controller {

class CameraCtrl : public eng::Behaviour {
 public:
  ENG_COMPONENT(CameraCtrl)

 private:
  void onFirstFrame() override;
  void onUpdate() override;
  void onLateUpdate() override;

  eng::Ref<eng::Object> _cameraTrans;
  bool once = false;
  eng::Ref<eng::Object> player;
  eng::Ref<eng::Object> emeny;
  eng::Vec3 offset{0.f, 0.f, 0.f};
};

}  // namespace Velquin::Controller
