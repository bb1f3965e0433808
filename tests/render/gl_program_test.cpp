// GL programs started side by side and finished later: a broken stage is reported by the program's
// name and stage, a good program next to it still works, and compile() is start() plus finish().
#include "engine/core/log.h"
#include "engine/render/gl_shader.h"
#include "gl_fixture.h"

namespace vqtest {
namespace {

constexpr const char* kVertex = "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
constexpr const char* kFragment = "out vec4 c;\nvoid main() { c = vec4(1.0); }\n";
constexpr const char* kBroken = "void main() { this is not glsl; }\n";

TEST_F(RenderTest, ProgramsStartedTogetherReportTheirOwnFaultsWhenFinished) {
  struct Case {
    const char* name;
    const char* vertex;
    const char* fragment;
    const char* expect;  // in the error line; nullptr: the program links
  };
  const Case cases[] = {
      {"good", kVertex, kFragment, nullptr},
      {"badvertex", kBroken, kFragment, "shader badvertex (vertex) does not compile"},
      {"badfragment", kVertex, kBroken, "shader badfragment (fragment) does not compile"},
  };
  const bool es = ctx_->backend->isES();
  eng::render::GlProgram programs[std::size(cases)];
  eng::LogCapture log;
  for (size_t i = 0; i < std::size(cases); ++i) {
    programs[i].start(cases[i].name, cases[i].vertex, cases[i].fragment, es);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(programs[i].finish(), c.expect == nullptr) << c.name;
    EXPECT_EQ(programs[i].id() != 0, c.expect == nullptr) << c.name;
    if (c.expect) {
      EXPECT_EQ(log.count(c.expect), 1) << c.name;
    }
  }
  EXPECT_EQ(log.count(eng::LogLevel::Error), 2);
  eng::render::GlProgram again;
  EXPECT_TRUE(again.compile("again", kVertex, kFragment, es));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace vqtest
