/*
 * Holds the process-wide surface size and motion flag; sizes below 1 become 1, so an aspect ratio
 * never divides by zero.
 */
#include "engine/platform/screen.h"

namespace eng::screen {
namespace {
int gWidth = 540;
int gHeight = 960;
bool gReducedMotion = false;
}  // namespace
int width() { return gWidth; }
int height() { return gHeight; }
void setSize(int w, int h) {
  gWidth = w > 0 ? w : 1;
  gHeight = h > 0 ? h : 1;
}
bool reducedMotion() { return gReducedMotion; }
void setReducedMotion(bool reduced) { gReducedMotion = reduced; }
}  // namespace eng::screen
