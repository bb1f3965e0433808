// The object pool: reuse order, groups by template name, holders, the guard against a second
// return, creation errors and the whole-pool operations.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/world/object_pool.h"

using Velquin::Manager::ObjectPool;

namespace {

// Works the pool directly on a bare world with one template, without a scene or level. An object
// passes from CreateGameObject to the caller, through DestoryGameObject into the queue of its
// name's group, and out again on a later request. Comparing pointers and createdCount() tells a
// reused object from a new copy, and Queued() shows the order of waiting. Only inactive objects in
// a queue are handed out, which is what the tests with reactivated ones rely on.
class CorePoolTest : public ::testing::Test {
 protected:
  CorePoolTest() {
    tpl = world.createTemplate("Coin");
    // A child on the template lets a test see that copies come with their parts.
    world.create("Shine", tpl);
    pool = ObjectPool::Instance();
  }
  // Declared before the world and so destroyed after it, which keeps the capture open while the
  // world is taken down.
  eng::LogCapture logs;
  eng::World world;
  eng::Object* tpl = nullptr;
  ObjectPool* pool = nullptr;
};

}  // namespace

TEST_F(CorePoolTest, ReusesTheFirstReturnedObjectFirst) {
  eng::Object* a = pool->CreateGameObject(tpl);
  eng::Object* b = pool->CreateGameObject(tpl);
  ASSERT_NE(a, nullptr);
  // Nothing was queued between the two requests, so the second has to be a new copy.
  ASSERT_NE(a, b);
  EXPECT_EQ(a->name(), eng::World::cloneName("Coin"));
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(a->find("Shine") != nullptr, true);
  EXPECT_EQ(pool->createdCount(), 2u);

  // Returned in reverse order on purpose: the queue then reads b, a, and b has to come out first.
  pool->DestoryGameObject(b);
  pool->DestoryGameObject(a);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(pool->Queued("Coin"), (std::vector<eng::Object*>{b, a}));

  EXPECT_EQ(pool->CreateGameObject(tpl), b);
  EXPECT_TRUE(b->activeSelf());
  EXPECT_EQ(pool->Queued("Coin"), (std::vector<eng::Object*>{a}));
  EXPECT_EQ(pool->CreateGameObject(tpl), a);
  EXPECT_EQ(pool->createdCount(), 2u);
  EXPECT_NE(pool->CreateGameObject(tpl), nullptr);
  // With both objects handed out the queue is empty, so this request makes a third copy.
  EXPECT_EQ(pool->createdCount(), 3u);
}

TEST_F(CorePoolTest, ReturnedObjectsHangUnderOneHolderPerGroup) {
  eng::Object* place = world.create("Place");
  place->setLocalPosition({3.f, 1.f, 2.f});
  eng::Object* a = pool->CreateGameObject(tpl);
  eng::Object* b = pool->CreateGameObject(tpl);
  // With false the object keeps its local placement and moves along to (3, 1, 2) in the world, the
  // position its return has to preserve.
  a->setParent(place, false);
  pool->DestoryGameObject(a);
  pool->DestoryGameObject(b);
  eng::Object* holder = pool->Holder("Coin");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->parent(), &pool->object());
  EXPECT_EQ(pool->object().childCount(), 1u);  // made once, reused
  EXPECT_EQ(a->parent(), holder);
  EXPECT_EQ(b->parent(), holder);
  EXPECT_TRUE(eng::approxEqual(a->position(), {3.f, 1.f, 2.f}));  // world placement kept

  // A reused object keeps its holder and place until the caller moves it.
  EXPECT_EQ(pool->CreateGameObject(tpl), a);
  EXPECT_EQ(a->parent(), holder);
}

TEST_F(CorePoolTest, GroupKeyIsTheNameBeforeTheFirstParenthesis) {
  // The key ends at the first opening parenthesis, so repeated copy suffixes fall away together
  // and a name starting with one gives an empty key.
  const std::pair<const char*, const char*> cases[] = {{"Coin(copy)", "Coin"},
                                                       {"Coin", "Coin"},
                                                       {"Coin(copy)(copy)", "Coin"},
                                                       {"(x)", ""},
                                                       {"", ""}};
  for (auto [name, key] : cases) EXPECT_EQ(ObjectPool::GroupKey(name), key) << name;
  // An object that was not made by the pool but carries the clone suffix joins the group too.
  eng::Object* stray = world.instantiate(*tpl);
  pool->DestoryGameObject(stray);
  EXPECT_EQ(pool->CreateGameObject(tpl), stray);
}

TEST_F(CorePoolTest, ASecondReturnIsIgnoredWithAnErrorLine) {
  eng::Object* a = pool->CreateGameObject(tpl);
  pool->DestoryGameObject(a);
  pool->DestoryGameObject(a);
  EXPECT_EQ(logs.count("already in the pool"), 1);
  // The refused return must not add a second entry, or the queue would hold the same object twice.
  EXPECT_EQ(pool->Queued("Coin").size(), 1u);
  // Without the guard both requests would get the same object.
  eng::Object* first = pool->CreateGameObject(tpl);
  eng::Object* second = pool->CreateGameObject(tpl);
  EXPECT_EQ(first, a);
  EXPECT_NE(second, a);
  // Handed out again, it may be returned again.
  pool->DestoryGameObject(a);
  // Still the one line from before: being handed out lifted the mark, so this return counted as a
  // first one.
  EXPECT_EQ(logs.count("already in the pool"), 1);
  EXPECT_EQ(pool->Queued("Coin").size(), 1u);
}

TEST_F(CorePoolTest, ActiveQueuedObjectsAreSkippedAndLeftInPlace) {
  eng::Object* a = pool->CreateGameObject(tpl);
  eng::Object* b = pool->CreateGameObject(tpl);
  pool->DestoryGameObject(a);
  pool->DestoryGameObject(b);
  // Without arguments this switches the queued objects on but leaves them in the queue.
  pool->ResetGameObject();
  EXPECT_TRUE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
  eng::Object* c = pool->CreateGameObject(tpl);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(pool->Queued("Coin"), (std::vector<eng::Object*>{a, b}));

  // Switches them off where they are, so the order is kept and a can be handed out again.
  pool->DestoryAll();
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(pool->Queued("Coin"), (std::vector<eng::Object*>{a, b}));
  EXPECT_EQ(pool->CreateGameObject(tpl), a);
}

TEST_F(CorePoolTest, DestoryAllOnAnEmptyPoolDoesNothing) {
  pool->DestoryAll();
  // No holder is made until something is returned.
  EXPECT_EQ(pool->object().childCount(), 0u);
  EXPECT_TRUE(pool->Queued("Coin").empty());
}

TEST_F(CorePoolTest, HandingOutAGroupAndClearing) {
  eng::Object* parent = world.create("Parent");
  eng::Object* a = pool->CreateGameObject(tpl);
  eng::Object* b = pool->CreateGameObject(tpl);
  pool->DestoryGameObject(a);
  pool->DestoryGameObject(b);
  // With a key and a parent the whole group is handed over: switched on, moved under the parent
  // and taken out of the queue.
  pool->ResetGameObject("Coin", parent);
  EXPECT_EQ(a->parent(), parent);
  EXPECT_EQ(b->parent(), parent);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_TRUE(pool->Queued("Coin").empty());
  // An unknown group throws here, whereas Queued() answers it with an empty list.
  EXPECT_THROW(pool->ResetGameObject("Nothing", parent), std::out_of_range);

  // Only a is back in the pool when it is cleared; b is still in use and has to survive.
  pool->DestoryGameObject(a);
  pool->ClearAll();
  EXPECT_TRUE(a->pendingDestroy());
  EXPECT_FALSE(b->pendingDestroy());
  EXPECT_TRUE(pool->Queued("Coin").empty());
  // Ends the frame so that the pending removal is carried out before the pool is used again.
  world.step(1.f / 60.f);
  EXPECT_NE(pool->Holder("Coin"), nullptr);  // holders remain
  EXPECT_NE(pool->CreateGameObject(tpl), nullptr);
}

TEST_F(CorePoolTest, ACreationErrorIsLoggedAndAnsweredWithNone) {
  EXPECT_EQ(pool->CreateGameObject(nullptr), nullptr);
  // Must stop the test on failure, since the next line takes the last log entry.
  ASSERT_EQ(logs.count(eng::LogLevel::Error), 1);
  // rfind with position 0 matches only at the start of the text. The brackets are empty because
  // there was no template to take a name from.
  EXPECT_EQ(logs.lines().back().text.rfind("CreateError[] => ", 0), 0u) << logs.lines().back().text;
}
