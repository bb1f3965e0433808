// The floor of the page's start-up: the least a page made by this toolchain can do before its
// first frame. A WebGL2 context on the canvas, cleared, one triangle, drawn every animation frame.
// The start-up benchmark (bench/web/startup.js) loads it interleaved with the game's page and
// prints the game's first-frame time as a multiple of this one. Plain C, built with -Oz.
#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

// clang-format off
// One animation frame after the first frame was drawn, that frame is on screen (as the game's
// page counts it).
EM_JS(void, floor_first_frame_drawn, (), {
  requestAnimationFrame(function() { window.floorFirstFrameMs = performance.now(); });
});
// clang-format on

static const char* kVertex =
    "#version 300 es\n"
    "const vec2 p[3] = vec2[3](vec2(-0.6, -0.5), vec2(0.6, -0.5), vec2(0.0, 0.6));\n"
    "void main() { gl_Position = vec4(p[gl_VertexID], 0.0, 1.0); }\n";
static const char* kFragment =
    "#version 300 es\n"
    "precision mediump float;\n"
    "out vec4 colour;\n"
    "void main() { colour = vec4(0.95, 0.71, 0.19, 1.0); }\n";

static GLuint g_program;
static int g_frames;

static GLuint stage(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, 0);
  glCompileShader(s);
  return s;
}

static EM_BOOL frame(double time, void* user) {
  (void)time;
  (void)user;
  int w = 0, h = 0;
  emscripten_get_canvas_element_size("#canvas", &w, &h);
  glViewport(0, 0, w, h);
  glClearColor(0.11f, 0.16f, 0.25f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(g_program);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  if (++g_frames == 1) floor_first_frame_drawn();
  return EM_TRUE;
}

int main(void) {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  const double ratio = emscripten_get_device_pixel_ratio();
  emscripten_set_canvas_element_size("#canvas", (int)(cssW * ratio), (int)(cssH * ratio));
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.depth = EM_FALSE;
  attributes.antialias = EM_FALSE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
  if (context <= 0) return 1;
  emscripten_webgl_make_context_current(context);
  g_program = glCreateProgram();
  glAttachShader(g_program, stage(GL_VERTEX_SHADER, kVertex));
  glAttachShader(g_program, stage(GL_FRAGMENT_SHADER, kFragment));
  glLinkProgram(g_program);
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  emscripten_request_animation_frame_loop(frame, 0);
  return 0;
}
