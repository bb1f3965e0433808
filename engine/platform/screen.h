// The size of the screen (the drawable surface) in pixels, set by the backend on start and
// resize. Headless runs and tests set it themselves; the default is a 540x960 portrait screen.
#pragma once

namespace eng::screen {
int width();
int height();
void setSize(int width, int height);
// The player asked for less motion on screen (the browser's reduced-motion preference, or the
// saved "ReduceMotion" setting natively): camera shakes and bounces stay still. Off by default.
bool reducedMotion();
void setReducedMotion(bool reduced);
}  // namespace eng::screen
