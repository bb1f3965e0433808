/*
 * Polls one key each update and leaves the whole capture to CaptureScreen.
 */
#include "game/devtools/jt.h"

#include "engine/core/world.h"
#include "game/devtools/screenshot_capture.h"

void jt::onUpdate() {
  if (eng::input().keyPressed(eng::Key::P)) devtools::CaptureScreen();
}
