// The title's start tap guard: after a claim, a quick second tap (or a finger still down from the
// claim) does not start the next run before the title has been seen for 0.4 s; the switches on
// the title are not held back.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/ui_rect.h"
#include "game/run/play_state_manager.h"
#include "game/ui/main_panel.h"
#include "game/ui/ui_manager.h"
#include "play_harness.h"

namespace {

namespace M = Velquin::Manager;
using Velquin::Enum::PlayState;
using Velquin::Enum::UIState;

eng::Vec2 centreOf(eng::Object& panel, const char* child) {
  eng::Object* o = panel.find(child);
  EXPECT_NE(o, nullptr) << child;
  eng::Vec3 c[4];
  o->get<eng::UIRect>()->worldCorners(c);
  return {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
}

TEST(TitleGuard, StartTakesOnlyAPressMadeWhenTheTitleHasBeenSeen) {
  e2e::PlayConfig cfg;
  cfg.levels = 1;
  e2e::PlayHarness h(cfg);
  ASSERT_TRUE(h.run().finished);
  eng::World& w = h.world();
  auto step = [&w](int frames) {
    for (int i = 0; i < frames; ++i) w.step(1.f / 60.f);
  };
  auto state = [] { return M::PlayStateManager::Instance()->curState(); };
  ASSERT_EQ(state(), PlayState::Wait);
  auto* title = M::UIManager::Instance()->Panel(UIState::Main);
  ASSERT_NE(title, nullptr);
  title->Show(true);  // shown now, as right after the claim's switch
  const eng::Vec2 start = centreOf(title->object(), "Mask");
  const eng::Vec2 haptics = centreOf(title->object(), "VibratorBtn");

  step(6);  // 0.1 s: a quick tap
  w.input().pointerDown(start.x, start.y);
  w.input().pointerUp(start.x, start.y);
  step(1);
  EXPECT_EQ(state(), PlayState::Wait);

  // The haptics switch answers at once.
  auto* vib = title->object().find("VibratorBtn")->get<eng::Button>();
  const int clicks = vib->clickCount();
  w.input().pointerDown(haptics.x, haptics.y);
  w.input().pointerUp(haptics.x, haptics.y);
  step(1);
  EXPECT_EQ(vib->clickCount(), clicks + 1);

  // A finger that went down at 0.2 s and lifts at 0.6 s: its press came too early.
  step(5);
  w.input().pointerDown(start.x, start.y);
  step(24);
  w.input().pointerUp(start.x, start.y);
  step(1);
  EXPECT_EQ(state(), PlayState::Wait);

  // A fresh tap now starts the run.
  w.input().pointerDown(start.x, start.y);
  step(1);
  w.input().pointerUp(start.x, start.y);
  step(1);
  EXPECT_EQ(state(), PlayState::Walk);
}

}  // namespace
