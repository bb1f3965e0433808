#include "game/run/level_manager.h"

#include "game/foundation/pref_keys.h"
#include "game/foundation/save_extend.h"
#include "game/run/game_manager.h"
#include "game/world/object_pool.h"
#include "game/world/scene_manager.h"

namespace Velquin::Manager {

void LevelManager::onWake() {
  Singleton<LevelManager>::onWake();
  curLevel_ = Util::Tools::SaveExtend::Get<int>(VLQLevel, Util::Tools::SaveExtend::kInt);
}

void LevelManager::Completed() {
  // Saturates at the cap: the store would hold the level there anyway, and int must not wrap.
  curLevel_ = Data::SaturatingAdd(curLevel_, 1, Data::kMaxLevel);
  Util::Tools::SaveExtend::Save<int>(curLevel_, VLQLevel);
  GameManager::Instance()->Restart();
  SceneManager::Instance()->InitScene();
  ObjectPool::Instance()->DestoryAll();
}

}  // namespace Velquin::Manager
