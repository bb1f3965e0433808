// Frame-stepped routines: resumable sequences of steps hosted by a behaviour (C++20 coroutines).
// A routine is made by a coroutine function returning Routine and does nothing until a behaviour
// starts it; its first part runs inside the start call. It waits with `co_await nextFrame()` or
// `co_await waitSeconds(s)` (game time, scaled by the time scale; 0 resumes on the next frame).
// Routines resume in the frame's routine phase, only while their host is active; they stop when
// the host stops them or is destroyed, and are never resumed after that.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace eng {

class Routine {
 public:
  struct promise_type {
    enum class Wait : uint8_t { None, Frame, Seconds };
    Wait wait = Wait::None;
    uint64_t frame = 0;  // frame in which the routine suspended
    double until = 0.0;  // game time at which a seconds wait is over
    std::exception_ptr error;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  bool valid() const { return static_cast<bool>(h_); }
  Handle release() { return std::exchange(h_, {}); }

 private:
  Handle h_{};
};

// Identifies a started routine; 0 means none.
using RoutineId = uint64_t;

struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitSecondsAwaiter {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

inline NextFrameAwaiter nextFrame() { return {}; }
inline WaitSecondsAwaiter waitSeconds(float seconds) { return {seconds}; }

}  // namespace eng
