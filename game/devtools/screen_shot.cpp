/*
 * Polls P before O, so with both pressed the resume's scale 1 overrides the capture's 0.
 */
#include "game/devtools/screen_shot.h"

#include "engine/core/world.h"
#include "game/devtools/screenshot_capture.h"

void ScreenShot::onUpdate() {
  if (eng::input().keyPressed(eng::Key::P)) devtools::CaptureScreen();
  if (eng::input().keyPressed(eng::Key::O)) eng::time::setScale(1.f);
}
