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

TEST(InputBridge, AWindowKeepsACentredPortraitPlayAreaAndMapsThePointerIntoIt) {
  using eng::backend::PlayArea;
  const struct {
    int w, h;
    PlayArea area;
  } cases[] = {
      {540, 960, {0, 0, 540, 960}},      // 9:16 itself: the whole window
      {450, 960, {0, 0, 450, 960}},      // between 9:16 and 9:21: the whole window too
      {1280, 720, {437, 0, 405, 720}},   // landscape: bars left and right
      {360, 960, {0, 60, 360, 840}},     // narrower than 9:21: bars above and below
      {1000, 1000, {218, 0, 563, 1000}}  // square
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    const PlayArea a = eng::backend::portraitPlayArea(c.w, c.h);
    EXPECT_NEAR(a.x, c.area.x, 1);
    EXPECT_NEAR(a.y, c.area.y, 1);
    EXPECT_NEAR(a.width, c.area.width, 1);
    EXPECT_NEAR(a.height, c.area.height, 1);
    const double shape = double(a.width) / a.height;
    EXPECT_GE(shape, 9.0 / 21.0 - 0.01);
    EXPECT_LE(shape, 9.0 / 16.0 + 0.01);

    eng::World world;
    eng::backend::InputBridge bridge(world.input());
    bridge.setPlayArea(a);
    EXPECT_EQ(eng::screen::width(), a.width);  // the game's screen is the play area
    EXPECT_EQ(eng::screen::height(), a.height);
    // The play area's centre and its bottom-left corner, in window pixels, reach the game there.
    bridge.onPointer(pe(PointerEvent::Kind::Down, 0, a.x + a.width * 0.5f, a.y + a.height * 0.5f));
    world.step(1.f / 60.f);
    EXPECT_EQ(world.input().pointerPosition(), eng::Vec2(a.width * 0.5f, a.height * 0.5f));
    bridge.onPointer(pe(PointerEvent::Kind::Up, 0, float(a.x), float(a.y)));
    world.step(1.f / 60.f);
    EXPECT_EQ(world.input().pointerPosition(), eng::Vec2(0, 0));
  }
  eng::screen::setSize(540, 960);
}

TEST(InputBridge, ALiftedFingerEndsTheDragWhereItWas) {
  eng::World world;
  eng::backend::InputBridge bridge(world.input());
  bridge.onPointer(pe(PointerEvent::Kind::Down, 3, 10, 20));
  bridge.onPointer(pe(PointerEvent::Kind::Move, 3, 40, 20));
  bridge.liftFinger();
  EXPECT_FALSE(bridge.fingerDown());
  world.step(1.f / 60.f);
  EXPECT_TRUE(world.input().pointerReleased());
  EXPECT_EQ(world.input().pointerPosition(), eng::Vec2(40, 20));
  bridge.onPointer(pe(PointerEvent::Kind::Up, 3, 50, 20));  // its real lift later: nothing
  world.step(1.f / 60.f);
  EXPECT_FALSE(world.input().pointerReleased());
}

}  // namespace
