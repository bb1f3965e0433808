#include "engine/render/gl_shader.h"

#include <string>

#include "engine/core/log.h"

namespace eng::render {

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

GLuint compileStage(const char* name, GLenum stage, const char* body, bool es) {
  const char* prefix = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                          : "#version 330 core\n";
  const char* sources[2] = {prefix, body};
  GLuint s = glCreateShader(stage);
  glShaderSource(s, 2, sources, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetShaderInfoLog(s, sizeof info, nullptr, info);
    log::error(LogCategory::Render, std::string("shader ") + name +
                                        (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                                        " does not compile: " + info);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GlProgram::~GlProgram() {
  if (program_) glDeleteProgram(program_);
}

bool GlProgram::compile(const char* name, const char* vertexBody, const char* fragmentBody,
                        bool es) {
  GLuint vs = compileStage(name, GL_VERTEX_SHADER, vertexBody, es);
  GLuint fs = vs ? compileStage(name, GL_FRAGMENT_SHADER, fragmentBody, es) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetProgramInfoLog(program_, sizeof info, nullptr, info);
    log::error(LogCategory::Render, std::string("shader ") + name + " does not link: " + info);
    glDeleteProgram(program_);
    program_ = 0;
    return false;
  }
  return true;
}

}  // namespace eng::render
