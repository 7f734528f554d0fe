#pragma once
// Program-wide hook lists: the game registers its additions to a package once, from static
// initialisers. They are program wiring, not game state, so a relaunch keeps them.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace campus {

/// Names a registered hook so it can be removed again (0 names none).
using HookId = std::uint64_t;

/// An ordered list of callbacks. A delivery takes the list as it stands when it begins: a hook
/// added or removed during a delivery counts from the next one.
template <class... A>
class HookList {
 public:
  using Fn = std::function<void(A...)>;

  HookId Add(Fn fn) {
    if (!fn) return 0;
    hooks_.push_back({next_, std::move(fn)});
    return next_++;
  }
  void Remove(HookId id) {
    std::erase_if(hooks_, [id](const Entry& e) { return e.id == id; });
  }
  void Call(A... args) const {
    const std::vector<Entry> now = hooks_;
    for (const Entry& e : now) e.fn(args...);
  }
  std::size_t size() const { return hooks_.size(); }

 private:
  struct Entry {
    HookId id;
    Fn fn;
  };
  std::vector<Entry> hooks_;
  HookId next_ = 1;
};

}  // namespace campus
