// Our own offscreen framebuffer: RGBA8 colour + DEPTH24 depth. Every frame is drawn here, then
// copied to the window, so screenshots and test images are the same on every backend. With
// samples > 1 a multisampled colour + depth pair stands beside it: the 3D scene is drawn there
// (bindScene) and resolved into the plain framebuffer (resolve), which the interface is drawn on.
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

  // (Re)creates the attachments when the size or sample count changed; false when the plain
  // framebuffer is incomplete. `samples` is clamped to what the context offers (1 = none); a
  // multisampled pair the context refuses is logged and drawing goes on without it.
  // With `askNow` false the completeness is left for checkLater() (the renderer's first frames in
  // the browser: the answer is a round trip to the GPU process, which would hold the first picture
  // up behind the shaders' compiles).
  bool ensure(int width, int height, int samples, bool askNow);
  // Asks for the completeness that ensure() left for later, once; an incomplete framebuffer is
  // logged and released (the next ensure() makes it again). False when it was incomplete.
  bool checkLater();
  void bind() const;
  // The framebuffer the 3D scene is drawn into: the multisampled one when there is one.
  void bindScene() const;
  // Resolves the multisampled scene into the plain framebuffer and binds that.
  void resolve() const;
  int samples() const { return msFbo_ ? samples_ : 1; }
  int width() const { return width_; }
  int height() const { return height_; }
  GLuint framebuffer() const { return fbo_; }
  // Reads the colour into `out` (width * height * 4 bytes, bottom row first); reuses its storage.
  void read(std::vector<uint8_t>& out) const;
  // Copies the colour to the default framebuffer of `width` x `height` (the window).
  void blitToDefault(int width, int height) const;
  // Into the rectangle at (x, y) (pixels from the bottom-left) of width x height.
  void blitToDefault(int x, int y, int width, int height) const;

 private:
  void release();
  void makeMultisampled(int samples, bool askNow);
  bool multisampledComplete();                // else logged and dropped (samples 1)
  bool plainComplete(int width, int height);  // else logged and released
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
  int width_ = 0, height_ = 0, samples_ = 1, asked_ = 1;
  bool unchecked_ = false;  // made without asking for its completeness (askNow false)
};

}  // namespace eng::render
