// Track items: the year label by stage and progress, the looks by stage, the scale, the signs.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/label3d.h"
#include "game/player/player_behaviour.h"
#include "game/run/game_manager.h"
#include "game/world/object_behaviour.h"
#include "game/world/scene_manager.h"
#include "tests/game/play_scene.h"

namespace {

using playtest::PlayScene;
using Velquin::Behaviour::ObjectBehaviour;
using Velquin::Enum::ChooseWay;
using Velquin::Enum::ItemType;
namespace M = Velquin::Manager;

// Stage and progress are separate inputs, so a case can pair values that a run would not reach
// together, such as stage 2 with progress 1.
struct LabelCase {
  ItemType type;
  int point;
  int stage;
  int progress;
  const char* text;
};

// One item serves all the cases: its type and points are rewritten each time, and the same label
// is read after a frame.
TEST(ItemLabelTest, YearsByStageAndProgress) {
  PlayScene s;
  eng::Object* item = s.spawnItem(ItemType::Ancient, 5, {30.f, 0.f, 0.f});
  auto* ob = item->get<ObjectBehaviour>();
  auto* label = item->find("Year")->get<eng::Label3D>();
  // For 5 points, 40 years at stage 0 is 8 a point and 45 is 9; stage 1 gives 14, stage -1 gives
  // 60, stage 2 gives 16 and stage -2 gives 172. A trap reads like a future item. With no points
  // an ancient item shows "-0" at stage 1 but a bare "0" at stage -1.
  const LabelCase cases[] = {
      {ItemType::Ancient, 5, 0, 0, "-40\nYear"},
      {ItemType::Future, 5, 0, 0, "+45\nYear"},
      {ItemType::Trap, 5, 0, 0, "+45\nYear"},
      {ItemType::Ancient, 5, 1, 60, "-70\nYear"},
      {ItemType::Future, 5, 1, 60, "+70\nYear"},
      {ItemType::Trap, 5, 1, 60, "+70\nYear"},
      {ItemType::Ancient, 5, -1, -60, "-300\nYear"},
      {ItemType::Future, 5, -1, -60, "+300\nYear"},
      {ItemType::Ancient, 5, 2, 1, "-80\nYear"},
      {ItemType::Future, 5, -2, -1, "+860\nYear"},
      // Stage 3 (progress at its bound) reads at the last band's rate.
      {ItemType::Future, 5, 3, 150, "+80\nYear"},
      {ItemType::Ancient, 5, -3, -150, "-860\nYear"},
      {ItemType::Future, 5, -3, -150, "+860\nYear"},
      {ItemType::Ancient, 0, 1, 60, "-0\nYear"},
      {ItemType::Future, 0, 1, 60, "+0\nYear"},
      {ItemType::Ancient, 0, -1, -60, "0\nYear"},
  };
  for (const LabelCase& c : cases) {
    ob->type = c.type;
    ob->point = c.point;
    s.runner.player->lastLevel = c.stage;  // Wait: the stage is left as set
    s.setProgress(c.progress);
    // The label is rewritten during a frame, so it is read only after one has passed.
    s.frame();
    EXPECT_EQ(label->text, c.text)
        << "type " << int(c.type) << " stage " << c.stage << " progress " << c.progress;
  }
  EXPECT_EQ(s.logs.count(eng::LogLevel::Error), 0);
}

TEST(ItemLookTest, LooksByStageScaleAndItemsWithoutParts) {
  PlayScene s;
  eng::Object* item = s.spawnItem(ItemType::Future, 5, {30.f, 0.f, 0.f});
  EXPECT_EQ(item->localScale(), eng::Vec3(0.8f));
  auto* ob = item->get<ObjectBehaviour>();
  // The look follows the distance from stage 0 and stops at 2: stages -1 and 1 share look 1, while
  // 2 and 3 share look 2.
  const int look[] = {2, 2, 1, 0, 1, 2, 2};  // stages -3..3
  for (int stage = -3; stage <= 3; ++stage) {
    s.runner.player->lastLevel = stage;
    s.frame();
    // Checks all three looks, so one left on from the stage before would fail too.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(ob->Items[static_cast<size_t>(i)]->activeSelf(), i == look[stage + 3])
          << "stage " << stage << " look " << i;
  }
  // A gate keeps its template's scale.
  eng::Object* gate = M::SceneManager::Instance()->Doors()->find("Gate1/AncientGate");
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->localScale(), eng::Vec3(1.f));
  // No "Year" child and no looks: nothing to show, nothing fails.
  eng::Object* bare = s.world.create("Bare");
  bare->add<ObjectBehaviour>();
  s.frame(3);
  EXPECT_EQ(s.logs.count(eng::LogLevel::Error), 0);
}

// ---- signs -------------------------------------------------------------------------------------

struct Signs {
  bool right, wrong;
  // Lets EXPECT_EQ compare both signs at once.
  bool operator==(const Signs&) const = default;
};
Signs signsOf(eng::Object* item) {
  return {item->find("Effect/RightItemEffect")->activeSelf(),
          item->find("Effect/WrongItemEffect")->activeSelf()};
}
// The item lies as first child of the row's second point, so the row needs at least two points and
// that one must be filled.
eng::Object* laidItem(const std::vector<eng::Ref<eng::Object>>& row) { return row[1]->child(0); }

TEST(ItemSignTest, RowsShowTheSignsOfTheWayTheyWereLaidFor) {
  PlayScene s;  // the default way is ancient: More holds ancient items, Less future ones
  M::SceneManager* scene = M::SceneManager::Instance();
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(signsOf(laidItem(scene->MorePoints())), (Signs{false, false}));
  EXPECT_EQ(signsOf(laidItem(scene->LessPoints())), (Signs{false, false}));
  s.start();
  s.touchGate(ChooseWay::Ancient);
  // The items are looked up again instead of being kept from above, because touching a gate lays
  // the rows out anew.
  EXPECT_EQ(signsOf(laidItem(scene->MorePoints())), (Signs{true, false}));
  EXPECT_EQ(signsOf(laidItem(scene->LessPoints())), (Signs{false, true}));
}

TEST(ItemSignTest, ATrapShowsTheWrongSignUnderEitherWay) {
  for (ChooseWay way : {ChooseWay::None, ChooseWay::Ancient, ChooseWay::Future}) {
    // A new scene for each way, so no choice carries over from the last pass.
    PlayScene s;
    s.start();
    if (way != ChooseWay::None) s.touchGate(way);
    eng::Object* trap = s.spawnItem(ItemType::Trap, 0, {30.f, 0.f, 0.f});
    // Called by hand, as this item was spawned directly and not laid in a row.
    trap->get<ObjectBehaviour>()->SetSignActive();
    // With no way chosen both signs stay off; with either way only the wrong one shows.
    EXPECT_EQ(signsOf(trap), (Signs{false, way != ChooseWay::None})) << int(way);
  }
}

TEST(ItemSignTest, AMissingEffectIsLoggedAndWhatWasSwitchedStays) {
  PlayScene s;
  s.start();
  s.touchGate(ChooseWay::Future);
  eng::Object* tpl = playtest::BuildItemTemplate(s.world, "Broken", ItemType::Future, 5);
  // Taken from the template, with a frame run before the copy, so the new item lacks this child
  // from the start.
  s.world.destroy(tpl->find("Effect/WrongItemEffect"));
  s.frame();
  eng::Object* item = s.world.instantiate(*tpl);
  // Cleared so that the first line read below comes from the SetSignActive call.
  s.logs.clear();
  item->get<ObjectBehaviour>()->SetSignActive();
  EXPECT_TRUE(item->find("Effect/RightItemEffect")->activeSelf());
  // An ASSERT, since the next check reads the first log line and needs one to exist.
  ASSERT_EQ(s.logs.count(eng::LogLevel::Error), 1);
  // rfind with position 0 matches only at the start of the text, so this tests for the prefix.
  EXPECT_EQ(s.logs.lines()[0].text.rfind("ObjectBehaviour => ", 0), 0u) << s.logs.lines()[0].text;
  EXPECT_TRUE(item->activeSelf());
}

}  // namespace
