// Desktop backend: a resizable GLFW window, portrait 540x960 unless told otherwise. The mouse is
// the finger (left button down/drag/up; touch screens reach us as the system's emulated mouse),
// the keyboard gives key down/up; minimising the window or taking its focus away reports it away.
// Prefers an OpenGL ES 3.0 context through EGL so the shaders are the same as on the web, and falls
// back to a desktop 3.3 core context.
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/glfw_keys.h"
#include "engine/core/log.h"

namespace eng::backend {
namespace {

class DesktopBackend final : public Backend {
 public:
  ~DesktopBackend() override { close(); }

  bool open(const BackendConfig& config) override {
    glfwSetErrorCallback([](int code, const char* text) {
      log::warning(LogCategory::Platform,
                   "glfw: " + std::string(text) + " (" + std::to_string(code) + ")");
    });
    if (!glfwInit()) {
      log::error(LogCategory::Platform, "desktop backend: glfwInit failed (no display?)");
      return false;
    }
    initialised_ = true;
    // Frames are drawn in our own framebuffer and copied over: the window's needs no depth,
    // stencil or multisampling (a multisampled target could not take the copy).
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_RESIZABLE, config.resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    int width = config.width, height = config.height;
    fitToWorkArea(width, height);
    window_ = glfwCreateWindow(width, height, config.title.c_str(), nullptr, nullptr);
    es_ = window_ != nullptr;
    if (!window_) {
      glfwDefaultWindowHints();
      glfwWindowHint(GLFW_DEPTH_BITS, 0);
      glfwWindowHint(GLFW_STENCIL_BITS, 0);
      glfwWindowHint(GLFW_SAMPLES, 0);
      glfwWindowHint(GLFW_RESIZABLE, config.resizable ? GLFW_TRUE : GLFW_FALSE);
      glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
      glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
      glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
      glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
      glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
      window_ = glfwCreateWindow(width, height, config.title.c_str(), nullptr, nullptr);
    }
    if (!window_) {
      log::error(LogCategory::Platform,
                 "desktop backend: could not create a GL ES 3.0 or GL 3.3 core window");
      close();
      return false;
    }
    glfwMakeContextCurrent(window_);
    keepGlDriverLoaded();
    glfwSwapInterval(config.vsync ? 1 : 0);
    glfwSetWindowUserPointer(window_, this);
    glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int) {
      if (button != GLFW_MOUSE_BUTTON_LEFT) return;
      self(w)->queuePointer(action == GLFW_PRESS ? PointerEvent::Kind::Down
                                                 : PointerEvent::Kind::Up);
    });
    glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double, double) {
      self(w)->queuePointer(PointerEvent::Kind::Move);
    });
    glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int) {
      if (action == GLFW_REPEAT) return;
      const int k = translateGlfwKey(key);
      if (k != kKeyUnknown) self(w)->keys_.push_back({k, action == GLFW_PRESS});
    });
    // Minimised or no longer focused counts as away: the game pauses.
    glfwSetWindowIconifyCallback(window_, [](GLFWwindow* w, int iconified) {
      self(w)->iconified_ = iconified != 0;
      self(w)->awayChanged();
    });
    glfwSetWindowFocusCallback(window_, [](GLFWwindow* w, int focused) {
      self(w)->unfocused_ = focused == 0;
      self(w)->awayChanged();
    });
    glfwGetFramebufferSize(window_, &width_, &height_);
    start_ = glfwGetTime();
    return true;
  }

  void close() override {
    if (window_) glfwDestroyWindow(window_);
    window_ = nullptr;
    if (initialised_) glfwTerminate();
    initialised_ = false;
  }

  void pollEvents(EventSink& sink) override {
    if (!window_) return;
    glfwPollEvents();
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    if ((w != width_ || h != height_) && w > 0 && h > 0) {
      width_ = w;
      height_ = h;
      sink.onResize(w, h);
    }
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

  void present() override {
    if (window_) glfwSwapBuffers(window_);
  }
  bool shouldClose() const override { return !window_ || glfwWindowShouldClose(window_); }
  void requestClose() override {
    if (window_) glfwSetWindowShouldClose(window_, GLFW_TRUE);
  }
  int width() const override { return width_; }
  int height() const override { return height_; }
  bool isES() const override { return es_; }
  double seconds() const override { return glfwGetTime() - start_; }
  const char* name() const override { return "desktop"; }

 private:
  struct KeyPress {
    int key;
    bool down;
  };
  // A window that would not fit the screen's work area (a laptop's 768 rows and a portrait
  // 960-row window) is made smaller, keeping its shape, so the whole game shows.
  static void fitToWorkArea(int& width, int& height) {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!monitor || width <= 0 || height <= 0) return;
    int x = 0, y = 0, areaW = 0, areaH = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &areaW, &areaH);
    if (areaW <= 0 || areaH <= 0) return;
    const double k = std::min({1.0, double(areaW) / width, double(areaH) / height});
    if (k >= 1.0) return;
    const int w = std::max(1, int(std::lround(width * k)));
    const int h = std::max(1, int(std::lround(height * k)));
    log::info(LogCategory::Platform, "desktop backend: " + std::to_string(width) + "x" +
                                         std::to_string(height) + " does not fit the screen; " +
                                         std::to_string(w) + "x" + std::to_string(h) + " instead");
    width = w;
    height = h;
  }

  void awayChanged() {
    const bool away = iconified_ || unfocused_;
    if (away == hidden_) return;
    hidden_ = away;
    hiddenChanged_ = true;
    if (away) wentAway_ = true;
  }
  static DesktopBackend* self(GLFWwindow* w) {
    return static_cast<DesktopBackend*>(glfwGetWindowUserPointer(w));
  }
  // Window coordinates (top-left origin, screen units) to framebuffer pixels from the bottom-left.
  void queuePointer(PointerEvent::Kind kind) {
    double cx = 0, cy = 0;
    glfwGetCursorPos(window_, &cx, &cy);
    int ww = 1, wh = 1, fw = 1, fh = 1;
    glfwGetWindowSize(window_, &ww, &wh);
    glfwGetFramebufferSize(window_, &fw, &fh);
    const float sx = ww > 0 ? float(fw) / float(ww) : 1.f;
    const float sy = wh > 0 ? float(fh) / float(wh) : 1.f;
    PointerEvent e;
    e.kind = kind;
    e.x = float(cx) * sx;
    e.y = float(fh) - float(cy) * sy;
    pointers_.push_back(e);
  }

  GLFWwindow* window_ = nullptr;
  bool initialised_ = false;
  bool es_ = false;
  bool hidden_ = false, hiddenChanged_ = false, wentAway_ = false;
  bool iconified_ = false, unfocused_ = false;
  int width_ = 0, height_ = 0;
  double start_ = 0;
  std::vector<PointerEvent> pointers_;
  std::vector<KeyPress> keys_;
};

}  // namespace

std::unique_ptr<Backend> makeDesktopBackend() { return std::make_unique<DesktopBackend>(); }

}  // namespace eng::backend
