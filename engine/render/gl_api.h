// The one place that includes the GL headers: OpenGL ES 3.0 everywhere (Mesa's libGLESv2 natively,
// WebGL2 under emscripten). Only engine/render/gl_*, backends/ and app/ may include it.
#pragma once

#include <GLES3/gl3.h>

namespace eng::render {

// Logs pending GL errors with `where`; true if there were none.
bool checkGl(const char* where);

}  // namespace eng::render
