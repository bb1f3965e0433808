// Headless backend: an OpenGL ES 3 context (or, on request, desktop GL 3.3 core) on Mesa's
// surfaceless EGL platform (llvmpipe when no GPU), no X server and no window. The renderer draws
// into its own framebuffer object, so there is nothing to present; events only come from scripts
// driving the engine input directly.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "backends/backend.h"
#include "engine/core/log.h"

namespace eng::backend {
namespace {

// open() takes its steps in the order EGL needs: display, initialisation, client API, config,
// context, make current. A step that fails goes through fail(), which logs and then undoes what
// was built, so a failed open() keeps no display or context. With no window to ask for it,
// shouldClose() turns true only through requestClose().
class HeadlessBackend final : public Backend {
 public:
  ~HeadlessBackend() override { close(); }

  bool open(const BackendConfig& config) override {
    width_ = config.width;
    height_ = config.height;
    start_ = std::chrono::steady_clock::now();
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The entry point may be absent, or present and still give no display; either way display_
    // stays EGL_NO_DISPLAY and the default display is tried next.
    if (getPlatformDisplay) {
      display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display_ == EGL_NO_DISPLAY) display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display_ == EGL_NO_DISPLAY) return fail("no EGL display (surfaceless platform missing)");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display_, &major, &minor)) return fail("eglInitialize failed");
    es_ = !config.desktopGl;
    // The bound API is per-thread state that decides which kind of context eglCreateContext makes,
    // so it is set before that call and must agree with es_, which also picks the attributes
    // below.
    if (!eglBindAPI(es_ ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) return fail("eglBindAPI failed");

    // Left out, EGL_SURFACE_TYPE would default to window configs, which a display without windows
    // need not offer.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, es_ ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                    EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig eglConfig = nullptr;
    EGLint count = 0;
    // Surfaceless contexts need no config; fall back to one when the driver insists.
    const bool noConfig = hasExtension("EGL_KHR_no_config_context");
    if (!noConfig) {
      // eglChooseConfig succeeds even when nothing matches, so count is checked too.
      if (!eglChooseConfig(display_, configAttribs, &eglConfig, 1, &count) || count == 0) {
        return fail("no ES3 EGL config");
      }
    }
    const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                EGL_NONE};
    const EGLint coreAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};
    const EGLint* ctxAttribs = es_ ? esAttribs : coreAttribs;
    context_ = eglCreateContext(display_, noConfig ? EGL_NO_CONFIG_KHR : eglConfig, EGL_NO_CONTEXT,
                                ctxAttribs);
    if (context_ == EGL_NO_CONTEXT) {
      return fail(es_ ? "eglCreateContext(ES 3.0) failed" : "eglCreateContext(GL 3.3 core) failed");
    }
    // With no surface bound, framebuffer 0 is incomplete: drawing works only while a framebuffer
    // object is bound.
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
      return fail("eglMakeCurrent(surfaceless) failed");
    }
    // Must follow context creation, because it searches the libraries already loaded for the
    // driver's.
    keepGlDriverLoaded();
    return true;
  }

  // Resetting display_ at the end makes a second call return at once, so fail() and the destructor
  // can both call this. The context is released from the thread first, since EGL only defers
  // destroying a current one.
  void close() override {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    eglTerminate(display_);
    context_ = EGL_NO_CONTEXT;
    display_ = EGL_NO_DISPLAY;
  }

  void pollEvents(EventSink&) override {}
  void present() override {}
  bool shouldClose() const override { return closeRequested_; }
  void requestClose() override { closeRequested_ = true; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  bool isES() const override { return es_; }
  // Counts from the start of open(), so the time spent creating the context is included.
  double seconds() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  const char* name() const override { return "headless"; }

 private:
  // Both the list and the name are padded with spaces so that only a whole name matches:
  // "EGL_KHR_no_config" is not found inside "EGL_KHR_no_config_context".
  bool hasExtension(const char* ext) const {
    const char* all = eglQueryString(display_, EGL_EXTENSIONS);
    if (!all) return false;
    const std::string list = std::string(" ") + all + " ";
    return list.find(std::string(" ") + ext + " ") != std::string::npos;
  }
  // Reads the error code before close(), whose own EGL calls would replace it.
  bool fail(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    log::error(LogCategory::Platform,
               std::string("headless backend: ") + what + " (EGL error " + code + ")");
    close();
    return false;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  int width_ = 0, height_ = 0;
  bool closeRequested_ = false;
  bool es_ = true;
  std::chrono::steady_clock::time_point start_{};
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace eng::backend
