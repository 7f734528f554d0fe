#pragma once
// Reusable buffers for the engine's walks over components (a snapshot taken before calling
// handlers, the components a switch wakes or stops). One buffer per nesting depth, so a handler
// that switches nodes or raises events from inside a walk gets its own; once every depth in use
// has been reached, walks allocate nothing.

#include <cstddef>
#include <deque>
#include <vector>

namespace campus {

template <class T>
class ScratchVectors {
 public:
  /// A cleared buffer, lent until the lease ends.
  class Lease {
   public:
    explicit Lease(ScratchVectors& pool) : pool_(pool), v_(pool.Take()) {}
    ~Lease() { --pool_.depth_; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    std::vector<T>& operator*() { return v_; }
    std::vector<T>* operator->() { return &v_; }

   private:
    ScratchVectors& pool_;
    std::vector<T>& v_;
  };

 private:
  std::vector<T>& Take() {
    if (depth_ == buffers_.size()) buffers_.emplace_back();  // a deque keeps earlier buffers in place
    std::vector<T>& v = buffers_[depth_++];
    v.clear();
    return v;
  }
  std::deque<std::vector<T>> buffers_;
  std::size_t depth_ = 0;
};

}  // namespace campus
