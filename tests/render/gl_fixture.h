// Shared fixture of the offscreen render tests: one headless GL context and renderer for the whole
// test program (made on first use), a fresh World per test, and pixel probes on the last frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "backends/backend.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/gl_renderer.h"

namespace vqtest {

constexpr int kWidth = 540, kHeight = 960;

struct Rgba {
  int r, g, b, a;
};
inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

class GlContext {
 public:
  static GlContext* get() {
    static std::unique_ptr<GlContext> ctx = [] {
      auto c = std::make_unique<GlContext>();
      c->backend = eng::backend::makeHeadlessBackend();
      eng::backend::BackendConfig cfg;
      cfg.width = kWidth;
      cfg.height = kHeight;
      if (!c->backend->open(cfg)) return std::unique_ptr<GlContext>();
      c->renderer = std::make_unique<eng::render::Renderer>();
      if (!c->renderer->init(c->backend->isES())) return std::unique_ptr<GlContext>();
      return c;
    }();
    return ctx.get();
  }
  std::unique_ptr<eng::backend::Backend> backend;
  std::unique_ptr<eng::render::Renderer> renderer;
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = GlContext::get();
    if (!ctx_) GTEST_SKIP() << "no headless GL context (EGL surfaceless) on this machine";
    eng::screen::setSize(kWidth, kHeight);
  }

  // Steps one frame and renders it; the pixels are read back for probing.
  void renderFrame() {
    world.step(1.f / 60.f);
    ctx_->renderer->render(world, kWidth, kHeight);
    ctx_->renderer->readPixels(pixels_);
  }
  // Pixel (x, y), origin bottom-left.
  Rgba at(int x, int y) const {
    const uint8_t* p = &pixels_[(size_t(y) * kWidth + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static bool near(const Rgba& p, float r, float g, float b, int tol = 6) {
    const auto ch = [&](int v, float f) { return std::abs(v - int(f * 255.f + 0.5f)) <= tol; };
    return ch(p.r, r) && ch(p.g, g) && ch(p.b, b);
  }
  eng::render::Renderer& renderer() { return *ctx_->renderer; }

  eng::World world;
  std::vector<uint8_t> pixels_;
  GlContext* ctx_ = nullptr;
};

}  // namespace vqtest
