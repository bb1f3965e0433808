/*
 * Turns a signed stage into one of the scene's models and swaps it in, handing its animator to the
 * runner and its transform to the steering. onWake finds both receivers on the object tagged
 * "Player" and hides all models and weapons, so it has to run before the first SwitchPlayer.
 */
#include "game/player/player_manager.h"

#include <stdexcept>

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "game/player/player_behaviour.h"
#include "game/player/slide_controller.h"

namespace Velquin::Manager {

namespace {
// Throws for an index outside the list, where operator[] would be undefined: stage 4 asks for
// entry 7, which seven models do not have.
eng::Object& at(const std::vector<eng::Ref<eng::Object>>& list, int index, const char* what) {
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    throw std::out_of_range(std::string("PlayerManager: no ") + what + " at index " +
                            std::to_string(index));
  return *list[static_cast<size_t>(index)];
}
}  // namespace

void PlayerManager::setPlayers(std::vector<eng::Object*> models) {
  players.assign(models.begin(), models.end());
}

void PlayerManager::setWeapons(std::vector<eng::Object*> list) {
  weapons.assign(list.begin(), list.end());
}

void PlayerManager::remapRefs(const eng::RefRemap& r) {
  r(playerBehaviour);
  r(slideController);
  r(players);
  r(weapons);
}

void PlayerManager::onWake() {
  Singleton<PlayerManager>::onWake();
  eng::Object* runner = eng::World::current().findWithTag("Player");
  if (!runner) throw std::runtime_error("PlayerManager: no active object tagged \"Player\"");
  playerBehaviour = runner->get<Velquin::Behaviour::PlayerBehaviour>();
  slideController = runner->get<Velquin::Controller::SlideController>();
  for (auto& p : players) p->setActive(false);
  for (auto& w : weapons) w->setActive(false);
}

void PlayerManager::SwitchPlayer(int level) {
  // Hiding comes before showing, so a switch to the stage already active still ends with its model
  // visible.
  at(players, curPlayer, "stage model").setActive(false);
  const int i = level + 3;
  eng::Object& model = at(players, i, "stage model");
  model.setActive(true);
  slideController->_render(&model);
  playerBehaviour->animator = model.get<eng::Animator>();
  curPlayer = i;
}

void PlayerManager::ShowWeapon(int level, bool active) {
  int index;
  switch (level) {
    case -3:
      index = 1;
      break;
    case -2:
      index = 0;
      break;
    case 2:
      index = 2;
      break;
    case 3:
      index = 3;
      break;
    default:
      return;
  }
  at(weapons, index, "weapon").setActive(active);
}

void PlayerManager::ResetPlayersTrans() {
  // Covers the hidden models too, as each keeps the lean it had when it was swapped out.
  for (auto& p : players) p->setLocalRotation(eng::Quat(1.f, 0.f, 0.f, 0.f));
}

}  // namespace Velquin::Manager
