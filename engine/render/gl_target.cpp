/*
 * Builds a plain framebuffer and, on request, a multisampled twin of the same size, then moves
 * pixels from the twin to the plain one and on to memory or the window. The calls depend on their
 * order: ensure() first, then bindScene(), drawing and resolve(), and only then read() or
 * blitToDefault(), which take their pixels from the plain framebuffer alone. A twin that fails is
 * dropped and the plain framebuffer carries the scene, while a plain one that fails takes the twin
 * down with it.
 */
#include "engine/render/gl_target.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace eng::render {

GlTarget::~GlTarget() { release(); }

void GlTarget::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
  if (msColor_) glDeleteRenderbuffers(1, &msColor_);
  if (msDepth_) glDeleteRenderbuffers(1, &msDepth_);
  // Zero names are what ensure() and bindScene() test for, so after this the next ensure() builds
  // everything anew.
  fbo_ = color_ = depth_ = msFbo_ = msColor_ = msDepth_ = 0;
  width_ = height_ = 0;
  samples_ = asked_ = 1;
  unchecked_ = false;
}

// Needs width_ and height_ already stored by ensure(): the twin's storage is sized from them and
// has to match the plain framebuffer for resolve().
void GlTarget::makeMultisampled(int samples, bool askNow) {
  GLint most = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // Only samples_ is clamped, not asked_. With a request for 8 and a limit of 4, samples_ becomes
  // 4 and asked_ stays 8, so the next ensure() for 8 finds a match instead of rebuilding.
  samples_ = std::min(samples, int(most));
  if (samples_ <= 1) return;
  glGenFramebuffers(1, &msFbo_);
  glGenRenderbuffers(1, &msColor_);
  glGenRenderbuffers(1, &msDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width_, height_);
  glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width_,
                                   height_);
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
  if (askNow) multisampledComplete();
}

bool GlTarget::multisampledComplete() {
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
  // Drawing goes on with unsmoothed edges rather than not at all.
  log::error(LogCategory::Render, "multisampled framebuffer (" + std::to_string(samples_) +
                                      " samples) incomplete; edges stay unsmoothed");
  glDeleteFramebuffers(1, &msFbo_);
  glDeleteRenderbuffers(1, &msColor_);
  glDeleteRenderbuffers(1, &msDepth_);
  // asked_ keeps the refused count, so repeating the same request does not build and fail again.
  msFbo_ = msColor_ = msDepth_ = 0;
  samples_ = 1;
  return false;
}

bool GlTarget::plainComplete(int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  log::error(LogCategory::Render, "offscreen framebuffer " + std::to_string(width) + "x" +
                                      std::to_string(height) + " incomplete (status " +
                                      std::to_string(status) + ")");
  release();
  return false;
}

bool GlTarget::checkLater() {
  if (!unchecked_) return true;
  unchecked_ = false;
  // The result is ignored because losing the twin costs only smoothing; the plain framebuffer
  // alone decides the return value.
  if (msFbo_) multisampledComplete();
  return plainComplete(width_, height_);
}

bool GlTarget::ensure(int width, int height, int samples, bool askNow) {
  samples = std::max(samples, 1);
  if (fbo_ && width == width_ && height == height_ && samples == asked_) return true;
  release();
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  // On failure plainComplete() has already released everything, so the size is stored only for a
  // framebuffer that passed or is still to be checked.
  if (askNow && !plainComplete(width, height)) return false;
  width_ = width;
  height_ = height;
  asked_ = samples;
  unchecked_ = !askNow;
  if (samples > 1) makeMultisampled(samples, askNow);
  return true;
}

void GlTarget::bindScene() const {
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo_ ? msFbo_ : fbo_);
  glViewport(0, 0, width_, height_);
}

void GlTarget::resolve() const {
  if (msFbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    // A multisampled blit needs source and destination rectangles of equal size. Depth is not
    // copied, so what is drawn after this does not see the scene's depth.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  bind();
}

void GlTarget::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
}

void GlTarget::read(std::vector<uint8_t>& out) const {
  out.resize(size_t(width_) * size_t(height_) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
}

void GlTarget::blitToDefault(int width, int height) const { blitToDefault(0, 0, width, height); }

void GlTarget::blitToDefault(int x, int y, int width, int height) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Equal sizes copy pixel for pixel; only a real change of size is filtered. The default
  // framebuffer is left bound, with the viewport untouched.
  glBlitFramebuffer(0, 0, width_, height_, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                    (width == width_ && height == height_) ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace eng::render
