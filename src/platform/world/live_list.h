#pragma once
// An ordered set of weak handles to components that a world system steps every frame.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/engine/object.h"

namespace campus::world_detail {

/// Components a system steps, in the order they first registered. Holds Refs only, so a
/// destroyed component simply drops out; adding one twice keeps its first place.
template <class T>
class LiveList {
 public:
  void Add(T* item) {
    if (!item || !ids_.insert(item->Id()).second) return;
    items_.emplace_back(item);
  }

  /// Calls f on every live item. Items added by f are visited from the next call on.
  template <class F>
  void ForEach(F&& f) {
    const std::size_t n = items_.size();
    for (std::size_t i = 0; i < n; ++i)
      if (T* t = items_[i].Get()) f(*t);
    Compact();
  }

  void Clear() {
    items_.clear();
    ids_.clear();
  }
  std::size_t size() const { return items_.size(); }

 private:
  void Compact() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].Get()) {
        items_[out++] = items_[i];
      } else {
        ids_.erase(items_[i].RawId());
      }
    }
    items_.resize(out);
  }

  std::vector<Ref<T>> items_;
  std::unordered_set<std::uint64_t> ids_;
};

}  // namespace campus::world_detail
