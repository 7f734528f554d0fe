#pragma once
// Class-level game state that returns to its initial value when the process "restarts".

#include <functional>
#include <utility>

namespace campus {

namespace detail {
void RegisterStaticReset(std::function<void()> reset);
}

/// Resets every Static<T> in the program to the value it was declared with.
void ResetAllStatics();

/// A class-level field. Declare game statics as `static inline Static<T> name{initial};` so a
/// relaunch puts them back exactly as a fresh process would have them.
template <class T>
class Static {
 public:
  Static() : Static(T{}) {}
  template <class U>
  Static(U&& initial) : initial_(std::forward<U>(initial)), value_(initial_) {
    detail::RegisterStaticReset([this] { value_ = initial_; });
  }
  Static(const Static&) = delete;

  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  operator T&() { return value_; }
  operator const T&() const { return value_; }
  T& get() { return value_; }
  const T& get() const { return value_; }
  template <class U>
  Static& operator=(U&& v) {
    value_ = std::forward<U>(v);
    return *this;
  }

 private:
  T initial_;
  T value_;
};

}  // namespace campus
