// The web probe: a tiny page program on the real web backend that the browser tests drive. It
// counts pointer events, follows the canvas size and the page's visibility, keeps a launch counter
// in the browser's storage, pulses the vibration on each press and answers velquin_state_json()
// the way the game does (see docs/web.md). Each press shifts the clear colour, so screenshots show
// that input arrived. A frame-stepped routine and a caught exception prove the toolchain settings.
#include <GLES3/gl3.h>
#include <emscripten.h>

#include <charconv>
#include <coroutine>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "backends/backend.h"
#include "backends/web/web_platform.h"
#include "engine/core/fp_math.h"
#include "engine/core/log.h"

namespace {

using eng::backend::PointerEvent;

// ---------------------------------------------------------------------------------------------
// A minimal frame-stepped routine: resumes once per frame, so `ticks` trails the frame count by
// the frames it was suspended before the first resume.
struct Routine {
  struct promise_type {
    Routine get_return_object() {
      return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_never initial_suspend() { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { throw; }
  };
  std::coroutine_handle<promise_type> handle;
};

struct NextFrame {
  std::coroutine_handle<>* slot;
  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<> h) const { *slot = h; }
  void await_resume() const {}
};

// ---------------------------------------------------------------------------------------------
struct ProbeState {
  long frame = 0;
  long routineTicks = 0;
  int downs = 0, moves = 0, ups = 0;
  float lastX = 0, lastY = 0;
  int lastId = -1;
  int width = 0, height = 0;
  int resizes = 0;
  bool hidden = false;
  int hiddenChanges = 0;
  int launches = 0;
  int vibrations = 0;
  bool exceptionCaught = false;
  std::string charconvFault;  // empty when the float conversions behave as the standard says
  std::string packedText;     // first line of /probe/packed.txt, packed into velquin.data
  std::string json;
};

ProbeState g_state;
std::coroutine_handle<> g_waiting;

Routine countFrames() {
  for (;;) {
    ++g_state.routineTicks;
    co_await NextFrame{&g_waiting};
  }
}

class ProbeSink final : public eng::backend::EventSink {
 public:
  void onPointer(const PointerEvent& e) override {
    switch (e.kind) {
      case PointerEvent::Kind::Down:
        ++g_state.downs;
        if (eng::backend::web::vibrate(15)) ++g_state.vibrations;
        break;
      case PointerEvent::Kind::Move:
        ++g_state.moves;
        break;
      case PointerEvent::Kind::Up:
        ++g_state.ups;
        break;
    }
    g_state.lastX = e.x;
    g_state.lastY = e.y;
    g_state.lastId = e.id;
  }
  void onKey(int, bool) override {}
  void onResize(int width, int height) override {
    g_state.width = width;
    g_state.height = height;
    ++g_state.resizes;
  }
  void onHidden(bool hidden) override {
    g_state.hidden = hidden;
    ++g_state.hiddenChanges;
  }
};

int readLaunches() {
  const auto stored = eng::backend::web::storageGet("probeLaunches");
  if (!stored) return 0;
  try {
    return std::stoi(*stored);
  } catch (const std::exception&) {
    eng::log::warning("probe: stored launch count is not a number; starting again");
    return 0;
  }
}

// The toolchain's float to_chars/from_chars come from web/compat/charconv; a few cases that
// matter to saved and recorded numbers. Returns the first fault, empty when all hold.
std::string checkCharconv() {
  // Each with the text the native library writes (a recording made in the page reads the same).
  const struct {
    float v;
    const char* text;
  } shortest[] = {{0.1f, "0.1"},
                  {-2.5f, "-2.5"},
                  {1e6f, "1e+06"},
                  {123456.7f, "123456.7"},
                  {3.4028235e38f, "3.4028235e+38"},
                  {1e-45f, "1e-45"},
                  {0.3333333f, "0.3333333"},
                  {540.f, "540"},
                  {1080.f, "1080"},
                  {-0.f, "-0"},
                  {1e-4f, "1e-04"},
                  {1.f / 60.f, "0.016666668"}};
  for (const auto& c : shortest) {
    char buf[32];
    const auto out = std::to_chars(buf, buf + sizeof buf, c.v);
    float back = 0;
    const auto in = std::from_chars(buf, out.ptr, back);
    if (out.ec != std::errc() || in.ec != std::errc() || in.ptr != out.ptr ||
        std::memcmp(&c.v, &back, sizeof back) != 0 || std::string(buf, out.ptr) != c.text) {
      return "round trip of " + std::string(buf, out.ptr) + " (want " + c.text + ")";
    }
  }
  struct Case {
    const char* text;
    std::errc ec;
    int used;
  };
  const Case cases[] = {{"+1", std::errc::invalid_argument, 0},
                        {" 1", std::errc::invalid_argument, 0},
                        {"abc", std::errc::invalid_argument, 0},
                        {"1e999", std::errc::result_out_of_range, 5},
                        {"3.25junk", std::errc(), 4},
                        {"0x10", std::errc(), 1}};
  for (const Case& c : cases) {
    float v = 0;
    const auto r = std::from_chars(c.text, c.text + std::strlen(c.text), v);
    if (r.ec != c.ec || r.ptr - c.text != c.used) return std::string("reading ") + c.text;
  }
  char tiny[3];
  if (std::to_chars(tiny, tiny + sizeof tiny, 0.125f).ec != std::errc::value_too_large) {
    return "a short buffer";
  }
  return {};
}

// First line of a file packed with the page (PRELOAD of velquin_web_page), empty if missing.
std::string readPackedLine() {
  std::ifstream in("/probe/packed.txt");
  std::string line;
  std::getline(in, line);
  return line;
}

std::unique_ptr<eng::backend::Backend> g_backend;
ProbeSink g_sink;

bool frame() {
  g_backend->pollEvents(g_sink);
  ++g_state.frame;
  if (g_waiting) std::exchange(g_waiting, nullptr).resume();
  // Each press moves the colour a step round, so two screenshots tell whether a tap arrived.
  const float step = float(g_state.downs % 4) / 4.0f;
  glViewport(0, 0, g_backend->width(), g_backend->height());
  glClearColor(0.15f + 0.6f * step, 0.45f, 0.75f - 0.5f * step, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  g_backend->present();
  return true;
}

}  // namespace

// Test hook of the page (docs/web.md): the probe's state as one JSON object; the pointer stays
// valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velquin_state_json() {
  const ProbeState& s = g_state;
  static const unsigned fpDigest = eng::fp::digest();  // the engine's own sines etc. (fp_math.h)
  char buf[768];
  std::snprintf(buf, sizeof buf,
                "{\"program\":\"probe\",\"frame\":%ld,\"routineTicks\":%ld,\"paused\":%s,"
                "\"hiddenChanges\":%d,\"pointer\":{\"downs\":%d,\"moves\":%d,\"ups\":%d,"
                "\"x\":%.2f,\"y\":%.2f,\"id\":%d},\"width\":%d,\"height\":%d,\"resizes\":%d,"
                "\"launches\":%d,\"vibrations\":%d,\"exceptionCaught\":%s,\"charconvFault\":\"%s\","
                "\"packedText\":\"%s\",\"fpDigest\":\"%08x\"}",
                s.frame, s.routineTicks, s.hidden ? "true" : "false", s.hiddenChanges, s.downs,
                s.moves, s.ups, double(s.lastX), double(s.lastY), s.lastId, s.width, s.height,
                s.resizes, s.launches, s.vibrations, s.exceptionCaught ? "true" : "false",
                s.charconvFault.c_str(), s.packedText.c_str(), fpDigest);
  g_state.json = buf;
  return g_state.json.c_str();
}

int main(int argc, char** argv) {
  // "--exit N" ends at once with code N, so the page's handling of a failed start can be seen.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--exit") == 0) {
      const int code = std::atoi(argv[i + 1]);
      std::fprintf(stderr, "probe: asked to stop with code %d\n", code);
      return code;
    }
  }
  try {
    throw std::runtime_error("probe: exceptions reach their handler");
  } catch (const std::runtime_error&) {
    g_state.exceptionCaught = true;
  }
  g_state.charconvFault = checkCharconv();
  g_state.packedText = readPackedLine();
  g_backend = eng::backend::makeWebBackend();
  if (!g_backend->open({})) return 1;
  g_state.width = g_backend->width();
  g_state.height = g_backend->height();
  g_state.launches = readLaunches() + 1;
  eng::backend::web::storageSet("probeLaunches", std::to_string(g_state.launches));
  eng::log::info("probe: running on " + std::string(g_backend->name()));
  countFrames();
  g_backend->run(frame);
  return 0;
}
