// The window/context layer the app drives: one Backend per target (headless EGL, desktop GLFW,
// browser canvas). It owns the GL context and the surface; the renderer draws into its own
// framebuffer and asks the backend to present. Events come out in engine conventions: pointer
// positions in framebuffer pixels with the origin at the bottom-left corner.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace eng::backend {

// Keys the backends translate; letters and digits keep their ASCII code ('A'..'Z', '0'..'9').
enum KeyCode : int {
  kKeyUnknown = 0,
  kKeySpace = ' ',
  kKeyEscape = 256,
  kKeyEnter,
  kKeyLeft,
  kKeyRight,
  kKeyUp,
  kKeyDown,
  kKeyBackspace,
  kKeyTab,
};

struct PointerEvent {
  enum class Kind { Down, Move, Up };
  Kind kind = Kind::Move;
  int id = 0;          // 0 for the mouse; touch identifiers otherwise
  float x = 0, y = 0;  // framebuffer pixels, origin bottom-left
};

// Receives what a backend polled this frame; the app forwards it to the engine input.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void onPointer(const PointerEvent& e) = 0;
  virtual void onKey(int key, bool down) = 0;
  virtual void onResize(int width, int height) { (void)width, (void)height; }
  // The page or window was hidden (true) or shown again (false); the app pauses while hidden.
  virtual void onHidden(bool hidden) { (void)hidden; }
};

struct BackendConfig {
  int width = 540;  // framebuffer pixels
  int height = 960;
  std::string title = "Velquin";
  bool resizable = true;
  bool vsync = true;
  // Headless only: a desktop OpenGL 3.3 core context instead of OpenGL ES 3.0 (to exercise the
  // "#version 330 core" path the desktop window falls back to).
  bool desktopGl = false;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Creates the GL context (and window/canvas); false after logging the reason.
  virtual bool open(const BackendConfig& config) = 0;
  virtual void close() = 0;
  // Delivers pending events to `sink`; never blocks.
  virtual void pollEvents(EventSink& sink) = 0;
  // Shows the finished frame: swaps on a window, nothing headless.
  virtual void present() = 0;
  virtual bool shouldClose() const = 0;
  virtual void requestClose() = 0;
  // Size of the drawable surface in pixels (the requested size when headless).
  virtual int width() const = 0;
  virtual int height() const = 0;
  // True when the context speaks OpenGL ES / WebGL (shaders then open with "#version 300 es").
  virtual bool isES() const = 0;
  // Monotonic real time in seconds since open().
  virtual double seconds() const = 0;
  virtual const char* name() const = 0;

  // What became of the GL context since the last call, one change at a time (call until None).
  // A browser may take its context away at any moment (Lost: every GL object is gone, draw
  // nothing) and hand a fresh one back later (Restored: remake every GL object, then go on).
  // Other backends keep theirs.
  enum class ContextChange { None, Lost, Restored };
  virtual ContextChange takeContextChange() { return ContextChange::None; }

  // Calls `frame` once per display frame until shouldClose() or frame returns false. On the web
  // this hands the callback to the browser and returns at once; elsewhere it loops here.
  virtual void run(const std::function<bool()>& frame);
};

// Keeps the GL driver's libraries (Mesa's "*_dri.so", "libgallium*") loaded until the process
// ends; called once a context exists. Unloading the driver when the last display closes drops
// the blocks it keeps in its own static pointers, and LeakSanitizer then reports them from a
// library that is no longer mapped, which no suppression can name (scripts/lsan-gl-driver.supp).
// Loaded, the driver's blocks stay reachable, and anything it does leak is named by its library.
void keepGlDriverLoaded();

std::unique_ptr<Backend> makeHeadlessBackend();
std::unique_ptr<Backend> makeDesktopBackend();
std::unique_ptr<Backend> makeWebBackend();
// The natural backend of this build: web under emscripten, otherwise desktop or headless.
std::unique_ptr<Backend> makeBackend(bool headless);

}  // namespace eng::backend
