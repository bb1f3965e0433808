// The panel manager and panel base: registration, the switch routine's timing, notifications,
// refreshes and the world-to-canvas mapping.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_rect.h"
#include "game/run/game_manager.h"
#include "game/ui/ui_manager.h"
#include "game/world/scene_manager.h"
#include "tests/game/test_scene.h"

using gametest::RecordingPanel;
using Velquin::Enum::UIState;
using Velquin::Manager::UIManager;

namespace {

// Panels share one world and one log capture per test, and a panel's registration depends on the
// order of the panel() calls.
class CoreUITest : public ::testing::Test {
 protected:
  // A manager and panels of the given keys, each woken in order (so registered in that order).
  RecordingPanel* panel(UIState key, bool handOver = false) {
    eng::Object* o = world.create(fmt::format("{0}Panel", key));
    // Inactive while it is put together, so handOver is already set when setActive(true) wakes the
    // panel and registers it.
    o->setActive(false);
    auto* p = o->add<RecordingPanel>(key);
    p->handOver = handOver;
    o->setActive(true);
    return p;
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.step(gametest::kDt);
  }
  // Declared before the world, so it is built first and destroyed last and also catches lines
  // logged while the world is torn down.
  eng::LogCapture logs;
  eng::World world;
};

}  // namespace

TEST_F(CoreUITest, ASwitchNamesTheNewKeyAtOnceAndSwapsPanelsOnTheNextFrame) {
  RecordingPanel* main = panel(UIState::Main);
  RecordingPanel* running = panel(UIState::Running);
  // The first frame leaves the current panel, Main, shown and hides Running. Without it both would
  // still be active and the swap could not be seen.
  step();
  UIManager* ui = UIManager::Instance();
  ASSERT_EQ(ui->curState, UIState::Main);
  ASSERT_FALSE(running->object().activeSelf());

  main->SwitchTo(UIState::Running, 0.f);
  EXPECT_EQ(ui->curState, UIState::Running);
  EXPECT_TRUE(main->object().activeSelf());  // for the rest of this frame
  EXPECT_FALSE(running->object().activeSelf());
  step();
  EXPECT_FALSE(main->object().activeSelf());
  EXPECT_TRUE(running->object().activeSelf());
}

TEST_F(CoreUITest, ASwitchWithADurationWaitsThatManySeconds) {
  RecordingPanel* main = panel(UIState::Main);
  RecordingPanel* failed = panel(UIState::Failed);
  step();
  main->SwitchTo(UIState::Failed, 0.5f);
  // The two checks bracket frame 30: Main is still shown after 29 steps and gone after 31, which
  // leaves a frame of room on either side for rounding in the summed time.
  step(29);
  EXPECT_TRUE(main->object().activeSelf());
  step(2);
  EXPECT_FALSE(main->object().activeSelf());
  EXPECT_TRUE(failed->object().activeSelf());
}

TEST_F(CoreUITest, UnknownTargetsAndTakenKeysAreErrorLines) {
  RecordingPanel* main = panel(UIState::Main);
  eng::Object* second = world.create("Second");
  // This object is active, so the panel wakes and tries to register inside add(). The key is
  // taken, so the first panel stays and the count remains 1.
  second->add<RecordingPanel>(UIState::Main);
  EXPECT_EQ(logs.count("Main => 字典中已经存在"), 1);
  UIManager* ui = UIManager::Instance();
  EXPECT_EQ(ui->Panel(UIState::Main), main);
  EXPECT_EQ(ui->PanelCount(), 1u);

  // A missing target is only logged and curState keeps its value, so the following step has no
  // swap to carry out.
  main->SwitchTo(UIState::Completed, 0.f);
  EXPECT_EQ(logs.count("UI dont contains Completed"), 1);
  EXPECT_EQ(ui->curState, UIState::Main);
  step();
  EXPECT_TRUE(main->object().activeSelf());

  // A current key without a panel is raised to the caller.
  ui->curState = UIState::Running;
  // The lookup of the current panel throws before curState is written, so a failed switch leaves
  // the key as it was.
  EXPECT_THROW(main->SwitchTo(UIState::Main, 0.f), std::out_of_range);
  EXPECT_EQ(ui->curState, UIState::Running);
}

TEST_F(CoreUITest, RequestsReachTheRegisteredPanelOnly) {
  RecordingPanel* main = panel(UIState::Main);
  RecordingPanel* global = panel(UIState::Global);
  RecordingPanel* failed = panel(UIState::Failed);
  step();  // first frames: Main and Global add their handlers; Failed is hidden
  UIManager* ui = UIManager::Instance();

  int called = 0;
  ui->Notify(UIState::Main, [&] { ++called; });
  // The handler still runs and counts the notification; only the call of the empty callback is
  // skipped.
  ui->Notify(UIState::Global, {});                 // an empty callback is never called
  ui->Notify(UIState::Failed, [&] { ++called; });  // no handler: nothing happens
  EXPECT_EQ(called, 1);
  EXPECT_EQ(main->notifications, 1);
  EXPECT_EQ(global->notifications, 1);
  EXPECT_EQ(failed->notifications, 0);

  // Without a key every registered panel is refreshed, the hidden Failed one included. The keyed
  // call then adds one more for Global: 1 + 1 = 2, while the others stay at 1.
  ui->UpdateUIData();
  ui->UpdateUIData(UIState::Global);
  ui->UpdateUIPos(UIState::Main);
  EXPECT_EQ(main->refreshes, 1);
  EXPECT_EQ(global->refreshes, 2);
  EXPECT_EQ(failed->refreshes, 1);
  EXPECT_EQ(main->repositions, 1);
  // A key with no panel throws, unlike Failed above, which is registered but has no handler and is
  // passed over quietly.
  EXPECT_THROW(ui->Notify(UIState::Running, {}), std::out_of_range);
  EXPECT_THROW(ui->UpdateUIData(UIState::Completed), std::out_of_range);
  EXPECT_THROW(ui->UpdateUIPos(UIState::Running), std::out_of_range);

  ui->RemoveUI(UIState::Failed);
  // Removing a key that is already gone does nothing, so the count drops from 3 to 2 just once.
  ui->RemoveUI(UIState::Failed);
  EXPECT_EQ(ui->PanelCount(), 2u);
}

TEST_F(CoreUITest, EventHandlersCanBeRemoved) {
  RecordingPanel* main = panel(UIState::Main);
  int a = 0, b = 0;
  // The returned token is what RemoveUIEvent needs later to pick out this one handler.
  const auto ta = main->AddUIEvent([&](const Velquin::Callback&) { ++a; });
  main->AddUIEvent([&](const Velquin::Callback& cb) {
    ++b;
    Velquin::Invoke(cb);
  });
  // No frame has been stepped, so the panel has not added its own handler and only the two above
  // run. The first call gives a = 1, b = 1, called = 1; after the removal the empty callback
  // raises only b, to 2.
  int called = 0;
  main->InvokeUIEvent([&] { ++called; });
  main->RemoveUIEvent(ta);
  main->InvokeUIEvent({});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(called, 1);
}

TEST_F(CoreUITest, WorldToUGUIMapsTheScreenOntoTheCanvas) {
  struct Case {
    int w, h;
  };
  // A tall, a wide and a square screen, so the mapping is tried with shapes that differ from the
  // canvas's own 1080 to 1920.
  for (const Case c : {Case{540, 960}, Case{1920, 1080}, Case{1000, 1000}}) {
    eng::World w;
    eng::screen::setSize(c.w, c.h);
    eng::Object* cam = w.create("Camera");
    cam->setTag("MainCamera");
    auto* camera = cam->add<eng::Camera>();
    // Moved and turned away from the origin, so the corners come out right only if the mapping
    // goes through the camera's full transform.
    cam->setPosition({1.f, 2.f, -3.f});
    cam->setEulerAngles({10.f, 20.f, 0.f});
    eng::Object* canvas = w.create("Canvas");
    auto* rect = canvas->add<eng::UIRect>();
    rect->setSize({1080.f, 1920.f});
    UIManager* ui = UIManager::Instance();
    // Read back from the rect, so the expected corners follow the size the canvas really has.
    const eng::Vec2 size = rect->size();
    // Canvas coordinates start at the centre: the middle of the screen maps to (0, 0), and with a
    // size of 1080 by 1920 the lower right corner maps to (540, -960).
    const std::pair<eng::Vec2, eng::Vec2> corners[] = {{{0.5f, 0.5f}, {0.f, 0.f}},
                                                       {{0.f, 0.f}, {-size.x / 2, -size.y / 2}},
                                                       {{1.f, 1.f}, {size.x / 2, size.y / 2}},
                                                       {{1.f, 0.f}, {size.x / 2, -size.y / 2}}};
    for (auto [screenFraction, expected] : corners) {
      // Each screen point is placed 10 units in front of the camera and must map back to its
      // corner. This local hides the fixture's world of the same name.
      const eng::Vec3 world =
          camera->screenToWorldPoint({screenFraction.x * static_cast<float>(c.w),
                                      screenFraction.y * static_cast<float>(c.h), 10.f});
      const eng::Vec2 got = ui->WorldToUGUI(world);
      EXPECT_NEAR(got.x, expected.x, 0.05f) << c.w << "x" << c.h;
      EXPECT_NEAR(got.y, expected.y, 0.05f) << c.w << "x" << c.h;
    }
  }
}

// In the full scene the in-run display becomes current at the start tap and hands over to the
// failed panel when a trap fails the run.
using CoreUISceneTest = gametest::SceneTest;
TEST_F(CoreUISceneTest, TheRunsPanelCycle) {
  makeScene();
  // Entries follow the order of s->panels: 0 is the main panel, 1 the in-run display and 4 the
  // failed panel. Entry 2 stays shown through the whole cycle.
  auto shown = [&] {
    std::vector<bool> v;
    for (eng::Object* p : s->panels) v.push_back(p->activeSelf());
    return v;
  };
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, true, false, false}));
  s->game->GameStart();
  EXPECT_EQ(s->ui->curState, UIState::Running);
  s->step();
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, true, false, false}));
  s->step();  // the in-run display's first frame adds its handler
  // The failure reaches the panels as a notification to the in-run display. Before its first frame
  // that display has no handler, so the key would stay Running.
  s->game->TriggerItem(Velquin::Enum::ItemType::Trap, 0, s->scene->MorePoints()[1]->child(0),
                       false);
  EXPECT_EQ(s->ui->curState, UIState::Failed);
  // The key changed at once, but the panels swap only in this frame.
  s->step();
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, false, true}));
}
