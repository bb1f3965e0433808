// Lifecycle order, deferred destruction, liveness, templates and depth-first lists of the core.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

// Builds small worlds, steps them by hand and judges the engine by two kinds of evidence. Recorder
// behaviours append "tag.callback" strings to one list, which tests compare with the exact
// sequence expected; other tests read object state directly, such as references, lookups, copied
// trees and values worked out afresh through the parents. The list belongs to the fixture and is
// reached through a global pointer, because the engine's callbacks take no argument that could
// carry it. That pointer is set only while a test runs, so a Recorder must not wake, update or be
// destroyed outside a LifecycleTest body.
std::vector<std::string>* gCalls = nullptr;

class Recorder : public eng::Behaviour {
 public:
  ENG_COMPONENT(Recorder)
  std::string tag;
  void onWake() override { gCalls->push_back(tag + ".wake"); }
  void onFirstFrame() override { gCalls->push_back(tag + ".first"); }
  void onUpdate() override { gCalls->push_back(tag + ".update"); }
  void onLateUpdate() override { gCalls->push_back(tag + ".late"); }
  void onDestroy() override { gCalls->push_back(tag + ".destroy"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { gCalls = &calls; }
  void TearDown() override { gCalls = nullptr; }
  // The tag has to be set before attach: on an active object the wake call comes from inside
  // attach, so a tag set afterwards would leave ".wake" in the list instead of "a.wake".
  Recorder* addRecorder(eng::Object* o, const std::string& tag) {
    auto r = std::make_unique<Recorder>();
    r->tag = tag;
    return static_cast<Recorder*>(o->attach(std::move(r)));
  }
  std::vector<std::string> calls;
  // Lives as long as the fixture, so errors logged anywhere in a test body can be counted at its
  // end.
  eng::LogCapture logs;
};

// Objects are created in the order a, b, hidden, but the recorders are attached in the order a, h,
// b. The lists further down put h between a and b, so within a phase the attach order decides, not
// the creation order.
TEST_F(LifecycleTest, OrderAcrossObjectsAndPhases) {
  eng::World world;
  eng::Object* a = world.create("a");
  eng::Object* b = world.create("b");
  addRecorder(a, "a");
  eng::Object* hidden = world.create("hidden");
  // Switched off before its recorder is attached, which holds the wake back: only a and b show up
  // in the first list.
  hidden->setActive(false);
  addRecorder(hidden, "h");
  addRecorder(b, "b");
  EXPECT_EQ(calls, (std::vector<std::string>{"a.wake", "b.wake"}));
  calls.clear();

  // Each phase is a pass over the whole world: both first-frame calls come before the first
  // update, and both updates before the first late update.
  world.step(1.f / 60.f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.first", "b.first", "a.update", "b.update", "a.late",
                                             "b.late"}));
  calls.clear();

  // First activation wakes; the first frame comes before the first update in the next frame.
  hidden->setActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"h.wake"}));
  calls.clear();
  world.step(1.f / 60.f);
  EXPECT_EQ(calls, (std::vector<std::string>{"h.first", "a.update", "h.update", "b.update",
                                             "a.late", "h.late", "b.late"}));
  calls.clear();

  world.destroy(a);
  world.step(1.f / 60.f);
  // Only the last entry is compared, because a may still get its calls in the frame that removes
  // it; what counts is that its destroy call comes after everything else in the step.
  EXPECT_EQ(calls.back(), "a.destroy");
}

// Here the recorder is attached while the object is active, so it wakes at once and only then is
// switched off. The first frame is held back through two steps but not lost: it comes in the first
// step after switching on, followed by update and late update in that same step, and there is no
// second wake.
TEST_F(LifecycleTest, FirstFrameWaitsWhileInactive) {
  eng::World world;
  eng::Object* o = world.create("o");
  addRecorder(o, "o");
  o->setActive(false);
  world.step(0.016f);
  world.step(0.016f);
  EXPECT_EQ(calls, (std::vector<std::string>{"o.wake"}));
  o->setActive(true);
  world.step(0.016f);
  EXPECT_EQ(calls, (std::vector<std::string>{"o.wake", "o.first", "o.update", "o.late"}));
}

// Updates run in the order the behaviours were attached, whenever each one started.
TEST_F(LifecycleTest, ALateStarterUpdatesInItsAttachOrder) {
  eng::World world;
  eng::Object* first = world.create("first");
  eng::Object* second = world.create("second");
  addRecorder(first, "1");
  addRecorder(second, "2");
  // With the first object off, the second one starts a frame earlier. A list filled in the order
  // of starting would then run 2 before 1. The frame in which "1" starts is cleared from the
  // record, so a settled frame is compared.
  first->setActive(false);
  world.step(0.016f);
  first->setActive(true);
  world.step(0.016f);
  calls.clear();
  world.step(0.016f);
  EXPECT_EQ(calls, (std::vector<std::string>{"1.update", "2.update", "1.late", "2.late"}));
}

TEST_F(LifecycleTest, DestructionIsDeferredToTheEndOfTheFrame) {
  eng::World world;
  eng::Object* victim = world.create("victim");
  eng::Object* child = world.create("child", victim);
  child->setTag("Emeny");
  eng::Ref<eng::Object> ref(victim);
  eng::Ref<eng::Object> childRef(child);

  // Destroys its target in the middle of a frame and reads it straight afterwards: name and
  // pending flag must still be there, so the memory has to last until the frame ends. The pointer
  // is dropped in the same call because it dangles after that.
  struct Killer : eng::Behaviour {
    eng::Object* target = nullptr;
    bool sawAlive = false;
    void onUpdate() override {
      if (!target) return;
      object().world().destroy(target);
      sawAlive = target->name() == "victim" && target->pendingDestroy();
      target = nullptr;
    }
  };
  auto* killer = world.create("killer")->add<Killer>();
  killer->target = victim;
  world.step(0.016f);
  EXPECT_TRUE(killer->sawAlive);
  EXPECT_FALSE(ref);
  // Only the parent was passed to destroy; the child goes with it.
  EXPECT_FALSE(childRef);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(world.findWithTag("Emeny"), nullptr);
  // Three objects were created, and the victim and its child are gone, which leaves the killer.
  EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(LifecycleTest, PendingDestructionIsSkippedByTagLookupButFoundAfterReplacement) {
  eng::World world;
  eng::Object* oldBoss = world.create("old");
  oldBoss->setTag("Emeny");
  // No step runs before the lookup, so the old object still exists with its tag. The lookup has to
  // pass over it and go on to the later one.
  world.destroy(oldBoss);
  eng::Object* newBoss = world.create("new");
  newBoss->setTag("Emeny");
  EXPECT_EQ(world.findWithTag("Emeny"), newBoss);
}

TEST_F(LifecycleTest, ExceptionInOneUpdateIsLoggedAndOthersStillRun) {
  struct Thrower : eng::Behaviour {
    // The logged line joins this name with the exception's text, giving "Thrower: boom".
    const char* typeName() const override { return "Thrower"; }
    void onUpdate() override { throw std::runtime_error("boom"); }
  };
  eng::World world;
  world.create("t")->add<Thrower>();
  addRecorder(world.create("r"), "r");
  calls.clear();
  // Two steps must give two errors: a behaviour that throws is not switched off but called again
  // in the next frame. The recorder was attached after it, so its two updates show that the pass
  // goes on beyond the throw.
  world.step(0.016f);
  world.step(0.016f);
  EXPECT_EQ(logs.count(eng::LogLevel::Error), 2);
  EXPECT_TRUE(logs.contains("Thrower: boom"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "r.update"), 2);
}

TEST_F(LifecycleTest, RefFromAnotherWorldIsNeverAlive) {
  eng::Ref<eng::Object> stale;
  {
    eng::World first;
    stale = first.create("x");
    EXPECT_TRUE(stale);
  }
  eng::World second;
  // y is the first object of its world just as x was of the first, so a reference matched by
  // position alone would take y for x.
  second.create("y");
  EXPECT_FALSE(stale);
}

// ---- templates ---------------------------------------------------------------------------------

class Holder : public eng::Behaviour {
 public:
  ENG_COMPONENT(Holder)
  eng::Ref<eng::Object> inside;
  eng::Ref<eng::Object> outside;
  std::vector<eng::Ref<eng::Object>> looks;
  int value = 0;
  bool woke = false;
  void onWake() override { woke = true; }
  // Lets a copied tree point at its own parts. Every reference field is handed to r, including one
  // that may lead outside the tree, since r leaves such targets as they are. A field left out here
  // would keep pointing into the template.
  void remapRefs(const eng::RefRemap& r) override {
    r(inside);
    r(outside);
    r(looks);
  }
};

TEST_F(LifecycleTest, TemplateCopyNamesRemapsAndWakes) {
  eng::World world;
  eng::Object* outsider = world.create("outsider");
  eng::Object* tmpl = world.createTemplate("Sign");
  eng::Object* look0 = world.create("Look0", tmpl);
  eng::Object* look1 = world.create("Look1", tmpl);
  auto* h = tmpl->add<Holder>();
  h->inside = look1;
  h->outside = outsider;
  h->looks = {look0, look1};
  h->value = 7;
  EXPECT_FALSE(h->woke) << "templates never wake";
  EXPECT_EQ(world.findByName("Look0"), nullptr) << "templates are kept out of the scene";

  eng::Object* copy = world.instantiate(*tmpl);
  EXPECT_EQ(copy->name(), eng::World::cloneName("Sign"));
  // The line above would pass whatever cloneName returned; this one pins the form, the template's
  // name followed by an opening bracket.
  EXPECT_EQ(copy->name().substr(0, 5), "Sign(");
  EXPECT_EQ(copy->child(0)->name(), "Look0");
  auto* ch = copy->get<Holder>();
  ASSERT_NE(ch, nullptr);
  EXPECT_TRUE(ch->woke);
  EXPECT_EQ(ch->value, 7);
  // References into the tree now lead to the copy's own children, while the one to the outsider,
  // which is no part of the tree, is unchanged.
  EXPECT_EQ(ch->inside.get(), copy->find("Look1"));
  EXPECT_EQ(ch->outside.get(), outsider);
  ASSERT_EQ(ch->looks.size(), 2u);
  EXPECT_EQ(ch->looks[0].get(), copy->child(0));
  EXPECT_EQ(ch->looks[1].get(), copy->child(1));
  EXPECT_EQ(h->inside.get(), look1) << "the template keeps its own references";
}

TEST_F(LifecycleTest, DepthFirstActiveListRootFirst) {
  eng::World world;
  eng::Object* root = world.create("root");
  eng::Object* a = world.create("a", root);
  eng::Object* a1 = world.create("a1", a);
  eng::Object* b = world.create("b", root);
  eng::Object* b1 = world.create("b1", b);
  eng::Object* c = world.create("c", root);
  world.create("c1", c);
  c->setActive(false);
  // A child's whole subtree comes before the next sibling; a breadth-first walk would give root,
  // a, b, a1, b1. c1 is missing although its own switch is on, because c above it is off.
  EXPECT_EQ(root->activeHierarchy(), (std::vector<eng::Object*>{root, a, a1, b, b1}));
  EXPECT_EQ(root->find("b/b1"), b1);
  EXPECT_EQ(root->find("c/c1")->name(), "c1") << "path lookup includes inactive objects";
  EXPECT_EQ(root->find("b/missing"), nullptr);
  root->setActive(false);
  EXPECT_TRUE(root->activeHierarchy().empty());
}

// The parent is moved, turned and doubled in size so that each part of the conversion matters. To
// stay in place, the object needs new local values: its local scale, for one, must become 0.5,
// since 2 * 0.5 gives the scale of 1 expected below.
TEST_F(LifecycleTest, ReparentKeepsWorldPlacement) {
  eng::World world;
  eng::Object* p = world.create("p");
  p->setPosition({10.f, 0.f, 0.f});
  p->setEulerAngles({0.f, 90.f, 0.f});
  p->setLocalScale({2.f, 2.f, 2.f});
  eng::Object* o = world.create("o");
  o->setPosition({1.f, 2.f, 3.f});
  o->setParent(p);
  const eng::Vec3 w = o->position();
  EXPECT_NEAR(w.x, 1.f, 1e-4f);
  EXPECT_NEAR(w.y, 2.f, 1e-4f);
  EXPECT_NEAR(w.z, 3.f, 1e-4f);
  EXPECT_NEAR(o->lossyScale().x, 1.f, 1e-5f);
  // The parent's right axis after a 90 degree turn about y is world -z.
  EXPECT_NEAR(p->right().z, -1.f, 1e-5f);
}

// Whether an object is on in the scene is kept too; every switch above it and every move to
// another parent must reach it.
TEST_F(LifecycleTest, ActiveInTheSceneFollowsEverySwitchAndMoveAboveIt) {
  // The yardstick: asks each switch up the parent chain and keeps nothing, so it cannot be out of
  // date.
  auto fresh = [](const eng::Object* o) {
    for (; o; o = o->parent())
      if (!o->activeSelf()) return false;
    return true;
  };
  eng::World world;
  eng::Object* a = world.create("a");
  eng::Object* b = world.create("b", a);
  eng::Object* c = world.create("c", b);
  eng::Object* off = world.create("off");
  off->setActive(false);
  // The entries run in order on one tree, each starting from what the last one left. The middle
  // object stays off from the third entry on, so the leaf goes on under the root, off under the
  // other root, on with it, and off again under the middle.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"root off", [&] { a->setActive(false); }},
      {"root on", [&] { a->setActive(true); }},
      {"middle off", [&] { b->setActive(false); }},
      {"leaf moved under the root", [&] { c->setParent(a); }},
      {"leaf moved under a switched-off root", [&] { c->setParent(off); }},
      {"that root on", [&] { off->setActive(true); }},
      {"leaf back under the switched-off middle", [&] { c->setParent(b, false); }},
  };
  // Asking for the answers before each change fills what the objects keep; without that, a change
  // that failed to reach them could go unnoticed.
  for (const auto& [what, change] : changes) {
    (void)c->activeInHierarchy(), (void)b->activeInHierarchy();  // kept from before
    change();
    for (const eng::Object* o : {a, b, c, off})
      EXPECT_EQ(o->activeInHierarchy(), fresh(o)) << what << ": " << o->name();
  }
}

// World values are kept between changes; every change above an object must reach it. The kept
// values are compared, bit for bit, with values worked out through the parents afresh.
TEST_F(LifecycleTest, WorldValuesFollowEveryChangeAboveThem) {
  using eng::Mat4;
  using eng::Object;
  // Multiplies from the root down, ((a * b) * c). Floating-point products depend on the grouping,
  // so the bit-for-bit comparison holds only if the engine groups them the same way. The type is
  // spelled out because the lambda calls itself.
  std::function<Mat4(const Object*)> fresh = [&](const Object* o) {
    return o->parent() ? fresh(o->parent()) * o->localMatrix() : o->localMatrix();
  };
  // Rotations are multiplied on their own rather than taken from the matrix, which also carries
  // the scale set below.
  std::function<eng::Quat(const Object*)> freshRot = [&](const Object* o) {
    return o->parent() ? freshRot(o->parent()) * o->localRotation() : o->localRotation();
  };
  eng::World world;
  Object* a = world.create("a");
  Object* b = world.create("b", a);
  Object* c = world.create("c", b);
  // An offset from the middle object: without it, turning that object would not move the leaf.
  c->setLocalPosition({0.f, 1.f, 2.f});
  Object* copy = nullptr;
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"root moved",
       [&] {
         a->setLocalPosition({3.f, 0.f, -1.f});
       }},
      {"root turned",
       [&] {
         a->setLocalRotation(eng::eulerToQuat({0.f, 30.f, 10.f}));
       }},
      {"root scaled",
       [&] {
         a->setLocalScale({2.f, 1.f, 0.5f});
       }},
      {"middle turned by angles",
       [&] {
         b->setLocalEulerAngles({45.f, 0.f, 0.f});
       }},
      {"middle placed in the world",
       [&] {
         b->setPosition({-4.f, 2.f, 7.f});
       }},
      {"middle turned in the world",
       [&] {
         b->setRotation(eng::eulerToQuat({0.f, -60.f, 0.f}));
       }},
      {"leaf moved to the root, kept in place", [&] { c->setParent(a); }},
      {"leaf moved back as it stands", [&] { c->setParent(b, false); }},
      {"a copy of the tree moved",
       [&] {
         // The source has its values already worked out when it is copied, so the copy must not go
         // on using them once it is moved.
         copy = world.instantiate(*a);
         copy->setLocalPosition(a->localPosition() + eng::Vec3(100.f, 0.f, 0.f));
       }},
  };
  for (const auto& [what, change] : changes) {
    (void)c->worldMatrix(), (void)c->rotation(), (void)b->position();  // values kept from before
    change();
    for (const Object* o : {a, b, c}) {
      EXPECT_EQ(o->worldMatrix(), fresh(o)) << what << ": " << o->name();
      EXPECT_EQ(o->rotation(), freshRot(o)) << what << ": " << o->name();
      // A root has no matrix to pass through, so its position must equal the local one unchanged.
      const eng::Vec3 at = o->parent()
                               ? eng::Vec3(fresh(o->parent()) * eng::Vec4(o->localPosition(), 1.f))
                               : o->localPosition();
      EXPECT_EQ(o->position(), at) << what << ": " << o->name();
    }
  }
  const Object* copiedLeaf = copy->find("b/c");
  ASSERT_NE(copiedLeaf, nullptr);
  EXPECT_EQ(copiedLeaf->worldMatrix(), fresh(copiedLeaf));
  // Both roots have the same turn and scale and lie 100 apart along x, so each leaf does too; the
  // tolerance covers rounding at the larger size.
  EXPECT_NEAR(copiedLeaf->position().x - c->position().x, 100.f, 1e-3f);
}

}  // namespace
