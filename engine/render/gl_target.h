// Our own offscreen framebuffer: RGBA8 colour + DEPTH24 depth. Every frame is drawn here, then
// copied to the window, so screenshots and test images are the same on every backend.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/gl_api.h"

namespace eng::render {

class GlTarget {
 public:
  GlTarget() = default;
  ~GlTarget();
  GlTarget(const GlTarget&) = delete;
  GlTarget& operator=(const GlTarget&) = delete;

  // (Re)creates the attachments when the size changed; false when the framebuffer is incomplete.
  bool ensure(int width, int height);
  void bind() const;
  int width() const { return width_; }
  int height() const { return height_; }
  GLuint framebuffer() const { return fbo_; }
  // Reads the colour into `out` (width * height * 4 bytes, bottom row first); reuses its storage.
  void read(std::vector<uint8_t>& out) const;
  // Copies the colour to the default framebuffer of `width` x `height` (the window).
  void blitToDefault(int width, int height) const;

 private:
  void release();
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace eng::render
