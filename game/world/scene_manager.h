// Turns a level template into the playing field and stages the end of a won run. It builds the
// level for the current level number (templates cycle), fills the two item rows from the object
// pool for a way, shows that way's end door and boss, lays the numbered coin markers, hands the
// track to the runner's follower, answers the battle's coin questions, and runs the end-door
// (DoorAnim) and knock-back (HitFly) tweens. Found references point into the current level.
//
// Scene contract of a level template (paths from its root): a TrackSpline on the root; rows
// "Item/More" and "Item/Less" (a transform with no children is an item point, one with two or
// more a group of points; none has exactly one); "Doors" (children = gate groups);
// "EndDoor/EndFutureDoor" and "EndDoor/EndAncientDoor" (animators with "character_nearby");
// "End/EndPlayerPos", "End/EndCameraPos", "End/T Rex", "End/jqr" (bosses tagged "Emeny") and
// "End/zhongdian" (exactly one child, the base marker).
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/foundation/callback.h"
#include "game/foundation/enums.h"
#include "game/foundation/singleton.h"

namespace Velquin::Manager {

class SceneManager : public Singleton<SceneManager> {
 public:
  ENG_COMPONENT(SceneManager)

  // ---- set with the scene --------------------------------------------------------------------
  // Item templates: [0] goes on "Item/More" for the ancient way, [1] for the future way.
  std::vector<eng::Ref<eng::Object>> LvItems;
  // Coin marker templates; the first four are used in turn.
  std::vector<eng::Ref<eng::Object>> PointObj;
  // Coins of a full run (read by the battle).
  int EndTotalCoin = 50;
  // Coins between two neighbouring markers, 1..100.
  int Space = 5;

  // ---- level building ------------------------------------------------------------------------
  // Environment back to progress 0, then the level for the current level number is built.
  void InitScene();
  // Fills both rows for `way` and selects its end door and boss (anything but Future = Ancient).
  void BuildItem(Enum::ChooseWay way);
  // Returns the items of both rows to the pool ("Item/More" first).
  void DestoryItem();
  // Lays MoneyNum / Space coin markers after the end point's children, 1.55 apart along local z.
  void BuildEndPoint(int MoneyNum);
  // With a gate: hides its gate group (its parent). With null: shows every gate group again.
  void ActiveChooseDoor(eng::Object* door);
  // A touched trap: part of the level, not of the pool, so it is hidden where it stands.
  void HideTrap(eng::Object* trap);
  // Shows again each trap hidden since this level was built that still stands where it was
  // hidden (one since returned to the pool is left there), so a retry meets every trap again.
  void ShowTraps();
  int GetEndTotalCoin() const { return EndTotalCoin; }
  // HitCoin cut down to a multiple of Space, never below 1.
  int GetRealCoin(int HitCoin) const;

  // ---- end-of-track sequence -----------------------------------------------------------------
  // Opens ChosenDoor ("character_nearby" = open), moves the camera to EndCameraPos in 1.5 s and
  // the player to EndPlayerPos (x and z; its height kept) in 3 s, its first child back to local
  // x/y 0 in 1.5 s; calls onComplete once, when the player has arrived (3 s of game time).
  void DoorAnim(bool open, Velquin::Callback onComplete);
  // Knocks `tar` along an arc onto the coin marker of `point` coins (point / Space-th child of the
  // end point; the last marker when that one does not exist) in 5 s. `action` runs at once,
  // `callback` when the boss lands.
  void HitFly(eng::Object* tar, int point, Velquin::Callback action, Velquin::Callback callback);

  // ---- what the current level build found (null / empty before the first build) --------------
  eng::Object* scene() const { return scene_.get(); }
  const std::vector<eng::Ref<eng::Object>>& MorePoints() const { return MorePoints_; }
  const std::vector<eng::Ref<eng::Object>>& LessPoints() const { return LessPoints_; }
  eng::Object* EndFutureDoor() const { return EndFutureDoor_.get(); }
  eng::Object* EndAncientDoor() const { return EndAncientDoor_.get(); }
  eng::Object* ChosenDoor() const { return ChosenDoor_.get(); }
  eng::Object* Doors() const { return Doors_.get(); }
  eng::Object* EndPlayerPos() const { return EndPlayerPos_.get(); }
  eng::Object* EndCameraPos() const { return EndCameraPos_.get(); }
  eng::Object* EndPoint() const { return EndPoint_.get(); }
  eng::Object* AncientBoss() const { return AncientBoss_.get(); }
  eng::Object* FutureBoss() const { return FutureBoss_.get(); }

  void remapRefs(const eng::RefRemap& r) override {
    r(LvItems);
    r(PointObj);
  }

 private:
  using Row = std::vector<eng::Ref<eng::Object>>;
  struct HiddenTrap {
    eng::Ref<eng::Object> trap;
    eng::Ref<eng::Object> parent;  // where it stood
  };

  void CreateScene();
  void BuildItem(const Row& ItemPoints, eng::Object* go);
  void DestoryItem(const Row& ItemPoints);
  // The row list of "Item/More" / "Item/Less": its active transforms, depth first, itself first.
  Row TakeRow(const char* path) const;
  // A named part of the level; throws std::runtime_error naming the path when it is missing.
  eng::Object* FindPart(const char* path) const;

  eng::Ref<eng::Object> scene_;
  eng::Ref<eng::Object> EndFutureDoor_;
  eng::Ref<eng::Object> EndAncientDoor_;
  eng::Ref<eng::Object> ChosenDoor_;
  eng::Ref<eng::Object> Doors_;
  Row MorePoints_;
  Row LessPoints_;
  eng::Ref<eng::Object> EndPlayerPos_;
  eng::Ref<eng::Object> EndCameraPos_;
  eng::Ref<eng::Object> EndPoint_;
  eng::Ref<eng::Object> AncientBoss_;
  eng::Ref<eng::Object> FutureBoss_;
  std::vector<HiddenTrap> hiddenTraps_;
};

}  // namespace Velquin::Manager
