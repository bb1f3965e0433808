// The level builder and level progression: template cycling, the rows, doors and bosses of a way,
// the coin markers, the coin questions, the gate groups, and rebuilding on completion.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/anim/animator.h"
#include "engine/render/label3d.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"
#include "game/foundation/config.h"
#include "game/foundation/pref_keys.h"
#include "game/foundation/save_extend.h"
#include "game/player/battle_manager.h"
#include "game/player/emeny_behaviour.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/world/object_behaviour.h"
#include "game/world/object_pool.h"
#include "game/world/scene_manager.h"
#include "tests/game/test_scene.h"

using Velquin::Behaviour::ObjectBehaviour;
using Velquin::Enum::ChooseWay;
using Velquin::Enum::ItemType;
using Velquin::Manager::SceneManager;

namespace {

// Builds levels and reads the resulting object tree to see where items, doors, bosses and coin
// markers ended up. The way decides which kind of item fills which row; ExpectWay checks that
// whole arrangement, with Kinds reading the rows. State that the first build depends on, such as a
// stored level number or the default way, is set before makeScene(). After that the tests complete
// levels or call single build steps, and tell new objects from reused ones by pointers and by the
// pool's count.
class CoreLevelTest : public gametest::SceneTest {
 protected:
  // Kind of the item on each point of a row (points only, groups skipped), in row order.
  static std::vector<ItemType> Kinds(const std::vector<eng::Ref<eng::Object>>& row) {
    std::vector<ItemType> kinds;
    // Entry 0 is the row itself, so the points start at 1.
    for (size_t i = 1; i < row.size(); ++i) {
      eng::Object* p = row[i].get();
      // A filled point has one child, a group has two and an empty point none, so both of the
      // latter are passed over.
      if (p->childCount() != 1) continue;
      kinds.push_back(p->child(0)->get<ObjectBehaviour>()->type);
    }
    return kinds;
  }
  // Number of row transforms with exactly one child (an item standing on them).
  static int Filled(const std::vector<eng::Ref<eng::Object>>& row) {
    int n = 0;
    for (size_t i = 1; i < row.size(); ++i) n += row[i]->childCount() == 1;
    return n;
  }
  void ExpectWay(ChooseWay way) {
    const bool future = way == ChooseWay::Future;
    SceneManager* sm = s->scene;
    // Five items per row: three on the row's own points and two on the points of its group.
    const std::vector<ItemType> more(5, future ? ItemType::Future : ItemType::Ancient);
    const std::vector<ItemType> less(5, future ? ItemType::Ancient : ItemType::Future);
    EXPECT_EQ(Kinds(sm->MorePoints()), more);
    EXPECT_EQ(Kinds(sm->LessPoints()), less);
    EXPECT_EQ(sm->ChosenDoor(), future ? sm->EndFutureDoor() : sm->EndAncientDoor());
    EXPECT_EQ(sm->EndFutureDoor()->activeSelf(), future);
    EXPECT_EQ(sm->EndAncientDoor()->activeSelf(), !future);
    EXPECT_EQ(sm->FutureBoss()->activeSelf(), future);
    EXPECT_EQ(sm->AncientBoss()->activeSelf(), !future);
    // Guards the dereference below. A failed ASSERT in a helper leaves only the helper, and the
    // calling test goes on.
    ASSERT_NE(s->battle->emenyBehaviour(), nullptr);
    EXPECT_EQ(&s->battle->emenyBehaviour()->object(),
              future ? sm->FutureBoss() : sm->AncientBoss());
  }
};

}  // namespace

TEST_F(CoreLevelTest, BuildsTheDefaultWayAndHandsTheTrackToTheRunner) {
  makeScene();
  SceneManager* sm = s->scene;
  ASSERT_NE(sm->scene(), nullptr);
  // The level is a root object at the origin, not a child of the manager.
  EXPECT_EQ(sm->scene()->parent(), nullptr);
  EXPECT_TRUE(eng::approxEqual(sm->scene()->position(), {0.f, 0.f, 0.f}));
  // Row lists: the row itself, three points, the group and its two points.
  EXPECT_EQ(sm->MorePoints().size(), 7u);
  EXPECT_EQ(sm->MorePoints()[0]->name(), "More");
  EXPECT_EQ(Filled(sm->MorePoints()), 5);
  ExpectWay(ChooseWay::Ancient);
  // Each item stands on its point, turned like its template, showing no sign before a choice.
  eng::Object* point = sm->MorePoints()[1].get();
  eng::Object* item = point->child(0);
  EXPECT_TRUE(eng::approxEqual(item->position(), point->position()));
  EXPECT_FALSE(item->find("Effect/RightItemEffect")->activeSelf());
  // The follower must ride the spline of the copy just built, not that of the template.
  EXPECT_EQ(s->follower()->spline(), sm->scene()->get<eng::TrackSpline>());
  EXPECT_EQ(logs.count("<color=#FF0000>当前实际读取关卡Level1</color>"), 1);
}

TEST_F(CoreLevelTest, TheDefaultWayFutureLaysTheFutureArrangement) {
  Velquin::Data::Config::DefaultWay = ChooseWay::Future;
  makeScene();
  ExpectWay(ChooseWay::Future);
}

TEST_F(CoreLevelTest, TemplatesCycleThroughTheLevelNumbers) {
  makeScene();  // three templates
  // The template index is (level - 1) % 3, so level 4 is back at Level1 and level 7 gives 6 % 3 =
  // 0, Level1 again.
  const char* expected[] = {"Level1", "Level2", "Level3", "Level1", "Level2", "Level3", "Level1"};
  for (int level = 1; level <= 7; ++level) {
    // Level 1 comes from makeScene(), so seven levels take six completions.
    if (level > 1) {
      s->level->Completed();
      s->step();
    }
    EXPECT_EQ(s->level->curLevel(), level);
    EXPECT_EQ(s->scene->scene()->name(), eng::World::cloneName(expected[level - 1])) << level;
  }
  // Completing a level also stores the new number, which is what the next launch starts from.
  EXPECT_EQ(Util::Tools::SaveExtend::Get<int>("VLQLevel", 1), 7);
  // Level1 was read for levels 1, 4 and 7, Level3 for 3 and 6.
  EXPECT_EQ(logs.count("当前实际读取关卡Level1"), 3);
  EXPECT_EQ(logs.count("当前实际读取关卡Level3"), 2);
}

TEST_F(CoreLevelTest, ASavedLevelNumberPicksItsTemplateAtStart) {
  Util::Tools::SaveExtend::Save<int>(6, "VLQLevel");
  makeScene();
  EXPECT_EQ(s->level->curLevel(), 6);
  // (6 - 1) % 3 = 2 picks the third template.
  EXPECT_EQ(s->scene->scene()->name(), eng::World::cloneName("Level3"));
}

// A store holding `level` under "VLQLevel", opened the way a launch opens it.
void launchWithStoredLevel(long long level) {
  auto mem = std::make_unique<eng::MemoryPrefsBackend>();
  // The text goes straight into the backend instead of through Save, so a number outside the
  // allowed range can be put in the store.
  mem->text_ = R"({"format": "velquin-prefs", "version": 1, "values": {"VLQLevel": )"
               R"({"type": "int", "value": )" +
               std::to_string(level) + "}}}";
  Velquin::Data::DeclarePrefKeys();
  // The backend must be filled before this line, since mem is empty once it has been moved.
  eng::Prefs::get().open(std::move(mem));
}

TEST_F(CoreLevelTest, AStoredLevelOfZeroOrBelowStartsFromTheFirst) {
  launchWithStoredLevel(-40);
  makeScene();
  EXPECT_EQ(s->level->curLevel(), 1);
  EXPECT_EQ(s->scene->scene()->name(), eng::World::cloneName("Level1"));
  // The replacement is reported in one line that names both the stored value and the one used.
  EXPECT_EQ(logs.count("\"VLQLevel\" = -40 is out of its range; using 1"), 1);
}

TEST_F(CoreLevelTest, AStoredLevelBeyondTheCapStartsAtItAndAWinLeavesItThere) {
  // The largest 32-bit integer: one more would overflow, and the cap keeps the level number away
  // from that edge.
  launchWithStoredLevel(2147483647);
  makeScene();
  EXPECT_EQ(s->level->curLevel(), Velquin::Data::kMaxLevel);
  ASSERT_NE(s->scene->scene(), nullptr);
  s->level->Completed();
  EXPECT_EQ(s->level->curLevel(), Velquin::Data::kMaxLevel);
  // The win stores the capped number too, so the store does not creep past the limit.
  EXPECT_EQ(Util::Tools::SaveExtend::Get<int>("VLQLevel", 1), Velquin::Data::kMaxLevel);
}

TEST_F(CoreLevelTest, ARebuildTargetsTheNewLevelsBoss) {
  makeScene();
  // Kept from before the rebuild to compare the new boss's level with; the pointer is still valid
  // until the frame ends.
  eng::Object* oldLevel = s->scene->scene();
  s->level->Completed();
  // Same frame: the old level still exists, pending its removal at the end of the frame.
  ASSERT_TRUE(oldLevel->pendingDestroy());
  eng::Object* boss = &s->battle->emenyBehaviour()->object();
  EXPECT_EQ(boss, s->scene->AncientBoss());
  // The boss hangs two levels below the level's root, hence the two parents.
  EXPECT_NE(boss->parent()->parent(), oldLevel);
  EXPECT_EQ(boss->parent()->parent(), s->scene->scene());
  // The step removes the old level; the battle must still point at the new boss afterwards.
  s->step();
  EXPECT_EQ(s->battle->emenyBehaviour(),
            s->scene->AncientBoss()->get<Velquin::Behaviour::EmenyBehaviour>());
}

TEST_F(CoreLevelTest, CompletionRebuildsAndDeactivatesThePool) {
  makeScene();
  // Clearing the rows now is what gives the pool something to skip; otherwise it would hold no
  // items when the level is completed.
  s->scene->DestoryItem();     // ten items wait in the pool
  s->pool->ResetGameObject();  // active while pooled, as a tool might leave them
  const size_t created = s->pool->createdCount();
  s->level->Completed();
  // The active pooled items were skipped by the new build (ten new items, ten new markers),
  // then deactivated, still pooled.
  EXPECT_EQ(s->pool->createdCount() - created, 20u);
  // Counting the objects visited keeps the loop from passing on empty queues.
  size_t queued = 0;
  for (const char* key : {"AncientItem", "FutureItem"}) {
    for (eng::Object* o : s->pool->Queued(key)) {
      EXPECT_FALSE(o->activeSelf());
      ++queued;
    }
  }
  EXPECT_EQ(queued, 10u);
}

TEST_F(CoreLevelTest, ClearingARowReturnsItemsWholeAndNothingElse) {
  makeScene();
  SceneManager* sm = s->scene;
  // Collected before the clearing, because afterwards the rows no longer lead to the items.
  std::vector<eng::Object*> items;
  for (const auto* row : {&sm->MorePoints(), &sm->LessPoints()})
    for (size_t i = 1; i < row->size(); ++i)
      if ((*row)[i]->childCount() == 1) items.push_back((*row)[i]->child(0));
  ASSERT_EQ(items.size(), 10u);

  sm->DestoryItem();
  // Only the two item groups hold anything; no part of an item ("Spark", "Effect") was pooled.
  EXPECT_EQ(s->pool->object().childCount(), 2u);
  EXPECT_EQ(s->pool->Queued("AncientItem").size() + s->pool->Queued("FutureItem").size(), 10u);
  for (eng::Object* item : items) {
    EXPECT_FALSE(item->activeSelf());
    // The signs and their sparks have to stay attached, or a reused item would come back without
    // them.
    EXPECT_NE(item->find("Effect/RightItemEffect/Spark"), nullptr);
    EXPECT_NE(item->find("Effect/WrongItemEffect/Spark"), nullptr);
  }
  EXPECT_EQ(Filled(sm->MorePoints()), 0);
  EXPECT_EQ(Filled(sm->LessPoints()), 0);
  // The group itself never held an item and still holds its two points.
  EXPECT_EQ(sm->MorePoints()[4]->name(), "G1");
  EXPECT_EQ(sm->MorePoints()[4]->childCount(), 2u);

  // Refilling from the warm pool makes nothing new.
  const size_t created = s->pool->createdCount();
  sm->BuildItem(ChooseWay::Future);
  EXPECT_EQ(s->pool->createdCount(), created);
  // Either way needs five items of each kind, so the ten returned from the ancient layout are
  // enough for the future one.
  ExpectWay(ChooseWay::Future);
}

TEST_F(CoreLevelTest, CoinMarkersFollowTheBaseMarker) {
  struct Case {
    int space;
    int money;
    int markers;
  };
  // The count is money / space rounded down: 50 / 7 = 7 and 4 / 5 = 0. A spacing wider than the
  // total lays no markers.
  const Case cases[] = {{5, 50, 10}, {7, 50, 7}, {5, 4, 0}, {100, 50, 0}, {1, 3, 3}};
  makeScene();
  SceneManager* sm = s->scene;
  for (const Case& c : cases) {
    // Markers of the previous case are detached first. Removing child 1 moves the next one into
    // its place, so the index stays 1 until the base marker is left.
    eng::Object* end = sm->EndPoint();
    // Back to the base marker alone.
    while (end->childCount() > 1) end->child(1)->setParent(nullptr);
    sm->Space = c.space;
    sm->BuildEndPoint(c.money);
    // The extra child is the base marker at index 0. Stopping here on a wrong count keeps the loop
    // below from reaching for a child that is not there.
    ASSERT_EQ(static_cast<int>(end->childCount()), c.markers + 1) << c.space << "/" << c.money;
    for (int i = 1; i <= c.markers; ++i) {
      eng::Object* m = end->child(static_cast<size_t>(i));
      // Labels count up in steps of the spacing: at 7 the third marker reads 21.
      EXPECT_EQ(m->getInChildren<eng::Label3D>(true)->text, fmt::format("{0}", i * c.space));
      // Markers stand 1.55 apart, measured from the base marker, so the tenth is 15.5 further on.
      EXPECT_NEAR(m->localPosition().z, end->child(0)->localPosition().z + 1.55f * i, 1e-4f);
      // Four marker templates take turns by i % 4: marker 3 uses Marker3, marker 4 uses Marker0.
      EXPECT_EQ(m->name(), eng::World::cloneName("Marker" + std::to_string(i % 4)));
    }
  }
}

TEST_F(CoreLevelTest, TheLevelBuildLaysTenMarkersWhateverTheTotal) {
  makeScene([] {
    gametest::TestSceneOptions o;
    // The hook runs before the manager wakes, so the total is already 20 when the level is built.
    o.beforeWake = [](gametest::TestScene& t) { t.scene->EndTotalCoin = 20; };
    return o;
  }());
  // Ten markers plus the base one; 20 coins at a spacing of 5 would have given only four.
  EXPECT_EQ(s->scene->EndPoint()->childCount(), 11u);
  EXPECT_EQ(s->scene->GetEndTotalCoin(), 20);
}

TEST_F(CoreLevelTest, RealCoinIsAMultipleOfSpaceButNeverBelowOne) {
  makeScene();
  // Whole spacings are kept and the rest is dropped: 49 / 5 * 5 = 45 and 50 / 7 * 7 = 49. A hit
  // below one spacing would give 0 and is raised to 1.
  const std::tuple<int, int, int> cases[] = {{5, 0, 1},   {5, 4, 1}, {5, 5, 5},   {5, 49, 45},
                                             {5, 50, 50}, {7, 6, 1}, {7, 50, 49}, {1, 3, 3}};
  for (auto [space, hit, real] : cases) {
    s->scene->Space = space;
    EXPECT_EQ(s->scene->GetRealCoin(hit), real) << space << "/" << hit;
  }
  s->scene->Space = 0;
  // A spacing of zero has no multiples and throws instead of dividing by zero.
  EXPECT_THROW(s->scene->GetRealCoin(10), std::domain_error);
}

TEST_F(CoreLevelTest, GateGroupsHideTogetherAndComeBack) {
  makeScene();
  eng::Object* doors = s->scene->Doors();
  eng::Object* gate = doors->child(0)->find("GateFuture");
  // The argument is one gate, but its whole group is switched off, so the other gate of the pair
  // goes with it.
  s->scene->ActiveChooseDoor(gate);
  EXPECT_FALSE(doors->child(0)->activeSelf());
  EXPECT_TRUE(doors->child(1)->activeSelf());
  s->scene->ActiveChooseDoor(doors->child(1)->child(0));
  EXPECT_FALSE(doors->child(1)->activeSelf());
  // With null no group is hidden and the ones hidden before come back.
  s->scene->ActiveChooseDoor(nullptr);
  EXPECT_TRUE(doors->child(0)->activeSelf());
  EXPECT_TRUE(doors->child(1)->activeSelf());
}

TEST_F(CoreLevelTest, ABrokenLevelStopsTheBuildWithItsPath) {
  makeScene();
  // This template has an Item object but no row More below it, so the lookup of that path fails.
  eng::Object* broken = world().createTemplate("Broken");
  world().create("Item", broken);
  s->level->Levels = {eng::Ref<eng::Object>(broken)};
  try {
    s->scene->InitScene();
    ADD_FAILURE() << "built a level without rows";
  } catch (const std::runtime_error& e) {
    // The message names the missing path and the level, so the broken template can be found from
    // the log alone.
    EXPECT_NE(std::string(e.what()).find("Item/More"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Broken"), std::string::npos) << e.what();
  }
  // An empty list leaves no template to choose and has to throw too.
  s->level->Levels.clear();
  EXPECT_THROW(s->scene->InitScene(), std::runtime_error);
}
