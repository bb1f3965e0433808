// The run controller and the run's states: start, item touches (way choice, clamping, traps,
// gates), the decision at the end of the track, restarts (the trap that ended a run is back),
// haptic pulses and the state log.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/platform/haptics.h"
#include "engine/platform/prefs.h"
#include "engine/spline/track_follower.h"
#include "game/foundation/config.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/run/play_state_manager.h"
#include "game/world/object_behaviour.h"
#include "game/world/object_pool.h"
#include "game/world/scene_manager.h"
#include "tests/game/test_scene.h"

using Velquin::Behaviour::ObjectBehaviour;
using Velquin::Enum::ChooseWay;
using Velquin::Enum::ItemType;
using Velquin::Enum::PlayState;
using Velquin::Enum::UIState;

namespace {

// Plays runs by calling the game's entry points directly instead of riding the track: GameStart,
// item touches, ReachEnd and Restart. A touch passes the item's own type and points to
// TriggerItem, which changes the way, the progress and the state. The results are read from the
// managers, the recorded displays and the haptic recorder. Progress lies between -150 and 150,
// with future items pushing it up and ancient ones down. The first touch of a sign or gate also
// chooses the way, so the order of touches matters.
class CoreRunTest : public gametest::SceneTest {
 protected:
  // Starts a run and lets the in-run display come up (switch next frame, its first frame after).
  void start() {
    // Makes a new scene on each call, so a test may call start() once per case and find its
    // counters back at zero.
    makeScene();
    s->game->GameStart();
    s->step(2);
  }
  PlayState state() const { return s->states->curState(); }
  // The item standing on point i (1-based) of the "Item/More" row.
  eng::Object* moreItem(size_t i) const { return s->scene->MorePoints()[i]->child(0); }
  // Groups count from 0 here, unlike the points of moreItem().
  eng::Object* gate(int group, const char* name) const {
    return s->scene->Doors()->child(static_cast<size_t>(group))->find(name);
  }
  // Touches `go` as the runner would.
  void touch(eng::Object* go) {
    auto* item = go->get<ObjectBehaviour>();
    s->game->TriggerItem(item->type, item->point, go, item->destoryFather);
  }
  eng::RecordingHaptics& haptics() { return eng::haptics::defaultRecorder(); }
};

}  // namespace

TEST_F(CoreRunTest, StartPutsTheRunInWalk) {
  makeScene();
  EXPECT_EQ(state(), PlayState::Wait);
  // Drops the lines written while the scene was built, so the count below covers GameStart alone.
  logs.clear();
  s->game->GameStart();
  EXPECT_EQ(state(), PlayState::Walk);
  EXPECT_EQ(logs.count("<color=#FFEB04>切换游戏状态Walk</color>"), 1);
  // The main display hears of the start once, and the in-run and global displays are refreshed
  // once each.
  EXPECT_EQ(s->recording(UIState::Main)->notifications, 1);
  EXPECT_EQ(s->recording(UIState::Running)->refreshes, 1);
  EXPECT_EQ(s->recording(UIState::Global)->refreshes, 1);
  EXPECT_TRUE(s->follower()->playing());
  EXPECT_FLOAT_EQ(s->follower()->speed(), 3.f);
  // A run begins slightly along the track, at 0.02 of its length, not at 0.
  EXPECT_FLOAT_EQ(s->follower()->relativePosition(), 0.02f);
  // A second tap while riding changes nothing and logs nothing.
  s->game->GameStart();
  EXPECT_EQ(logs.count("切换游戏状态"), 1);
  EXPECT_EQ(s->recording(UIState::Main)->notifications, 1);
}

TEST_F(CoreRunTest, EverySwitchLogsOnceAlsoToTheSameState) {
  makeScene();
  logs.clear();
  const PlayState seq[] = {PlayState::Walk,        PlayState::Walk, PlayState::Battle,
                           PlayState::AfterBattle, PlayState::Win,  PlayState::Wait};
  // Six switches need six lines, although two of them go to Walk in a row.
  for (PlayState st : seq) s->states->Switch(st);
  EXPECT_EQ(logs.count("切换游戏状态"), 6);
  EXPECT_EQ(logs.count("<color=#FFEB04>切换游戏状态Walk</color>"), 2);
  EXPECT_EQ(logs.count("切换游戏状态AfterBattle"), 1);
  EXPECT_EQ(logs.lines().back().level, eng::LogLevel::Info);
}

TEST_F(CoreRunTest, TheFirstItemChoosesTheWayAndRebuildsTheRows) {
  start();
  // A plain future sign first, not a gate: it chooses the way exactly like a gate would.
  eng::Object* touched = s->scene->LessPoints()[1]->child(0);
  // Before a choice the rows lie for the ancient way, so the future signs stand in the Less row.
  ASSERT_EQ(touched->get<ObjectBehaviour>()->type, ItemType::Future);
  // Remembered to show that the rebuild puts another object on this point.
  eng::Object* before = moreItem(2);
  const size_t created = s->pool->createdCount();
  touch(touched);
  EXPECT_EQ(s->game->chooseWay(), ChooseWay::Future);
  EXPECT_EQ(s->game->Progress, 10);
  // Choosing the way gives the stronger pulse in place of the light one, not in addition to it.
  EXPECT_EQ(haptics().pulseCount(eng::HapticKind::MediumImpact), 1);
  EXPECT_EQ(haptics().pulseCount(eng::HapticKind::LightImpact), 0);
  // Rows laid out again for the future way, from the pool; no gate group was hidden.
  EXPECT_EQ(moreItem(2)->get<ObjectBehaviour>()->type, ItemType::Future);
  EXPECT_NE(moreItem(2), before);
  EXPECT_EQ(s->scene->ChosenDoor(), s->scene->EndFutureDoor());
  // The new arrangement needs the same five items of each kind, so the returned ones cover it.
  EXPECT_EQ(s->pool->createdCount(), created);
  EXPECT_TRUE(s->scene->Doors()->child(0)->activeSelf());
  // The right sign shows on future items now.
  EXPECT_TRUE(moreItem(1)->find("Effect/RightItemEffect")->activeSelf());
  EXPECT_FALSE(s->scene->LessPoints()[1]->child(0)->find("Effect/RightItemEffect")->activeSelf());

  // Later items keep the way: an ancient sign moves the progress back, a light pulse, no rebuild.
  eng::Object* standing = moreItem(3);
  touch(s->scene->LessPoints()[1]->child(0));
  EXPECT_EQ(s->game->chooseWay(), ChooseWay::Future);
  // The ancient sign takes back the ten points of the first: 10 - 10 = 0.
  EXPECT_EQ(s->game->Progress, 0);
  EXPECT_EQ(haptics().pulseCount(eng::HapticKind::LightImpact), 1);
  // The same object still stands there, which shows that the rows were not laid again.
  EXPECT_EQ(moreItem(3), standing);
}

TEST_F(CoreRunTest, AGateAfterTheChoiceHidesItsGroupAndKeepsTheWay) {
  start();
  touch(gate(0, "GateAncient"));
  EXPECT_EQ(s->game->chooseWay(), ChooseWay::Ancient);
  EXPECT_FALSE(s->scene->Doors()->child(0)->activeSelf());
  // Ancient gates count downward, so the first touch leads to -10 and the future gate below brings
  // it back to 0.
  EXPECT_EQ(s->game->Progress, -10);
  eng::Object* standing = moreItem(1);
  touch(gate(1, "GateFuture"));
  EXPECT_EQ(s->game->chooseWay(), ChooseWay::Ancient);
  EXPECT_FALSE(s->scene->Doors()->child(1)->activeSelf());
  EXPECT_EQ(s->game->Progress, 0);
  EXPECT_EQ(moreItem(1), standing);
  // The one light pulse belongs to the second gate; the first chose the way and gave the medium
  // one.
  EXPECT_EQ(haptics().pulseCount(eng::HapticKind::LightImpact), 1);
}

TEST_F(CoreRunTest, ProgressIsClampedToTheBound) {
  struct Case {
    ItemType first;  // chooses the way
    int start;
    ItemType type;
    int point;
    int expected;
  };
  // The sum is cut to the bounds: 140 + 30 = 170 becomes 150, and 150 - 300 = -150 just reaches
  // the lower one. From a bound the way back stays open: -150 + 10 = -140.
  const Case cases[] = {
      {ItemType::Future, 140, ItemType::Future, 30, 150},
      {ItemType::Ancient, -140, ItemType::Ancient, 30, -150},
      {ItemType::Ancient, -150, ItemType::Future, 10, -140},
      {ItemType::Future, 150, ItemType::Ancient, 300, -150},
      {ItemType::Future, 0, ItemType::Future, 0, 0},
  };
  start();
  for (const Case& c : cases) {
    // Returns the run to Wait and forgets the way, so the next gate can choose again.
    s->game->Restart();
    s->game->GameStart();
    touch(gate(0, c.first == ItemType::Future ? "GateFuture" : "GateAncient"));
    // Written after the gate, whose own ten points would otherwise be added to the starting value.
    s->game->Progress = c.start;
    s->game->TriggerItem(c.type, c.point, moreItem(1), false);
    EXPECT_EQ(s->game->Progress, c.expected) << c.start << " " << c.point;
  }
}

TEST_F(CoreRunTest, ATrapFailsWithoutTouchingTheProgress) {
  start();
  touch(gate(0, "GateFuture"));
  // Taken after the gate, so a refresh caused by the trap would show as a difference.
  const int refreshes = s->recording(UIState::Running)->refreshes;
  eng::Object* trap = moreItem(1);
  // The kind is passed by hand, so an ordinary item serves as a trap. Its 40 points must not
  // count: the progress stays at the gate's 10.
  s->game->TriggerItem(ItemType::Trap, 40, trap, false);
  EXPECT_EQ(state(), PlayState::Fail);
  EXPECT_EQ(s->game->Progress, 10);
  EXPECT_FLOAT_EQ(s->follower()->speed(), 0.f);
  EXPECT_FALSE(trap->activeSelf());  // hidden
  EXPECT_EQ(s->recording(UIState::Running)->notifications, 1);
  EXPECT_EQ(s->recording(UIState::Running)->refreshes, refreshes);
  EXPECT_TRUE(s->player()->animator->getBool("fail"));
  // An unknown kind only removes the item.
  s->game->TriggerItem(static_cast<ItemType>(7), 40, moreItem(2), false);
  // The 40 points of the unknown kind are not counted either, though its item leaves the point.
  EXPECT_EQ(s->game->Progress, 10);
  EXPECT_EQ(s->scene->MorePoints()[2]->childCount(), 0u);
}

TEST_F(CoreRunTest, ARetryLaysTheTrapThatEndedTheRunAgainAndThePoolDoesNotGrow) {
  start();
  // A trap of the level, beside the rows, as the level builder places them.
  eng::Object* level = s->scene->scene();
  eng::Object* trap = world().instantiate(*s->ancientItem);
  // A name of its own would give the trap its own pool group, so the last check can tell that it
  // was never returned there.
  trap->setName("SpikeTrap");
  trap->get<ObjectBehaviour>()->type = ItemType::Trap;
  // Parent first, then the local position, so that the offset is measured from the level.
  trap->setParent(level);
  trap->setLocalPosition({0.5f, 0.f, 30.f});
  const eng::Vec3 at = trap->position();
  // The baseline for each round: a run that returned more than it took would raise this count.
  const size_t pooled = s->pool->QueuedCount();
  // Many rounds make a slow growth or drift visible that a single retry could hide.
  for (int run = 0; run < 50; ++run) {
    if (run > 0) {
      // The first run was started by start(); later ones begin from the Wait state that Restart
      // left.
      s->game->GameStart();
      s->step(2);
    }
    if (run % 2 == 1) touch(gate(0, "GateFuture"));  // a way chosen, or none
    touch(trap);
    ASSERT_EQ(state(), PlayState::Fail) << "run " << run;
    EXPECT_FALSE(trap->activeSelf());
    s->game->Restart();
    s->step();
    ASSERT_TRUE(trap->activeSelf()) << "run " << run;
    // The trap is hidden and shown again in place, so its parent and position stay the same as
    // well.
    EXPECT_EQ(trap->parent(), level);
    EXPECT_EQ(trap->position(), at);
    EXPECT_EQ(s->pool->QueuedCount(), pooled) << "run " << run;
  }
  EXPECT_TRUE(s->pool->Queued("SpikeTrap").empty());
}

TEST_F(CoreRunTest, TheEndOfTheTrackDecidesBetweenFailAndBattle) {
  struct Case {
    const char* gate;  // nullptr: no way chosen
    int progress;
    PlayState expected;
  };
  // The progress must lean to the chosen way: above 0 for future, below 0 for ancient. Exactly 0
  // fails for both, but without a chosen way it leads to the battle.
  const Case cases[] = {
      {"GateFuture", 0, PlayState::Fail},    {"GateAncient", 0, PlayState::Fail},
      {"GateFuture", -20, PlayState::Fail},  {"GateAncient", 20, PlayState::Fail},
      {"GateFuture", 20, PlayState::Battle}, {"GateAncient", -20, PlayState::Battle},
      {nullptr, 0, PlayState::Battle}};
  for (const Case& c : cases) {
    start();
    if (c.gate) touch(gate(0, c.gate));
    // Set after the gate, which has already moved the progress by ten.
    s->game->Progress = c.progress;
    s->game->ReachEnd();
    EXPECT_EQ(state(), c.expected) << (c.gate ? c.gate : "none") << " " << c.progress;
    EXPECT_FLOAT_EQ(s->follower()->speed(), 0.f);
    const bool battle = c.expected == PlayState::Battle;
    // Going into battle releases the track, because the door sequence moves the runner from here;
    // after a failure the follower stays on it.
    EXPECT_EQ(s->follower()->spline() == nullptr, battle);
    EXPECT_EQ(s->scene->ChosenDoor()->get<eng::Animator>()->getBool("character_nearby"), battle);
    EXPECT_EQ(s->recording(UIState::Running)->notifications, battle ? 0 : 1);
  }
}

TEST_F(CoreRunTest, TheRunnerTakesItsBattleStanceWhenTheDoorSequenceEnds) {
  start();
  touch(gate(0, "GateFuture"));
  // Set by hand so that the end of the sequence can be seen to clear it.
  s->battle->IsAnimation = true;
  s->game->ReachEnd();
  ASSERT_EQ(state(), PlayState::Battle);
  // 2.9 s and then 3.1 s lie on either side of the three seconds the door sequence takes.
  s->stepSeconds(2.9f);
  EXPECT_FALSE(s->player()->animator->getBool("battleidle"));
  s->stepSeconds(0.2f);
  EXPECT_TRUE(s->player()->animator->getBool("battleidle"));
  EXPECT_FALSE(s->player()->animator->getBool("walk"));
  EXPECT_FALSE(s->battle->IsAnimation);
}

TEST_F(CoreRunTest, RestartAfterAFailureLaysTheFailedWaysRows) {
  struct Case {
    const char* gate;
    ItemType moreRow;
  };
  const Case cases[] = {{"GateFuture", ItemType::Future},
                        {"GateAncient", ItemType::Ancient},
                        {nullptr, ItemType::Ancient}};  // a trap before any choice
  for (const Case& c : cases) {
    // Set to future so the last case can tell the two apart: a trap before any choice has to leave
    // the ancient rows, not go back to the default.
    Velquin::Data::Config::DefaultWay = ChooseWay::Future;
    start();
    if (c.gate) touch(gate(0, c.gate));
    s->game->TriggerItem(ItemType::Trap, 0, moreItem(1), false);
    ASSERT_EQ(state(), PlayState::Fail);
    s->game->Restart();
    EXPECT_EQ(state(), PlayState::Wait);
    EXPECT_EQ(moreItem(1)->get<ObjectBehaviour>()->type, c.moreRow) << (c.gate ? c.gate : "none");
    EXPECT_EQ(s->scene->AncientBoss()->activeSelf(), c.moreRow == ItemType::Ancient);
    EXPECT_EQ(s->game->Progress, 0);
    EXPECT_EQ(s->game->chooseWay(), ChooseWay::None);
    EXPECT_FLOAT_EQ(s->follower()->relativePosition(), 0.02f);
    EXPECT_TRUE(s->scene->Doors()->child(0)->activeSelf());
    // One notification comes from the failure and one from the restart.
    EXPECT_EQ(s->recording(UIState::Running)->notifications, 2);
    EXPECT_FALSE(s->player()->animator->getBool("fail"));
  }
}

TEST_F(CoreRunTest, RestartAfterAWinLeavesTheRowsAlone) {
  start();
  touch(gate(0, "GateFuture"));
  // Above 0 on the future way, so ReachEnd leads to the battle.
  s->game->Progress = 60;
  s->game->ReachEnd();
  // The states are switched by hand, so no fight has to be played out.
  s->states->Switch(PlayState::AfterBattle);
  s->states->Switch(PlayState::Win);
  eng::Object* standing = moreItem(1);
  s->game->Restart();
  // The same object on the point means no new layout: after a win the rows are left as they are,
  // unlike after a failure.
  EXPECT_EQ(moreItem(1), standing);
  EXPECT_EQ(state(), PlayState::Wait);
}

TEST_F(CoreRunTest, HapticsSwitchedOffGiveNoPulse) {
  eng::Prefs::get().setInt("VibratorEnable", 0);
  start();
  touch(gate(0, "GateFuture"));
  // The first touch would give the medium pulse and this one the light, so both kinds are covered
  // by the total of 0.
  touch(moreItem(1));
  EXPECT_EQ(haptics().pulseCount(), 0);
}
