// The level number (from "VLQLevel", 1 on a first launch; it only grows) and the level templates
// in play order. Completing a level stores the next number at once, resets the run, builds the
// next level and deactivates the pooled objects, in that order.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/foundation/singleton.h"

namespace Velquin::Manager {

class LevelManager : public Singleton<LevelManager> {
 public:
  ENG_COMPONENT(LevelManager)

  // Level templates, set with the scene; must not be empty when a level is built.
  std::vector<eng::Ref<eng::Object>> Levels;

  int curLevel() const { return curLevel_; }
  // Which of `count` templates level number `level` plays: the list repeats once the last one has
  // been played (level 1 is the first, level count the last, level count + 1 the first again).
  static size_t TemplateIndex(int level, size_t count) {
    const size_t r = size_t(level < 1 ? 1 : level) % count;
    return r == 0 ? count - 1 : r - 1;
  }
  // The claim of a completed level: number + 1, saved, Restart, InitScene, pool DestoryAll.
  void Completed();

  void remapRefs(const eng::RefRemap& r) override { r(Levels); }

 protected:
  void onWake() override;

 private:
  inline static const std::string VLQLevel = "VLQLevel";
  int curLevel_ = 1;
};

}  // namespace Velquin::Manager
