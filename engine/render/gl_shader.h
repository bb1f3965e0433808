// GLSL programs written once as an OpenGL ES 3.00 body: compile() puts "#version 300 es" (with
// default precisions) in front on ES/WebGL contexts and "#version 330 core" on desktop ones.
#pragma once

#include "engine/render/gl_api.h"

namespace eng::render {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; false after logging the compiler's message with `name`.
  bool compile(const char* name, const char* vertexBody, const char* fragmentBody, bool es);
  // The same in two halves: start() hands the sources to the driver and asks for the link without
  // waiting, finish() waits for the result (false after logging the message, as compile()).
  // Starting every program before finishing any lets a browser compile them all at once instead
  // of waiting for each in turn. `name` must outlive finish() (a string literal).
  void start(const char* name, const char* vertexBody, const char* fragmentBody, bool es);
  bool finish();
  GLuint id() const { return program_; }
  // Location of a uniform, -1 when the program lacks it (GL then ignores the set). Locations are
  // remembered by the name's address (the renderer passes string literals), so the per-frame
  // look-ups cost no driver call.
  GLint uniform(const char* name) const {
    for (int i = 0; i < cached_; ++i)
      if (cache_[i].name == name) return cache_[i].location;
    const GLint location = glGetUniformLocation(program_, name);
    if (cached_ < kCacheSize) cache_[cached_++] = {name, location};
    return location;
  }
  void use() const { glUseProgram(program_); }

 private:
  static constexpr int kCacheSize = 24;
  struct CachedUniform {
    const char* name;
    GLint location;
  };
  GLuint program_ = 0;
  GLuint vs_ = 0, fs_ = 0;  // between start() and finish()
  const char* name_ = "";
  mutable CachedUniform cache_[kCacheSize] = {};
  mutable int cached_ = 0;
};

}  // namespace eng::render
