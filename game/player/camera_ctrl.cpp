/*
 * Steers the main camera by play state, with poses taken from this object or from the boss, using
 * the camera and runner that onFirstFrame looked up.
 */
#include "game/player/camera_ctrl.h"

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/run/play_state_manager.h"

namespace Velquin::Controller {

using Velquin::Enum::PlayState;

void CameraCtrl::onFirstFrame() {
  eng::Camera* cam = eng::Camera::main();
  _cameraTrans = cam ? cam->owner() : nullptr;
  player = eng::World::current().findWithTag("Player");
}

void CameraCtrl::onUpdate() {
  const PlayState state = Velquin::Manager::PlayStateManager::Instance()->curState();
  const eng::Object& self = object();
  if (state == PlayState::Wait || state == PlayState::Walk) {
    _cameraTrans->setPosition(self.position());
    _cameraTrans->setRotation(self.rotation());
  }
  if (state == PlayState::AfterBattle || state == PlayState::Win) {
    if (!once) {
      emeny = eng::World::current().findWithTag("Emeny");
      // Measured from this object, not from the camera: a boss at z 10 and this object at z 4 give
      // 6, so a boss at z 25 later puts the camera at 19.
      offset = emeny->position() - self.position();
      once = true;
    }
    const eng::Vec3 target = emeny->position();
    _cameraTrans->lookAt(target);
    _cameraTrans->setPosition(target - offset);
  } else {
    // Lets the next win look up its own boss and offset.
    once = false;
  }
}

void CameraCtrl::onLateUpdate() {
  eng::Object& self = object();
  const eng::Vec3 own = self.localPosition();
  self.setLocalPosition({player->localPosition().x, own.y, own.z});
}

}  // namespace Velquin::Controller
