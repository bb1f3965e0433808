// The backend-to-engine input bridge: one finger is the pointer, keys map to engine keys, and
// resizes reach the screen size. No GL involved.
#include "backends/input_bridge.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/platform/screen.h"

namespace {

using eng::backend::PointerEvent;

PointerEvent pe(PointerEvent::Kind k, int id, float x, float y) {
  PointerEvent e;
  e.kind = k;
  e.id = id;
  e.x = x;
  e.y = y;
  return e;
}

TEST(InputBridge, FirstFingerOwnsThePointerUntilItLifts) {
  eng::World world;
  eng::backend::InputBridge bridge(world.input());
  bridge.onPointer(pe(PointerEvent::Kind::Down, 1, 100, 200));
  bridge.onPointer(pe(PointerEvent::Kind::Down, 2, 400, 800));  // a second finger: ignored
  bridge.onPointer(pe(PointerEvent::Kind::Move, 2, 410, 810));
  bridge.onPointer(pe(PointerEvent::Kind::Move, 1, 120, 210));
  world.step(1.f / 60.f);
  EXPECT_TRUE(world.input().pointerPressed());
  EXPECT_EQ(world.input().pointerPosition(), eng::Vec2(120, 210));
  bridge.onPointer(pe(PointerEvent::Kind::Up, 2, 410, 810));  // not the finger: still held
  world.step(1.f / 60.f);
  EXPECT_TRUE(world.input().pointerHeld());
  bridge.onPointer(pe(PointerEvent::Kind::Up, 1, 130, 220));
  world.step(1.f / 60.f);
  EXPECT_TRUE(world.input().pointerReleased());
  EXPECT_FALSE(world.input().pointerHeld());
  // The mouse (id 0) moves without a button; its moves still follow the pointer.
  bridge.onPointer(pe(PointerEvent::Kind::Move, 0, 5, 6));
  world.step(1.f / 60.f);
  EXPECT_EQ(world.input().pointerPosition(), eng::Vec2(5, 6));
  EXPECT_FALSE(world.input().pointerHeld());
}

TEST(InputBridge, KeysMapToEngineKeysAndUnknownKeysAreDropped) {
  eng::World world;
  eng::backend::InputBridge bridge(world.input());
  const struct {
    int code;
    eng::Key key;
  } cases[] = {{'P', eng::Key::P},
               {'O', eng::Key::O},
               {'F', eng::Key::F},
               {eng::backend::kKeySpace, eng::Key::Space},
               {eng::backend::kKeyEscape, eng::Key::Escape},
               {eng::backend::kKeyLeft, eng::Key::Left}};
  for (const auto& c : cases) {
    bridge.onKey(c.code, true);
    world.step(1.f / 60.f);
    EXPECT_TRUE(world.input().keyPressed(c.key)) << c.code;
    bridge.onKey(c.code, false);
    world.step(1.f / 60.f);
    EXPECT_FALSE(world.input().keyHeld(c.key)) << c.code;
  }
  eng::Key k;
  EXPECT_FALSE(eng::backend::InputBridge::mapKey('Q', k));
  bridge.onKey('Q', true);  // no engine key: nothing happens
  world.step(1.f / 60.f);
  for (int i = 0; i < int(eng::Key::Count); ++i) EXPECT_FALSE(world.input().keyHeld(eng::Key(i)));
}

TEST(InputBridge, ResizeSetsTheScreenSizeAndHiddenIsRemembered) {
  eng::World world;
  eng::backend::InputBridge bridge(world.input());
  bridge.onResize(720, 1280);
  EXPECT_EQ(eng::screen::width(), 720);
  EXPECT_EQ(eng::screen::height(), 1280);
  bridge.onHidden(true);
  EXPECT_TRUE(bridge.hidden());
  bridge.onHidden(false);
  EXPECT_FALSE(bridge.hidden());
  eng::screen::setSize(540, 960);
}

}  // namespace
