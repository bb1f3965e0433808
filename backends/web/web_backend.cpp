// Web backend: the page's canvas "#canvas" with a WebGL2 context made through emscripten's html5
// API (no GLFW: the page then carries none of its JS). Pointer input comes from the canvas's own
// mouse and touch events, scaled from CSS pixels to drawing-buffer pixels and flipped to a
// bottom-left origin; keys from the window's key events by their physical code. The drawing
// buffer follows the canvas's CSS size times the device pixel ratio, so the picture is sharp on
// the phone's own pixels. The browser's animation-frame callback drives run(); a hidden page is
// reported so the app pauses. A lost WebGL context is reported (and its return, which the
// browser offers only because the loss event's default is prevented here).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/web/web_platform.h"
#include "engine/core/log.h"
#include "engine/platform/screen.h"

// clang-format off
// Tells the page that the frame loop ended: the program stays loaded but nothing runs any more,
// so the page shows why (a running game's loop never ends on its own).
EM_JS(void, vq_frame_loop_ended, (), {
  if (typeof Module.onFrameLoopEnd === "function") Module.onFrameLoopEnd();
});
// How long the program's own work of a frame took (milliseconds), for the page's frame bench.
EM_JS(void, vq_frame_done, (double ms), {
  if (typeof Module.onFrameDone === "function") Module.onFrameDone(ms);
});
// clang-format on

namespace eng::backend {
namespace {

constexpr const char* kCanvas = "#canvas";

class WebBackend final : public Backend {
 public:
  ~WebBackend() override { close(); }

  bool open(const BackendConfig& config) override {
    if (web::prefersReducedMotion()) screen::setReducedMotion(true);
    (void)config;  // the canvas's CSS box decides the size
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // Frames are drawn in our own framebuffer and copied over: the canvas needs no depth,
    // stencil or multisampling (a multisampled target could not take the copy).
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    // The renderer needs nothing beyond WebGL2 itself. Enabling every extension the browser offers
    // (the toolchain's default) asked for each one in turn and took about 60 ms of the start-up.
    attributes.enableExtensionsByDefault = EM_FALSE;
    context_ = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context_ <= 0 ||
        emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS) {
      log::error(LogCategory::Platform, "web backend: no WebGL2 context on the canvas");
      context_ = 0;
      return false;
    }
    // Lets the browser compile the shaders on worker threads while the program goes on (the
    // renderer asks for their results only when it first draws).
    emscripten_webgl_enable_extension(context_, "KHR_parallel_shader_compile");
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::onKey);
    emscripten_set_mousedown_callback(kCanvas, this, true, &WebBackend::onMouse);
    emscripten_set_mousemove_callback(kCanvas, this, true, &WebBackend::onMouse);
    emscripten_set_mouseup_callback(kCanvas, this, true, &WebBackend::onMouse);
    emscripten_set_touchstart_callback(kCanvas, this, true, &WebBackend::onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, true, &WebBackend::onTouch);
    emscripten_set_touchend_callback(kCanvas, this, true, &WebBackend::onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, true, &WebBackend::onTouch);
    emscripten_set_visibilitychange_callback(this, true, &WebBackend::onVisibility);
    emscripten_set_webglcontextlost_callback(kCanvas, this, true, &WebBackend::onContextEvent);
    emscripten_set_webglcontextrestored_callback(kCanvas, this, true, &WebBackend::onContextEvent);
    fitCanvas();
    start_ = emscripten_get_now() / 1000.0;
    return true;
  }

  void close() override {
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
    context_ = 0;
  }

  void pollEvents(EventSink& sink) override {
    // Browser events were queued by the callbacks between frames; nothing to pump here.
    if (fitCanvas()) sink.onResize(width_, height_);
    // Away and back between two frames (the browser runs no frames while hidden) still
    // reports both, so the app pauses.
    if (wentAway_) sink.onHidden(true);
    if (hiddenChanged_ && (!hidden_ || !wentAway_)) sink.onHidden(hidden_);
    wentAway_ = hiddenChanged_ = false;
    for (const PointerEvent& e : pointers_) sink.onPointer(e);
    for (const KeyPress& k : keys_) sink.onKey(k.key, k.down);
    pointers_.clear();
    keys_.clear();
  }

  ContextChange takeContextChange() override {
    // The event may trail the loss itself; a frame must not draw into a context already gone.
    if (!lost_ && context_ && emscripten_is_webgl_context_lost(context_)) noteLost();
    if (changes_.empty()) return ContextChange::None;
    const ContextChange c = changes_.front();
    changes_.erase(changes_.begin());
    return c;
  }

  void present() override {}  // the browser shows the frame when the callback returns
  bool shouldClose() const override { return closeRequested_; }
  void requestClose() override { closeRequested_ = true; }  // the next frame ends the loop
  int width() const override { return width_; }
  int height() const override { return height_; }
  bool isES() const override { return true; }
  double seconds() const override { return emscripten_get_now() / 1000.0 - start_; }
  const char* name() const override { return "web"; }

  void run(const std::function<bool()>& frame) override {
    frame_ = frame;
    emscripten_request_animation_frame_loop(
        [](double, void* arg) -> EM_BOOL {
          auto* self = static_cast<WebBackend*>(arg);
          const double start = emscripten_get_now();
          const bool more = !self->closeRequested_ && self->frame_();
          vq_frame_done(emscripten_get_now() - start);
          if (!more) {
            self->closeRequested_ = true;
            vq_frame_loop_ended();
            return EM_FALSE;
          }
          return EM_TRUE;
        },
        this);
    // Leaves main() without ending the program and without running destructors, so everything
    // main() owns stays alive for the frame callbacks.
    emscripten_exit_with_live_runtime();
  }

 private:
  struct KeyPress {
    int key;
    bool down;
  };

  // Drawing-buffer size from the CSS size; true when it changed.
  bool fitCanvas() {
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size(kCanvas, &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS ||
        cssW <= 0 || cssH <= 0) {
      int w = 0, h = 0;
      emscripten_get_canvas_element_size(kCanvas, &w, &h);
      const bool changed = w != width_ || h != height_;
      width_ = w;
      height_ = h;
      cssW_ = w;
      cssH_ = h;
      return changed;
    }
    // Sharp at the phone's own ratio; above 3 the extra pixels cost frame time nobody sees.
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, 3.0);
    const int w = int(std::lround(cssW * ratio));
    const int h = int(std::lround(cssH * ratio));
    cssW_ = cssW;
    cssH_ = cssH;
    if (w == width_ && h == height_) return false;
    // Setting a canvas's size clears and remakes its drawing buffer even when the size stays; the
    // page sizes the canvas before it makes the context, so the first fit has nothing to do.
    int bufferW = 0, bufferH = 0;
    emscripten_get_canvas_element_size(kCanvas, &bufferW, &bufferH);
    if (bufferW != w || bufferH != h) emscripten_set_canvas_element_size(kCanvas, w, h);
    width_ = w;
    height_ = h;
    return true;
  }

  void queue(PointerEvent::Kind kind, int id, double cssX, double cssY) {
    PointerEvent e;
    e.kind = kind;
    e.id = id;
    e.x = float(cssX * (cssW_ > 0 ? width_ / cssW_ : 1.0));
    e.y = float(height_ - cssY * (cssH_ > 0 ? height_ / cssH_ : 1.0));
    pointers_.push_back(e);
  }

  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* arg) {
    auto* self = static_cast<WebBackend*>(arg);
    if (type != EMSCRIPTEN_EVENT_MOUSEMOVE && e->button != 0) return false;
    const PointerEvent::Kind kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PointerEvent::Kind::Down
                                    : type == EMSCRIPTEN_EVENT_MOUSEUP ? PointerEvent::Kind::Up
                                                                       : PointerEvent::Kind::Move;
    self->queue(kind, 0, e->targetX, e->targetY);
    return true;
  }

  // Keys by their physical code (as a desktop keyboard's keys are): letters, digits and the few
  // named keys the engine knows. Keys with Ctrl, Alt or Meta are the browser's (reload, tabs).
  static int translateCode(const char* code) {
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && !code[4]) {
      return code[3];
    }
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && !code[6]) {
      return code[5];
    }
    static const struct {
      const char* code;
      int key;
    } kNamed[] = {{"Space", kKeySpace},         {"Escape", kKeyEscape},
                  {"Enter", kKeyEnter},         {"NumpadEnter", kKeyEnter},
                  {"ArrowLeft", kKeyLeft},      {"ArrowRight", kKeyRight},
                  {"ArrowUp", kKeyUp},          {"ArrowDown", kKeyDown},
                  {"Backspace", kKeyBackspace}, {"Tab", kKeyTab}};
    for (const auto& n : kNamed)
      if (std::strcmp(code, n.code) == 0) return n.key;
    return kKeyUnknown;
  }

  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* arg) {
    if (e->ctrlKey || e->altKey || e->metaKey) return false;
    const int key = translateCode(e->code);
    if (key == kKeyUnknown) return false;
    if (!e->repeat) {
      static_cast<WebBackend*>(arg)->keys_.push_back({key, type == EMSCRIPTEN_EVENT_KEYDOWN});
    }
    return true;  // no scrolling by Space or the arrows, no focus move by Tab
  }

  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* arg) {
    auto* self = static_cast<WebBackend*>(arg);
    const PointerEvent::Kind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? PointerEvent::Kind::Down
                                    : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? PointerEvent::Kind::Move
                                                                         : PointerEvent::Kind::Up;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      // Touch ids start at 1 so they never collide with the mouse's 0.
      self->queue(kind, int(t.identifier) + 1, t.targetX, t.targetY);
    }
    return true;  // prevents the browser's emulated mouse events and page scrolling
  }

  static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* arg) {
    auto* self = static_cast<WebBackend*>(arg);
    self->hidden_ = e->hidden != 0;
    if (self->hidden_) self->wentAway_ = true;
    self->hiddenChanged_ = true;
    return false;
  }

  void noteLost() {
    lost_ = true;
    changes_.push_back(ContextChange::Lost);
    log::warning(LogCategory::Platform, "web backend: the WebGL context was lost");
  }

  static EM_BOOL onContextEvent(int type, const void*, void* arg) {
    auto* self = static_cast<WebBackend*>(arg);
    if (type == EMSCRIPTEN_EVENT_WEBGLCONTEXTLOST) {
      if (!self->lost_) self->noteLost();
    } else if (self->lost_) {
      self->lost_ = false;
      self->changes_.push_back(ContextChange::Restored);
      log::info(LogCategory::Platform, "web backend: the WebGL context is back");
    }
    return true;  // the lost event's default would keep the browser from ever restoring it
  }

  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  bool lost_ = false;
  std::vector<ContextChange> changes_;
  bool closeRequested_ = false;
  bool hidden_ = false, hiddenChanged_ = false, wentAway_ = false;
  int width_ = 0, height_ = 0;
  double cssW_ = 0, cssH_ = 0;
  double start_ = 0;
  std::function<bool()> frame_;
  std::vector<PointerEvent> pointers_;
  std::vector<KeyPress> keys_;
};

}  // namespace

std::unique_ptr<Backend> makeWebBackend() { return std::make_unique<WebBackend>(); }

}  // namespace eng::backend
