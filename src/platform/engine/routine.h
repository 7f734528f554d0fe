#pragma once
// Routines: C++20 coroutines hosted by a component and stepped by the engine once per frame.
//
//   Routine Blink() {
//     co_await wait(0.5f);          // game seconds (held while timeScale is 0)
//     co_await waitRealtime(1.f);   // real seconds
//     co_await waitUntil([&] { return ready; });
//     co_await nextFrame();
//   }
//
// Starting a routine runs it at once up to its first wait. A wait of s resumes in the first frame
// in which at least s has passed since the wait began; a wait of 0 resumes in the next frame.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/engine/clock.h"

namespace campus {

/// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, GameTime, RealTime, Until, NextFrame } kind = Kind::None;
  double start = 0;        // clock reading when the wait began
  double seconds = 0;      // for the timed kinds
  std::int64_t frame = 0;  // frame in which the wait began
  std::function<bool()> until;
};

/// A resumable routine. Move-only; hand it to Component::StartRoutine.
class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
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
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  Handle h_{};
};

/// Identifies a started routine so it can be stopped; 0 is "none".
using RoutineId = std::uint64_t;

namespace detail {
/// Sets the waiting coroutine's wait record from the engine's current clocks.
inline void BeginWait(RoutineWait& w, RoutineWait::Kind kind, double seconds, std::function<bool()>&& until) {
  const Time& t = *gCurrentClocks;
  w.kind = kind;
  w.seconds = seconds;
  if (until || w.until) w.until = std::move(until);
  w.frame = t.frameCount;
  w.start = kind == RoutineWait::Kind::RealTime ? t.unscaledTime : t.time;
}

struct WaitAwaiter {
  RoutineWait::Kind kind;
  double seconds = 0;
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { BeginWait(h.promise().wait, kind, seconds, std::move(until)); }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits `seconds` of game time (scaled by timeScale).
inline detail::WaitAwaiter wait(double seconds) { return {RoutineWait::Kind::GameTime, seconds, {}}; }
/// Whole seconds; also keeps `wait(0)` from meaning POSIX ::wait(int*).
inline detail::WaitAwaiter wait(int seconds) { return {RoutineWait::Kind::GameTime, static_cast<double>(seconds), {}}; }
/// Waits `seconds` of real time, unaffected by timeScale.
inline detail::WaitAwaiter waitRealtime(double seconds) { return {RoutineWait::Kind::RealTime, seconds, {}}; }
/// Waits until `pred` holds; checked once per frame from the next frame on.
inline detail::WaitAwaiter waitUntil(std::function<bool()> pred) {
  return {RoutineWait::Kind::Until, 0, std::move(pred)};
}
/// Resumes in the next frame.
inline detail::WaitAwaiter nextFrame() { return {RoutineWait::Kind::NextFrame, 0, {}}; }

}  // namespace campus
