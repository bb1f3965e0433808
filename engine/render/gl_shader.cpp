/*
 * Turns pairs of shader bodies into linked programs and sends GL errors to the log. The stage
 * objects made by start() stay in vs_ and fs_ until finish() has read their messages, so each
 * start() needs its finish() before the next one on the same object. Status is queried only from
 * finish(), because a query can make the driver complete the work.
 */
#include "engine/render/gl_shader.h"

#include <string>

#include "engine/core/log.h"

namespace eng::render {

// Each glGetError() call hands back one recorded error, so the loop drains them all; errors left
// by earlier unchecked calls are logged under `where` too.
bool checkGl(const char* where) {
  bool ok = true;
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "GL error 0x%04X at %s", unsigned(e), where);
    log::error(LogCategory::Render, buf);
    ok = false;
  }
  return ok;
}

namespace {

GLuint startStage(GLenum stage, const char* body, bool es) {
  const char* prefix = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                          : "#version 330 core\n";
  // GL joins the strings in order, which puts #version first, as GLSL requires.
  const char* sources[2] = {prefix, body};
  GLuint s = glCreateShader(stage);
  glShaderSource(s, 2, sources, nullptr);
  glCompileShader(s);
  return s;
}

// The stage's compiler message when it failed, else empty.
std::string stageError(GLuint s) {
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return {};
  char info[2048] = {};
  glGetShaderInfoLog(s, sizeof info, nullptr, info);
  return info;
}

}  // namespace

GlProgram::~GlProgram() {
  if (program_) glDeleteProgram(program_);
}

void GlProgram::start(const char* name, const char* vertexBody, const char* fragmentBody, bool es) {
  name_ = name;
  vs_ = startStage(GL_VERTEX_SHADER, vertexBody, es);
  fs_ = startStage(GL_FRAGMENT_SHADER, fragmentBody, es);
  program_ = glCreateProgram();
  glAttachShader(program_, vs_);
  glAttachShader(program_, fs_);
  glLinkProgram(program_);
}

bool GlProgram::finish() {
  // No program means start() has not run or an earlier finish() failed.
  if (!program_) return false;
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  std::string error;
  if (!ok) {
    // A stage that did not compile says more than the link that followed.
    const std::string vs = stageError(vs_), fs = stageError(fs_);
    if (!vs.empty()) {
      error = " (vertex) does not compile: " + vs;
    } else if (!fs.empty()) {
      error = " (fragment) does not compile: " + fs;
    } else {
      char info[2048] = {};
      glGetProgramInfoLog(program_, sizeof info, nullptr, info);
      error = std::string(" does not link: ") + info;
    }
  }
  // Attached shaders are only marked here and go with the program; their messages must be read
  // first.
  glDeleteShader(vs_);
  glDeleteShader(fs_);
  vs_ = fs_ = 0;
  if (!ok) {
    log::error(LogCategory::Render, std::string("shader ") + name_ + error);
    glDeleteProgram(program_);
    program_ = 0;
    return false;
  }
  return true;
}

bool GlProgram::compile(const char* name, const char* vertexBody, const char* fragmentBody,
                        bool es) {
  start(name, vertexBody, fragmentBody, es);
  return finish();
}

}  // namespace eng::render
