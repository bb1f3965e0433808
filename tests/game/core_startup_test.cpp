// Manager singletons and the scene's start-up order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/spline/track_follower.h"
#include "game/foundation/singleton.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/run/start_up.h"
#include "game/ui/ui_manager.h"
#include "game/world/object_pool.h"
#include "game/world/scene_manager.h"
#include "tests/game/test_scene.h"

using namespace Velquin::Manager;

namespace {

// A manager that counts its own wake steps (the derived set-up runs on duplicates too).
class ProbeManager : public Singleton<ProbeManager> {
 public:
  ENG_COMPONENT(ProbeManager)
  int ownSetUps = 0;

 protected:
  // The base step runs first and settles whether this copy becomes the instance or its object is
  // marked for destruction. It returns normally in both cases, so the count below goes up on a
  // duplicate as well.
  void onWake() override {
    Singleton<ProbeManager>::onWake();
    ++ownSetUps;
  }
};

// Records the order in which probes wake, by the name of the behaviour's class.
std::vector<std::string> wakeLog;

// Each name array makes a separate class, so one template stands in for every behaviour of the
// start-up order. Name must point to an array with static storage, because a string literal cannot
// be a template argument.
template <const char* Name>
class Probe : public eng::Behaviour {
 public:
  std::unique_ptr<eng::Component> clone() const override { return std::make_unique<Probe>(*this); }
  const char* typeName() const override { return Name; }
  void onWake() override { wakeLog.push_back(Name); }
};

}  // namespace

TEST(CoreSingletonTest, FirstToWakeStaysAndTheDuplicateGoesAfterTheFrame) {
  eng::World world;
  eng::Object* a = world.create("A");
  auto* first = a->add<ProbeManager>();
  eng::Object* b = world.create("B");
  // The object is already active, so the component wakes inside add() and the duplicate is marked
  // before the next line runs.
  b->add<ProbeManager>();
  EXPECT_EQ(ProbeManager::Instance(), first);
  EXPECT_TRUE(b->pendingDestroy());
  EXPECT_FALSE(a->pendingDestroy());
  EXPECT_TRUE(a->keptAcrossLoads());
  EXPECT_EQ(b->get<ProbeManager>()->ownSetUps, 1);  // the own set-up ran on the duplicate too
  // The id is copied while b still exists. The step frees the object, so b must not be used after
  // it and only the id can be asked about.
  const eng::ObjectId bid = b->id();
  world.step(1.f / 60.f);
  EXPECT_FALSE(world.isAlive(bid));
  EXPECT_EQ(ProbeManager::Instance(), first);  // the duplicate's destruction kept the instance
}

TEST(CoreSingletonTest, MadeOnDemandOnceAndAgainAfterDestruction) {
  eng::World world;
  ObjectPool* pool = ObjectPool::Instance();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->object().name(), "[ObjectPool]");
  EXPECT_EQ(ObjectPool::Instance(), pool);
  // One root shows that the second Instance() call reused the first object instead of making
  // another.
  EXPECT_EQ(world.roots().size(), 1u);

  // Destruction takes effect in the step, so the step has to come before the next Instance() call
  // for a new pool to be made.
  world.destroy(&pool->object());
  world.step(1.f / 60.f);
  ObjectPool* again = ObjectPool::Instance();
  EXPECT_EQ(again->object().name(), "[ObjectPool]");
  EXPECT_TRUE(world.isAlive(again->object().id()));
  EXPECT_NE(again->object().id(), eng::ObjectId{});
}

TEST(CoreSingletonTest, APlacedManagerWakingAfterAnOnDemandOneIsTheDuplicate) {
  eng::World world;
  // The order decides the outcome: this call makes the instance first, so the placed component
  // finds the role taken when it wakes.
  ObjectPool* made = ObjectPool::Instance();
  eng::Object* placed = world.create("ObjectPool");
  placed->add<ObjectPool>();
  EXPECT_TRUE(placed->pendingDestroy());
  EXPECT_EQ(ObjectPool::Instance(), made);
}

namespace {
// These are the texts typeName() returns, and the start-up order is looked up by them.
constexpr char kGame[] = "GameManager";
constexpr char kLevel[] = "LevelManager";
constexpr char kPool[] = "ObjectPool";
constexpr char kEnv[] = "EnvironmentManager";
constexpr char kPlayers[] = "PlayerManager";
constexpr char kBattle[] = "BattleManager";
constexpr char kScene[] = "SceneManager";
constexpr char kStates[] = "PlayStateManager";
constexpr char kUI[] = "UIManager";
constexpr char kMain[] = "MainPanel";
constexpr char kFailed[] = "FailedPanel";
constexpr char kRunner[] = "Runner";
}  // namespace

TEST(CoreStartUpTest, WakeSceneWakesInTheStartUpOrder) {
  eng::World world;
  wakeLog.clear();
  eng::LogCapture logs;
  std::vector<eng::Object*> objects;
  // Takes ownership of the raw pointer: it passes into the unique_ptr given to attach(), so each
  // probe must come straight from new.
  auto add = [&](auto* probe) {
    eng::Object* o = world.create(probe->typeName());
    // Deactivated before attach(), otherwise the probe would wake there and log its name in the
    // shuffled order instead of waiting for WakeScene.
    o->setActive(false);
    o->attach(std::unique_ptr<eng::Component>(probe));
    objects.push_back(o);
  };
  // Handed over in a shuffled order.
  add(new Probe<kGame>);
  add(new Probe<kFailed>);
  add(new Probe<kUI>);
  add(new Probe<kScene>);
  add(new Probe<kRunner>);
  add(new Probe<kMain>);
  add(new Probe<kStates>);
  add(new Probe<kBattle>);
  add(new Probe<kPlayers>);
  add(new Probe<kEnv>);
  add(new Probe<kPool>);
  add(new Probe<kLevel>);
  EXPECT_TRUE(wakeLog.empty());
  WakeScene(objects);
  // The runner has no place in the order and ranks -1, which puts it ahead of the ranked managers.
  // GameManager, though handed over first, wakes last.
  const std::vector<std::string> expected = {kRunner, kLevel,  kPool, kEnv,  kPlayers, kBattle,
                                             kScene,  kStates, kUI,   kMain, kFailed,  kGame};
  EXPECT_EQ(wakeLog, expected);
  EXPECT_EQ(logs.count(eng::LogLevel::Warning), 0);
  // WakeScene leaves the caller's vector in its handed-over order, so entry 0 is still GameManager
  // and entry 4 still the runner.
  EXPECT_EQ(WakeRank(*objects[0]), static_cast<int>(kWakeOrder.size()) - 1);
  EXPECT_EQ(WakeRank(*objects[4]), -1);
}

TEST(CoreStartUpTest, AnObjectAwakeBeforeItsTurnIsReported) {
  eng::World world;
  eng::LogCapture logs;
  // Created active and never switched off, which is enough for the report even without a component
  // on it.
  eng::Object* early = world.create("Early");
  std::vector<eng::Object*> objects{early};
  WakeScene(objects);
  EXPECT_EQ(logs.count("was active before its turn"), 1);
}

// The whole test scene: every manager GameManager reads was placed and woke before it, so none
// was made on demand (no object named "[...]") and GameManager found the runner and its follower.
using CoreStartUpSceneTest = gametest::SceneTest;
TEST_F(CoreStartUpSceneTest, TheSceneStartsWithNoManagerMadeOnDemand) {
  makeScene();
  // Objects made on demand carry names such as "[ObjectPool]", so the first character tells them
  // apart. front() needs a name that is not empty.
  for (eng::Object* root : world().roots()) EXPECT_NE(root->name().front(), '[') << root->name();
  EXPECT_EQ(GameManager::Instance(), s->game);
  EXPECT_EQ(s->game->runner(), s->player());
  EXPECT_EQ(s->game->follower(), s->follower());
  EXPECT_FALSE(s->follower()->playing());
  EXPECT_EQ(s->ui->PanelCount(), 5u);
  // A fresh installation: level 1 and a balance of 0 coins.
  EXPECT_EQ(s->level->curLevel(), 1);
  EXPECT_EQ(s->player()->Coin, 0);
  EXPECT_EQ(logs.count(eng::LogLevel::Error), 0);
  EXPECT_EQ(logs.count(eng::LogLevel::Warning), 0);
}
