/*
 * Turns queued capture requests into PNG files. fulfil() writes each queued path from one shared
 * pixel buffer, while abandon() drops the queue with one error per path. pending_ and lines_ are
 * matched by index, so they are filled and cleared together. Either way the queue ends up empty,
 * so a file that failed to write is not tried again.
 */
#include "engine/render/screen_capture.h"

#include "engine/core/log.h"

// The one translation unit holding the stb_image_write implementation (never Debian's -lstb).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace eng {

bool ScreenCapture::writePng(const std::string& path, const uint8_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0) {
    log::error(LogCategory::Render, "screen capture: no pixels for " + path);
    return false;
  }
  // Bottom row first in memory: start at the last row and walk backwards.
  const int stride = width * 4;
  // For 2 x 3 pixels the stride is 8, so this points at byte 16. The product is formed in size_t
  // because it can exceed int for large images.
  const uint8_t* lastRow = rgba + size_t(stride) * size_t(height - 1);
  if (!stbi_write_png(path.c_str(), width, height, 4, lastRow, -stride)) {
    log::error(LogCategory::Render, "screen capture: could not write " + path);
    return false;
  }
  return true;
}

int ScreenCapture::fulfil(const uint8_t* rgba, int width, int height) {
  int n = 0;
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (!writePng(pending_[i], rgba, width, height)) continue;
    ++n;
    if (!lines_[i].empty()) log::info(lines_[i]);
  }
  pending_.clear();
  lines_.clear();
  written_ += n;
  return n;
}

int ScreenCapture::abandon(const std::string& why) {
  const int n = static_cast<int>(pending_.size());
  for (const std::string& path : pending_)
    log::error(LogCategory::Render, "screen capture: " + path + " not written: " + why);
  pending_.clear();
  lines_.clear();
  return n;
}

}  // namespace eng
