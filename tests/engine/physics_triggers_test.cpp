// Trigger volumes: enter once per contact, again after leaving, silence for colliders that do not
// take part, and shapes that follow the object's transform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_service.h"

namespace {

using eng::Collider;
using eng::Object;
using eng::Vec3;

// Records the names of the objects that entered, in the order reported. The two flags make the
// handler misbehave on purpose: one switches the other object off during the callback, the other
// throws once.
struct EnterLog : eng::Behaviour {
  std::vector<std::string> entered;
  bool deactivateOther = false;
  bool throwFirst = false;
  void onTriggerEnter(Collider& other) override {
    // Recorded before either flag acts, so an entry whose handler then throws still shows up in
    // the list.
    entered.push_back(other.object().name());
    if (deactivateOther) other.object().setActive(false);
    if (throwFirst) {
      // Cleared before the throw, so only one call fails and the following contacts are handled
      // normally.
      throwFirst = false;
      throw std::runtime_error("handler failed");
    }
  }
};

// A runner with a trigger sphere and an item with a plain box of half-size 0.5. The item starts 10
// units away, so no contact exists until a test moves it.
struct TriggerScene : ::testing::Test {
  eng::World world;
  Object* runner = nullptr;
  EnterLog* log = nullptr;
  Object* item = nullptr;

  void SetUp() override {
    runner = world.create("Runner");
    runner->add<Collider>()->setSphere(0.5f).isTrigger = true;
    log = runner->add<EnterLog>();
    item = world.create("Item");
    item->add<Collider>()->setBox(Vec3{0.5f});
    item->setPosition(Vec3{0.f, 0.f, 10.f});
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.step(1.f / 60.f);
  }
};

TEST_F(TriggerScene, EntersOncePerContactAndAgainAfterLeaving) {
  step();
  EXPECT_TRUE(log->entered.empty());
  item->setPosition(Vec3{0.f, 0.f, 0.8f});  // box face at 0.3, inside the sphere
  // Five steps of continuous overlap must yield one entry, not five.
  step(5);
  ASSERT_EQ(log->entered.size(), 1u);
  EXPECT_EQ(log->entered[0], "Item");
  // The near face of the box is now at 2.5, well clear of the 0.5 sphere. Leaving reports nothing
  // itself, but it ends the contact, so the next overlap counts as new.
  item->setPosition(Vec3{0.f, 0.f, 3.f});
  step(2);
  EXPECT_EQ(log->entered.size(), 1u);
  item->setPosition(Vec3{0.f, 0.f, 0.f});
  step();
  EXPECT_EQ(log->entered.size(), 2u);
}

TEST_F(TriggerScene, InactiveDisabledOrDestroyedCollidersAreSilent) {
  item->setActive(false);
  item->setPosition(Vec3{0.f});
  step(3);
  EXPECT_TRUE(log->entered.empty());

  item->setActive(true);
  // The item is active again and overlaps the trigger, so only the disabled collider keeps this
  // step silent.
  item->get<Collider>()->enabled = false;
  step();
  EXPECT_TRUE(log->entered.empty());

  // An inactive trigger reports nothing either.
  item->get<Collider>()->enabled = true;
  runner->setActive(false);
  step();
  EXPECT_TRUE(log->entered.empty());
  runner->setActive(true);
  step();
  // Nothing moved in between: the overlap was there all along and is reported on the first step in
  // which both sides take part.
  EXPECT_EQ(log->entered.size(), 1u);

  // Destroyed: gone from the service, no dangling contact.
  world.destroy(item);
  step();
  // Only the runner's own collider remains registered, and its contact list no longer refers to
  // the destroyed one.
  EXPECT_EQ(world.service<eng::PhysicsService>().colliderCount(), 1u);
  EXPECT_TRUE(world.service<eng::PhysicsService>().contactsOf(*runner->get<Collider>()).empty());
}

TEST_F(TriggerScene, PooledItemDeactivatedInHandlerEntersAgainWhenReused) {
  log->deactivateOther = true;
  item->setPosition(Vec3{0.f});
  step();
  ASSERT_EQ(log->entered.size(), 1u);
  EXPECT_FALSE(item->activeSelf());
  // The pool hands it out again at the same spot: a new contact.
  item->setActive(true);
  // No step ran while the item was inactive and it never moved away, so the old contact must be
  // dropped because of the deactivation itself. Otherwise this overlap would look like a
  // continuing one and report nothing.
  step();
  EXPECT_EQ(log->entered.size(), 2u);
}

TEST_F(TriggerScene, HandlerErrorIsLoggedAndOtherContactsStillReport) {
  // Capturing starts before the step, so the message logged for the failed handler is caught.
  eng::LogCapture capture;
  log->throwFirst = true;
  Object* second = world.create("Second");
  second->add<Collider>()->setSphere(0.2f);
  item->setPosition(Vec3{0.f});
  second->setPosition(Vec3{0.1f, 0.f, 0.f});
  step();
  // Item comes first and its handler throws after recording. Second must still arrive in the same
  // step, so the error may not end the reporting loop.
  EXPECT_EQ(log->entered, (std::vector<std::string>{"Item", "Second"}));
  EXPECT_TRUE(capture.contains("handler failed"));
}

TEST_F(TriggerScene, OwnCollidersAndNonTriggersDoNotReport) {
  // This box overlaps the runner's own sphere, yet colliders on one object do not report each
  // other. It also overlaps the item, but neither of those is a trigger, so the item is still
  // entered only once.
  runner->add<Collider>()->setBox(Vec3{1.f});  // a second collider on the runner itself
  auto* itemLog = item->add<EnterLog>();       // the item is not a trigger
  item->setPosition(Vec3{0.f});
  step();
  EXPECT_EQ(log->entered, (std::vector<std::string>{"Item"}));
  EXPECT_TRUE(itemLog->entered.empty());
}

// Overlap of world shapes: scale, rotation and centre offsets are honoured.
TEST(ColliderShapes, OverlapFollowsTransform) {
  eng::World world;
  Object* a = world.create("A");
  Object* b = world.create("B");
  Collider* ca = a->add<Collider>();
  Collider* cb = b->add<Collider>();
  struct Case {
    const char* what;
    bool sphereA, sphereB;
    Vec3 posB, scaleA, eulerB, centerB;
    bool overlap;
  };
  // Unscaled spheres have radius 0.5, so they meet below a distance of 1. Scaling A by 3 along x
  // gives 1.5 + 0.5 = 2, which reaches 1.9. The unrotated box at (0.95, 0.95) has its nearest
  // corner about 0.64 away, outside the sphere. Turned by 45 degrees, a box reaches about 0.71
  // along x, so from 1.15 its corner comes to 0.44, inside 0.5, where its flat face would stop at
  // 0.65.
  const Case cases[] = {
      {"spheres apart", true, true, {1.1f, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, false},
      {"spheres touching", true, true, {0.99f, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, true},
      {"scaled sphere reaches", true, true, {1.9f, 0, 0}, {3, 1, 1}, {0, 0, 0}, {0, 0, 0}, true},
      {"centre offset moves B away",
       true,
       true,
       {0.5f, 0, 0},
       {1, 1, 1},
       {0, 0, 0},
       {2, 0, 0},
       false},
      {"box corner misses sphere",
       true,
       false,
       {0.95f, 0.95f, 0},
       {1, 1, 1},
       {0, 0, 0},
       {0, 0, 0},
       false},
      {"rotated box corner reaches sphere",
       true,
       false,
       {1.15f, 0, 0},
       {1, 1, 1},
       {0, 45, 0},
       {0, 0, 0},
       true},
      {"boxes apart", false, false, {1.05f, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, false},
      {"rotated boxes meet", false, false, {1.15f, 0, 0}, {1, 1, 1}, {0, 45, 0}, {0, 0, 0}, true},
      {"boxes diagonal miss",
       false,
       false,
       {1.3f, 1.3f, 0},
       {1, 1, 1},
       {0, 0, 45},
       {0, 0, 0},
       false},
  };
  // The same two colliders serve every case, so shape, scale, position and rotation are all set
  // again and nothing carries over from the case before.
  for (const Case& c : cases) {
    if (c.sphereA)
      ca->setSphere(0.5f);
    else
      ca->setBox(Vec3{0.5f});
    if (c.sphereB)
      cb->setSphere(0.5f, c.centerB);
    else
      cb->setBox(Vec3{0.5f}, c.centerB);
    a->setLocalScale(c.scaleA);
    b->setPosition(c.posB);
    b->setEulerAngles(c.eulerB);
    EXPECT_EQ(Collider::overlaps(*ca, *cb), c.overlap) << c.what;
    // The answer must not depend on argument order, which matters most for the pairs of a sphere
    // and a box.
    EXPECT_EQ(Collider::overlaps(*cb, *ca), c.overlap) << c.what << " (swapped)";
  }
}

}  // namespace
