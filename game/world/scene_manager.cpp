/*
 * Builds the playing field from a level template, refills its item rows for a way, and plays the
 * tweens that end a run. InitScene resets the environment and runs CreateScene, which replaces the
 * old level, records its parts in references and fills it with pooled objects through BuildItem
 * and BuildEndPoint. Those references are the shared state: later calls work on the level built
 * last, so a build has to come first. To change the way, DestoryItem must empty the rows before
 * BuildItem fills them again. DoorAnim and HitFly report their end through callbacks.
 */
#include "game/world/scene_manager.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/label3d.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"
#include "engine/tween/tween.h"
#include "game/foundation/config.h"
#include "game/foundation/extend.h"
#include "game/player/battle_manager.h"
#include "game/run/level_manager.h"
#include "game/world/environment_manager.h"
#include "game/world/object_behaviour.h"
#include "game/world/object_pool.h"

namespace Velquin::Manager {
namespace {

// Distance between two neighbouring coin markers along the end point's local z.
constexpr float kMarkerStep = 1.55f;

eng::Object* Need(const eng::Ref<eng::Object>& ref, const char* what) {
  eng::Object* o = ref.get();
  if (!o) throw std::runtime_error(std::string("SceneManager: ") + what + " is missing");
  return o;
}

}  // namespace

// ---- level building ----------------------------------------------------------------------------

void SceneManager::InitScene() {
  EnvironmentManager::Instance()->SetEnvironment(0.f);
  CreateScene();
}

void SceneManager::CreateScene() {
  eng::World& world = eng::World::current();
  // 1. The old level goes at the end of the frame; its boss is pending destruction from now on,
  // so the tag lookup of step 7 (which skips such objects) finds only the new level's boss.
  if (eng::Object* old = scene_.get()) world.destroy(old);
  scene_.reset();
  MorePoints_.clear();
  LessPoints_.clear();
  hiddenTraps_.clear();

  // 2. Template for the level number; the list repeats once the last one has been played.
  LevelManager* levels = LevelManager::Instance();
  const int n = static_cast<int>(levels->Levels.size());
  if (n == 0) throw std::runtime_error("SceneManager: LevelManager.Levels is empty");
  const size_t index = LevelManager::TemplateIndex(levels->curLevel(), size_t(n));
  eng::Object* tpl = levels->Levels.at(index).get();
  if (!tpl)
    throw std::runtime_error(fmt::format("SceneManager: level template {0} is missing", index));

  // 3.
  eng::log::info(
      Util::Tools::Extend::StringColor("当前实际读取关卡" + tpl->name(), eng::Color::red()));

  // 4. A root at the origin with no rotation.
  eng::Object* level = world.instantiate(*tpl);
  level->setLocalPosition(eng::Vec3(0.f));
  level->setLocalRotation(eng::Quat(1.f, 0.f, 0.f, 0.f));
  // Set before the lookups below, because FindPart searches under scene_.
  scene_.reset(level);

  // 5. The row lists are taken once per level, before any item stands on the rows.
  MorePoints_ = TakeRow("Item/More");
  LessPoints_ = TakeRow("Item/Less");
  Doors_.reset(FindPart("Doors"));
  EndFutureDoor_.reset(FindPart("EndDoor/EndFutureDoor"));
  EndAncientDoor_.reset(FindPart("EndDoor/EndAncientDoor"));
  EndPlayerPos_.reset(FindPart("End/EndPlayerPos"));
  EndCameraPos_.reset(FindPart("End/EndCameraPos"));
  AncientBoss_.reset(FindPart("End/T Rex"));
  FutureBoss_.reset(FindPart("End/jqr"));

  // 6.
  AncientBoss_->setActive(false);
  FutureBoss_->setActive(false);

  // 7.
  BuildItem(Data::Config::DefaultWay);

  // 8. 50 coins' worth of markers, whatever EndTotalCoin says.
  EndPoint_.reset(FindPart("End/zhongdian"));
  BuildEndPoint(50);

  // 9. The runner's follower rides this level's track.
  eng::Object* player = world.findWithTag("Player");
  if (!player) throw std::runtime_error("SceneManager: no active object tagged Player");
  eng::Object* carrier = player->parent();
  eng::TrackFollower* follower = carrier ? carrier->get<eng::TrackFollower>() : nullptr;
  if (!follower)
    throw std::runtime_error("SceneManager: the runner's parent has no track follower");
  eng::TrackSpline* track = level->get<eng::TrackSpline>();
  if (!track)
    throw std::runtime_error("SceneManager: level " + tpl->name() + " has no track spline");
  follower->setSpline(track);
}

SceneManager::Row SceneManager::TakeRow(const char* path) const {
  eng::Object* root = FindPart(path);
  std::vector<eng::Object*> active;
  // Entry 0 is the row's own root, which is why the loops over a row start at 1.
  root->collectActive(active);
  Row row;
  row.reserve(active.size());
  for (eng::Object* o : active) row.emplace_back(o);
  return row;
}

eng::Object* SceneManager::FindPart(const char* path) const {
  eng::Object* level = scene_.get();
  eng::Object* part = level ? level->find(path) : nullptr;
  if (!part) {
    throw std::runtime_error("SceneManager: level " + (level ? level->name() : std::string("?")) +
                             " has no " + path);
  }
  return part;
}

void SceneManager::BuildItem(Enum::ChooseWay way) {
  const bool future = way == Enum::ChooseWay::Future;
  if (LvItems.size() < 2)
    throw std::runtime_error("SceneManager: LvItems needs two item templates");
  eng::Object* ancientItem = Need(LvItems[0], "LvItems[0]");
  eng::Object* futureItem = Need(LvItems[1], "LvItems[1]");
  // The chosen way's item goes on the More row and the other on the Less row: for Future, More
  // gets LvItems[1] and Less gets LvItems[0].
  BuildItem(MorePoints_, future ? futureItem : ancientItem);
  BuildItem(LessPoints_, future ? ancientItem : futureItem);
  ChosenDoor_ = future ? EndFutureDoor_ : EndAncientDoor_;
  Need(EndFutureDoor_, "EndFutureDoor")->setActive(future);
  Need(EndAncientDoor_, "EndAncientDoor")->setActive(!future);
  Need(FutureBoss_, "FutureBoss")->setActive(future);
  Need(AncientBoss_, "AncientBoss")->setActive(!future);
  // Called after the switch, so that the battle's lookup by tag meets this way's boss active.
  BattleManager::Instance()->SetEmeny();
}

void SceneManager::BuildItem(const Row& ItemPoints, eng::Object* go) {
  ObjectPool* pool = ObjectPool::Instance();
  for (size_t i = 1; i < ItemPoints.size(); ++i) {
    eng::Object* point = ItemPoints[i].get();
    // Only a count above 1 is skipped, so a point still holding one item would get a second, and
    // DestoryItem would then take it for a group and leave both. The row has to be emptied first.
    if (!point || point->childCount() > 1) continue;  // a group of points gets no item itself
    eng::Object* item = pool->CreateGameObject(go);
    if (!item) throw std::runtime_error("SceneManager: could not make an item of " + go->name());
    Util::Tools::Extend::SetParent(item, point);
    // Placement follows parenting, since a local rotation is relative to the parent. The
    // template's world rotation serves as that local value, so the item also turns with its point.
    item->setPosition(point->position());
    item->setLocalRotation(go->rotation());
    auto* behaviour = item->get<Velquin::Behaviour::ObjectBehaviour>();
    if (!behaviour) eng::throwMissingReference("ObjectBehaviour");
    behaviour->SetSignActive();
  }
}

void SceneManager::DestoryItem() {
  DestoryItem(MorePoints_);
  DestoryItem(LessPoints_);
}

void SceneManager::DestoryItem(const Row& ItemPoints) {
  // The row list holds the row's own transforms only (taken before any item was laid), and a
  // group's points follow the group in it. So a group needs no pass of its own: its points are
  // cleared in turn, and the parts of the items standing on them are never visited.
  ObjectPool* pool = ObjectPool::Instance();
  for (size_t i = 1; i < ItemPoints.size(); ++i) {
    eng::Object* point = ItemPoints[i].get();
    // Exactly one child means the point holds an item: an empty point has none and a group at
    // least two. Returning the item moves it under the pool's holder, so a second call finds
    // nothing to return.
    if (point && point->childCount() == 1) pool->DestoryGameObject(point->child(0));
  }
}

void SceneManager::BuildEndPoint(int MoneyNum) {
  if (Space < 1) throw std::domain_error("SceneManager: Space must be at least 1");
  eng::Object* end = Need(EndPoint_, "EndPoint");
  ObjectPool* pool = ObjectPool::Instance();
  // Read once, before markers are added, so c + i - 1 is the child index the i-th marker takes.
  // With one base marker (c = 1), i = 1 uses template 1 and i = 4 uses (1 + 4 - 1) % 4 = 0.
  const int c = static_cast<int>(end->childCount());
  const int k = MoneyNum / Space;
  for (int i = 1; i <= k; ++i) {
    const size_t t = static_cast<size_t>((c + i - 1) % 4);
    if (t >= PointObj.size() || !PointObj[t]) {
      throw std::out_of_range(fmt::format("SceneManager: PointObj[{0}] is missing", t));
    }
    eng::Object* tpl = PointObj[t].get();
    eng::Object* marker = pool->CreateGameObject(tpl);
    if (!marker)
      throw std::runtime_error("SceneManager: could not make a marker of " + tpl->name());
    Util::Tools::Extend::SetParent(marker, end);
    // The child just before the new marker: c = 1 and i = 1 give 0, the base marker. Each marker
    // builds on the one before, so the whole line follows the base marker's place and rotation.
    const int before = c + i - 2;
    if (before < 0) throw std::out_of_range("SceneManager: the end point has no base marker");
    eng::Object* previous = end->child(static_cast<size_t>(before));
    marker->setRotation(previous->rotation());
    marker->setLocalPosition(previous->localPosition() + eng::Vec3(0.f, 0.f, kMarkerStep));
    if (auto* label = marker->getInChildren<eng::Label3D>(true)) {
      // The label agrees with the index HitFly uses: with one base marker and Space 5, child 6
      // reads 30, and 32 points give 32 / 5 = 6.
      label->text = fmt::format("{0}", i * Space);
    }
  }
}

void SceneManager::ActiveChooseDoor(eng::Object* door) {
  if (door) {
    eng::Object* group = door->parent();
    if (!group)
      throw std::runtime_error("SceneManager: gate " + door->name() + " has no gate group");
    // Hiding the group takes every gate in it away along with the touched one.
    group->setActive(false);
    return;
  }
  for (eng::Object* group : Need(Doors_, "Doors")->children()) group->setActive(true);
}

void SceneManager::HideTrap(eng::Object* trap) {
  if (!trap) eng::throwMissingReference("Object");
  // One entry per trap: hiding it again keeps the parent noted the first time.
  for (const HiddenTrap& h : hiddenTraps_)
    if (h.trap.get() == trap) return;
  hiddenTraps_.push_back({eng::Ref<eng::Object>(trap), eng::Ref<eng::Object>(trap->parent())});
  trap->setActive(false);
}

void SceneManager::ShowTraps() {
  for (const HiddenTrap& h : hiddenTraps_) {
    eng::Object* trap = h.trap.get();
    // A trap that has moved to another parent stays as it is. If it were activated while waiting
    // in the pool, CreateGameObject would pass it over.
    if (trap && trap->parent() == h.parent.get()) trap->setActive(true);
  }
  hiddenTraps_.clear();
}

int SceneManager::GetRealCoin(int HitCoin) const {
  if (Space < 1) throw std::domain_error("SceneManager: Space must be at least 1");
  // With Space 5, 17 gives 3 * 5 = 15, while 3 gives a quotient of 0 and so returns 1.
  const int q = HitCoin / Space;
  return q != 0 ? q * Space : 1;
}

// ---- end-of-track sequence ---------------------------------------------------------------------

void SceneManager::DoorAnim(bool open, Velquin::Callback onComplete) {
  eng::Object* door = Need(ChosenDoor_, "ChosenDoor");
  if (auto* animator = door->getInChildren<eng::Animator>(true)) {
    animator->setBool("character_nearby", open);
  } else {
    eng::throwMissingReference("Animator");
  }
  eng::World& world = eng::World::current();
  eng::Object* player = world.findWithTag("Player");
  eng::Object* camera = world.findWithTag("MainCamera");
  if (!player) throw std::runtime_error("SceneManager: no active object tagged Player");
  if (!camera) throw std::runtime_error("SceneManager: no active object tagged MainCamera");
  eng::Object* cameraPos = Need(EndCameraPos_, "EndCameraPos");
  eng::Object* playerPos = Need(EndPlayerPos_, "EndPlayerPos");

  // No easing is chosen here: the tween service's default (eng::kDefaultEase, OutQuad) applies.
  eng::Ref<eng::Object> cam(camera);
  // The tween callbacks run later, so they hold references that can be tested, in case an object
  // is gone by then.
  eng::Ref<eng::Object> camTarget(cameraPos);
  eng::tween::moveTo(camera, cameraPos->position(), 1.5f).onPlay([cam, camTarget] {
    if (cam && camTarget) eng::tween::rotateTo(cam.get(), camTarget->rotation(), 1.5f);
  });

  const eng::Vec3 end = playerPos->position();
  eng::Ref<eng::Object> body(player);
  auto move = eng::tween::moveTo(player, eng::Vec3(end.x, player->position().y, end.z), 3.0f);
  move.onPlay([body] {
    eng::Object* p = body.get();
    if (!p || p->childCount() == 0) return;
    eng::Object* model = p->child(0);
    eng::tween::localMoveXTo(model, 0.f, 1.5f);
    eng::tween::localMoveYTo(model, 0.f, 1.5f);
  });
  // Tied to the 3 s move, the longest tween here, so the camera's 1.5 s move has had time to
  // finish.
  if (onComplete) move.onComplete(std::move(onComplete));
}

void SceneManager::HitFly(eng::Object* tar, int point, Velquin::Callback action,
                          Velquin::Callback callback) {
  if (!tar) eng::throwMissingReference("Object");
  if (Space < 1) throw std::domain_error("SceneManager: Space must be at least 1");
  eng::Object* end = Need(EndPoint_, "EndPoint");
  if (end->childCount() == 0) throw std::out_of_range("SceneManager: the end point has no marker");
  // A marker beyond the last one laid (EndTotalCoin above 50) is replaced by the last marker.
  const int last = static_cast<int>(end->childCount()) - 1;
  int k = point / Space;
  if (k > last) k = last;
  if (k < 0) k = 0;
  // Adding the two local positions gives the marker's place in the space of the end point's
  // parent, as long as the end point has no rotation or scale of its own. tar must share that
  // parent, as the bosses under "End" do.
  const eng::Vec3 target =
      end->child(static_cast<size_t>(k))->localPosition() + end->localPosition();

  Velquin::Invoke(action);

  const eng::Vec3 p = tar->localPosition();
  // The peak is already at the target's x, halfway along z and k units up, so farther knocks fly
  // higher. From y 0, z 10 to a target at z 20 with k = 6, it lies at y 6, z 15.
  const eng::Vec3 apex(target.x, p.y + static_cast<float>(k), p.z + (target.z - p.z) * 0.5f);
  // Default easing (OutQuad), as for the door sequence.
  auto fly = eng::tween::localPathTo(tar, {apex, target}, 5.0f, 10);
  if (callback) fly.onComplete(std::move(callback));
}

}  // namespace Velquin::Manager
