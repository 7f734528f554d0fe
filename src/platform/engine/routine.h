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
enum class RoutineWaitKind : std::uint8_t { None, GameTime, RealTime, Until, NextFrame };

/// A resumable routine. Move-only; hand it to Component::StartRoutine.
class Routine {
 public:
  struct promise_type {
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
/// The engine's record of a started routine, kept by value in one list: the due check of a
/// waiting routine reads only this record, and the routine writes the wait it suspends in
/// straight into it, so a resume touches nothing but this record and the coroutine's frame.
struct RoutineRecord {
  Routine::Handle handle;
  std::uint64_t host = 0;  // object id of the component that hosts it
  std::int64_t frame = 0;  // frame in which its wait began
  union {
    double start = 0;                      // timed waits: the clock reading when it began
    const std::function<bool()>* until;  // Until: the predicate, in the awaiter in its frame
  };
  double seconds = 0;  // timed waits
  RoutineWaitKind kind = RoutineWaitKind::None;
  bool dead = false;
  bool running = false;
};

/// The record of the routine being resumed, where the wait it suspends in is written (the
/// engine aims it around each resume; nothing is written when it is null).
inline RoutineRecord* gSuspendedIn = nullptr;

/// Records the wait a routine is about to suspend in, from the engine's current clocks.
inline void BeginWait(RoutineWaitKind kind, double seconds, const std::function<bool()>* until) noexcept {
  RoutineRecord* r = gSuspendedIn;
  if (!r) return;
  const Time& t = *gCurrentClocks;
  r->kind = kind;
  r->frame = t.frameCount;
  if (kind == RoutineWaitKind::Until) {
    r->until = until;
  } else {
    r->start = kind == RoutineWaitKind::RealTime ? t.unscaledTime : t.time;
    r->seconds = seconds;
  }
}

/// A wait for time or for the next frame: nothing but the kind and the seconds.
struct WaitAwaiter {
  RoutineWaitKind kind;
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept { BeginWait(kind, seconds, nullptr); }
  void await_resume() const noexcept {}
};

/// A wait for the next frame: no state at all, so it adds nothing to the coroutine's frame.
struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept { BeginWait(RoutineWaitKind::NextFrame, 0, nullptr); }
  void await_resume() const noexcept {}
};

/// A wait for a predicate, which it keeps in the coroutine's frame while the routine waits.
struct UntilAwaiter {
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {
    BeginWait(RoutineWaitKind::Until, 0, until ? &until : nullptr);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits `seconds` of game time (scaled by timeScale).
inline detail::WaitAwaiter wait(double seconds) { return {RoutineWaitKind::GameTime, seconds}; }
/// Whole seconds; also keeps `wait(0)` from meaning POSIX ::wait(int*).
inline detail::WaitAwaiter wait(int seconds) { return {RoutineWaitKind::GameTime, static_cast<double>(seconds)}; }
/// Waits `seconds` of real time, unaffected by timeScale.
inline detail::WaitAwaiter waitRealtime(double seconds) { return {RoutineWaitKind::RealTime, seconds}; }
/// Waits until `pred` holds; checked once per frame from the next frame on.
inline detail::UntilAwaiter waitUntil(std::function<bool()> pred) { return {std::move(pred)}; }
/// Resumes in the next frame.
inline detail::NextFrameAwaiter nextFrame() { return {}; }

}  // namespace campus
