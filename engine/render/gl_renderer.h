// The renderer: draws a World as its main camera sees it into our own RGBA8 + DEPTH24 framebuffer,
// then fulfils screen captures and can copy the frame to a window. Frame order: clear, opaque
// meshes (batched by kind and mesh, instanced), the sky behind them, water, blob shadows,
// transparent meshes back to front, world text labels (laid out to stay readable), particles,
// the multisampled scene resolved, the interface layer, the frame-time overlay.
// Needs a current GL ES 3 / GL 3.3 core context for its whole life. Steady-state frames allocate
// nothing: every per-frame list is reserved and reused. The header includes no GL.
// Every GL object the renderer uses lives in its Impl (programs, buffers, vertex arrays, textures,
// the framebuffer, GPU copies of meshes and sprites), made by init() or on first use: that is
// what lets contextRestored() remake all of them in one go after the context was lost. A new GL
// resource belongs there too, never in a static or outside the renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace eng {
class World;
class Text;
class UIRect;
}  // namespace eng

namespace eng::render {

struct FrameStats {
  int drawCalls = 0;  // GL draw calls of the last frame
  int instances = 0;  // meshes drawn (after culling)
  int glyphs = 0;     // text quads
  int culled = 0;     // meshes skipped by the view test
};

// The screen rectangle (pixels from the bottom-left) that an interface text's glyph block covers as
// the renderer lays it out, without outline or plate; false for an empty or zero-scaled text.
bool uiTextBox(const Text& text, const UIRect& rect, Vec2& min, Vec2& max);

// A world label as the last frame drew it: its screen rectangle (pixels from the bottom-left,
// after the on-screen size bounds), its distance from the camera and the alpha it was drawn with
// (0 = hidden by distance, by a nearer label or by a panel).
struct LabelOnScreen {
  Vec2 min{0.f}, max{0.f};
  float distance = 0.f;
  float alpha = 0.f;
};

// How world labels are kept readable, in fractions of the screen height and world units.
struct LabelRules {
  float minLineHeight = 0.017f;  // a line of text on screen, at least and at most
  float maxLineHeight = 0.032f;
  float maxWidth = 0.36f;                        // of the screen width, for the whole label
  float farFadeStart = 30.f, farFadeEnd = 42.f;  // distance from the camera
  float nearFadeEnd = 2.0f, nearFadeStart = 4.0f;
  float overlapFade = 0.08f;  // overlap (of the smaller label's area) at which the farther is gone
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles the shaders and makes the GPU resources; `es` says the context is GL ES/WebGL.
  // False after logging why.
  bool init(bool es);
  // The first half of init(): hands the shaders to the driver and makes the GPU resources without
  // waiting for any result, so a browser's GPU side compiles while the caller does other work;
  // init() then only waits for what was started (and reports as before).
  void startInit(bool es);

  // The context was lost (a browser may take it away at any time): every GL object went with it.
  // Drops them all; nothing is drawn until contextRestored(). Settings (overlay) are kept.
  void contextLost();
  // A fresh context is current: remakes everything init() makes; meshes and sprite textures come
  // back on their next use. False after logging why.
  bool contextRestored();
  // False between contextLost() and a successful contextRestored() (or before init()).
  bool ready() const;

  // Draws one frame of `world` at width x height pixels into the offscreen framebuffer and writes
  // the world's pending screen captures.
  void render(World& world, int width, int height);
  // A frame that only clears the offscreen framebuffer (the benchmarks' baseline).
  void renderClearOnly(int width, int height, const Color& color);
  // Copies the last frame to the default framebuffer (a window) of width x height.
  void presentToScreen(int width, int height);
  // Copies the last frame into the rectangle at (x, y) of width x height of a window of
  // surfaceWidth x surfaceHeight, the rest of the window black (the bars around a play area).
  void presentToScreen(int x, int y, int width, int height, int surfaceWidth, int surfaceHeight);
  // Waits until the GPU has finished the frame (for timing).
  void finish();
  // The last frame's pixels, bottom row first, RGBA8.
  void readPixels(std::vector<uint8_t>& out) const;
  // What the window's back buffer holds (after presentToScreen, before the swap), same layout.
  void readScreen(std::vector<uint8_t>& out, int width, int height) const;
  int width() const;
  int height() const;

  const FrameStats& stats() const;
  // Every world label gathered in the last frame (hidden ones with alpha 0).
  const std::vector<LabelOnScreen>& labelsOnScreen() const;
  LabelRules& labelRules();
  // Anti-aliasing of the 3D scene: samples per pixel of a multisampled framebuffer, resolved
  // before the interface is drawn (1 = none). Unless set, init() picks 4 on a GPU and 1 on a
  // software rasteriser, where multisampling costs several whole frames (see docs/rendering.md).
  // samples() is what the last frame used.
  void setSamples(int samples);
  int samples() const;
  // The frame-time overlay (top-left: frame time in ms and draw calls); the app toggles it with F.
  void setOverlayVisible(bool visible);
  bool overlayVisible() const;
  // The frame time the overlay shows, in milliseconds of real time.
  void setFrameTime(double milliseconds);
  // A notice over the whole frame ("Paused, tap to go on"): the picture dimmed, the text large in
  // the middle on a dark band, white (contrast well above 4.5:1 whatever the picture). Null or
  // empty: none. The pointer stays a C string the caller keeps alive.
  void setNotice(const char* text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::render
