// A lost GL context and its return: the headless context is destroyed (as a browser takes a
// WebGL context away: every GL name dies with it) and a new one made. After contextLost() the
// renderer draws nothing, and after contextRestored() on the new context it draws the same frame
// as before, pixel for pixel, so every GL object it uses (programs, buffers, the font and sprite
// textures, mesh copies, the framebuffer) was made again rather than kept from the old context.
#include "engine/render/demo_scene.h"
#include "engine/render/gl_api.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_rect.h"
#include "gl_fixture.h"

namespace vqtest {
namespace {

class ContextRestore : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    eng::buildDemoScene(world);  // meshes, water, sky, labels, an interface with texts and bars
    eng::Object* canvas = world.create("Canvas");
    canvas->add<eng::Canvas>();
    eng::Object* badge = world.create("Badge", canvas);
    auto* r = badge->add<eng::UIRect>();
    r->setAnchors({0.5f, 0.3f}, {0.5f, 0.3f});
    r->setSizeDelta({300.f, 120.f});
    badge->add<eng::Image>()->sprite =
        eng::Sprite::rounded("badge", 150, 60, eng::Color{0.9f, 0.3f, 0.2f, 1.f}, 24.f);
    world.step(1.f / 60.f);
  }
  void TearDown() override {
    // The shared context and renderer must stand for the next test whatever happened here.
    if (ctx_ && !renderer().ready()) {
      if (!contextOpen_) reopen();
      renderer().contextRestored();
    }
  }
  // The context goes away (no context is current afterwards, so GL calls do nothing).
  void loseContext() {
    ctx_->backend->close();
    contextOpen_ = false;
  }
  bool reopen() {
    eng::backend::BackendConfig cfg;
    cfg.width = kWidth;
    cfg.height = kHeight;
    contextOpen_ = ctx_->backend->open(cfg);
    return contextOpen_;
  }
  std::vector<uint8_t> draw() {
    renderer().render(world, kWidth, kHeight);
    std::vector<uint8_t> px;
    renderer().readPixels(px);
    return px;
  }
  bool contextOpen_ = true;
  static int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
  }
};

TEST_F(ContextRestore, FrameAfterTheRestoreIsTheFrameBeforeTheLoss) {
  const std::vector<uint8_t> before = draw();
  renderer().setOverlayVisible(true);
  const std::vector<uint8_t> withOverlay = draw();
  ASSERT_GT(differing(before, withOverlay), 0) << "the overlay shows";
  for (int round = 0; round < 2; ++round) {  // a second loss finds nothing left of the first
    loseContext();
    renderer().contextLost();
    EXPECT_FALSE(renderer().ready());
    renderer().render(world, kWidth, kHeight);  // a frame while lost draws nothing, safely
    ASSERT_TRUE(reopen()) << "round " << round;
    ASSERT_TRUE(renderer().contextRestored()) << "round " << round;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "round " << round;
    EXPECT_TRUE(renderer().ready());
    const std::vector<uint8_t> after = draw();
    ASSERT_EQ(after.size(), withOverlay.size());
    EXPECT_EQ(differing(after, withOverlay), 0) << "round " << round << ": the overlay setting "
                                                << "is kept and every object is drawn again";
  }
  renderer().setOverlayVisible(false);
  EXPECT_EQ(differing(draw(), before), 0);
}

TEST_F(ContextRestore, RestoreWithoutALossRemakesEverythingToo) {
  const std::vector<uint8_t> before = draw();
  ASSERT_TRUE(renderer().contextRestored());
  EXPECT_EQ(differing(draw(), before), 0);
}

}  // namespace
}  // namespace vqtest
