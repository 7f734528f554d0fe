#pragma once
// Trigger pair bookkeeping shared by the 3D and 2D worlds: which collider pairs touched at the
// last step, the enter / stay / exit events a new step produces, and the exits owed when a
// collider leaves the world between steps.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/engine_system.h"
#include "platform/engine/object.h"
#include "platform/engine/scratch.h"

namespace campus::physics_detail {

/// Pairs are named by the keys the world gives its colliders when they join (increasing, never
/// reused), so a pair's identity survives re-registration of its Bullet or Box2D objects and the
/// event order is the order in which the colliders joined.
template <class C>
class TriggerPairs {
 public:
  using Dispatch = std::function<void(TriggerPhase, C&, C&)>;

  /// One touching pair found by a step. `a` and `b` may come in either order.
  struct Touch {
    std::uint64_t a;
    std::uint64_t b;
    Ref<C> ra;
    Ref<C> rb;
  };

  TriggerPairs(Dispatch dispatch, bool deliverStays) : dispatch_(std::move(dispatch)), stays_(deliverStays) {}

  /// Compares the pairs touching at this step with the previous step and delivers, in this order,
  /// the exits, the enters and the stays, each group sorted by pair key.
  void Step(std::vector<Touch>&& touching) { Step(touching); }
  /// The same, sorting `touching` in place (the caller's buffer, kept for the next step).
  void Step(std::vector<Touch>& touching) {
    SortUnique(touching);

    // The event lists and the next pair list are kept between steps, so a step in a steady
    // scene allocates nothing.
    std::vector<Event>& exits = exits_;
    std::vector<Event>& enters = enters_;
    std::vector<Pair>& next = next_;
    exits.clear();
    enters.clear();
    next.clear();
    bool staysDue = false;
    // Room to spare, so a pair count that creeps up does not reallocate step after step.
    if (next.capacity() < touching.size()) next.reserve(std::max(touching.size(), 2 * next.capacity()));
    std::size_t i = 0, j = 0;
    while (i < pairs_.size() || j < touching.size()) {
      bool takeOld = j == touching.size() ||
                     (i < pairs_.size() && Less(pairs_[i].a, pairs_[i].b, touching[j].a, touching[j].b));
      bool takeNew = i == pairs_.size() ||
                     (j < touching.size() && Less(touching[j].a, touching[j].b, pairs_[i].a, pairs_[i].b));
      if (takeOld) {
        Pair& p = pairs_[i++];
        Uncount(p);
        if (p.entered) exits.push_back({TriggerPhase::Exited, p.a, p.b, p.ra, p.rb, kNoIndex});
      } else if (takeNew) {
        Touch& t = touching[j++];
        enters.push_back({TriggerPhase::Entered, t.a, t.b, t.ra, t.rb, next.size()});
        next.push_back({t.a, t.b, t.ra, t.rb, false, false});
        Count(next.back());
      } else {
        Pair& p = pairs_[i++];
        ++j;
        next.push_back(p);
        next.back().stayDue = p.entered && stays_;
        staysDue = staysDue || next.back().stayDue;
      }
    }
    pairs_.swap(next);

    delivering_ = true;
    for (auto* list : {&exits, &enters})
      for (const Event& e : *list) {
        Deliver(e);
        DrainQueue();
      }
    if (staysDue) DeliverStays();
    delivering_ = false;
  }

  /// A collider leaves the world (disabled, deactivated or destroyed): its pairs end now and each
  /// one that was entered gets its exit. Inside a delivery the exits wait until the event being
  /// delivered returns, unless the collider is `vanishing` (about to be destroyed): it must be
  /// named while it still exists, so its exits are delivered at once.
  void Leave(std::uint64_t key, bool vanishing) {
    auto it = counts_.find(key);
    if (it == counts_.end()) return;
    // Exits are collected into a buffer of this nesting depth (a delivered exit may make
    // another collider leave) and the pairs are dropped in place.
    typename ScratchVectors<Event>::Lease exits(leaving_);
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                                [&](const Pair& p) {
                                  if (p.a != key && p.b != key) return false;
                                  Uncount(p);
                                  if (p.entered) exits->push_back({TriggerPhase::Exited, p.a, p.b, p.ra, p.rb, kNoIndex});
                                  return true;
                                }),
                 pairs_.end());
    ++removals_;
    if (delivering_ && !vanishing) {
      queue_.insert(queue_.end(), exits->begin(), exits->end());
      return;
    }
    bool outermost = !delivering_;
    delivering_ = true;
    for (const Event& e : *exits) Deliver(e);
    if (outermost) {
      DrainQueue();
      delivering_ = false;
    }
  }

  /// Forgets every pair without delivering anything (the world is being reset).
  void Clear() {
    pairs_.clear();
    ++removals_;
    counts_.clear();
    queue_.clear();
    queueHead_ = 0;
  }

  std::size_t size() const { return pairs_.size(); }
  /// Whether the two colliders were found touching at the last step (entered or not).
  bool Found(std::uint64_t a, std::uint64_t b) const {
    if (a > b) std::swap(a, b);
    return Find(a, b) != nullptr;
  }
  /// Whether the two colliders form a pair whose enter has been delivered.
  bool Touching(std::uint64_t a, std::uint64_t b) const {
    if (a > b) std::swap(a, b);
    const Pair* p = Find(a, b);
    return p && p->entered;
  }

 private:
  struct Pair {
    std::uint64_t a, b;
    Ref<C> ra, rb;
    bool entered;
    bool stayDue;  // entered before this step: its stay is still to be delivered
  };
  struct Event {
    TriggerPhase phase;
    std::uint64_t a, b;
    Ref<C> ra, rb;
    std::size_t at;  // where its pair stood in the list when the event was made
  };
  static constexpr std::size_t kNoIndex = ~std::size_t{0};

  /// Sorting a step's touches costs more than the rest of the step together in a crowd, so a
  /// large list is sorted by its keys' digits (radix) when both keys fit one 64-bit word.
  static constexpr std::size_t kRadixFrom = 256;
  static constexpr int kDigitBits = 11;

  /// Puts each touch's smaller key first and sorts the list by pair, dropping repeats.
  void SortUnique(std::vector<Touch>& touching) {
    std::uint64_t top = 0;
    for (Touch& t : touching) {
      if (t.a > t.b) {
        std::swap(t.a, t.b);
        std::swap(t.ra, t.rb);
      }
      top = std::max(top, t.b);
    }
    const int width = std::bit_width(top);
    if (touching.size() < kRadixFrom || 2 * width > 64) {
      std::sort(touching.begin(), touching.end(),
                [](const Touch& x, const Touch& y) { return Less(x.a, x.b, y.a, y.b); });
    } else {
      RadixSort(touching, width);
    }
    touching.erase(std::unique(touching.begin(), touching.end(),
                               [](const Touch& x, const Touch& y) { return x.a == y.a && x.b == y.b; }),
                   touching.end());
  }

  /// Sorts by the word (a << width | b): least significant digit first, each pass stable.
  void RadixSort(std::vector<Touch>& touching, int width) {
    const std::size_t n = touching.size();
    std::vector<SortKey>& keys = sortKeys_;
    std::vector<SortKey>& spare = sortSpare_;
    keys.resize(n);
    spare.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      keys[i] = {(touching[i].a << width) | touching[i].b, static_cast<std::uint32_t>(i)};
    const int bits = 2 * width;
    const int passes = std::max(1, (bits + kDigitBits - 1) / kDigitBits);
    const int digit = (bits + passes - 1) / passes;
    const std::uint64_t mask = (std::uint64_t{1} << digit) - 1;
    std::vector<std::uint32_t>& count = sortCounts_;
    for (int pass = 0, shift = 0; pass < passes; ++pass, shift += digit) {
      count.assign(static_cast<std::size_t>(mask) + 2, 0);
      for (const SortKey& k : keys) ++count[((k.word >> shift) & mask) + 1];
      for (std::size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
      for (const SortKey& k : keys) spare[count[(k.word >> shift) & mask]++] = k;
      keys.swap(spare);
    }
    std::vector<Touch>& sorted = sortedTouches_;
    sorted.clear();
    sorted.reserve(n);
    for (const SortKey& k : keys) sorted.push_back(touching[k.index]);
    touching.swap(sorted);
  }

  struct SortKey {
    std::uint64_t word;
    std::uint32_t index;
  };

  /// The key spare count nodes are made under (never a collider's: keys count up from zero).
  static constexpr std::uint64_t kSpareKey = ~std::uint64_t{0};

  static bool Less(std::uint64_t a1, std::uint64_t b1, std::uint64_t a2, std::uint64_t b2) {
    return a1 != a2 ? a1 < a2 : b1 < b2;
  }

  Pair* Find(std::uint64_t a, std::uint64_t b) {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::make_pair(a, b),
                               [](const Pair& p, const std::pair<std::uint64_t, std::uint64_t>& k) {
                                 return Less(p.a, p.b, k.first, k.second);
                               });
    return it != pairs_.end() && it->a == a && it->b == b ? &*it : nullptr;
  }
  const Pair* Find(std::uint64_t a, std::uint64_t b) const { return const_cast<TriggerPairs*>(this)->Find(a, b); }

  void Count(const Pair& p) {
    for (std::uint64_t k : {p.a, p.b}) {
      auto it = counts_.find(k);
      if (it != counts_.end()) {
        ++it->second;
      } else if (!spareCounts_.empty()) {
        // A node of a count that ended earlier: no allocation.
        auto node = std::move(spareCounts_.back());
        spareCounts_.pop_back();
        node.key() = k;
        node.mapped() = 1;
        counts_.insert(std::move(node));
      } else {
        // More colliders in pairs than ever before: make room for twice as many at once (spare
        // nodes, buckets and the spare list), so a count that creeps up does not allocate step
        // after step and the spare list never grows when a count ends.
        const std::size_t made = counts_.size() + spareCounts_.size();
        const std::size_t want = std::max<std::size_t>(16, 2 * (made + 1));
        counts_.reserve(want);
        spareCounts_.reserve(want);
        for (std::size_t n = made + 1; n < want; ++n) {
          counts_.emplace(kSpareKey, 0);
          spareCounts_.push_back(counts_.extract(kSpareKey));
        }
        counts_.emplace(k, 1);
      }
    }
  }
  void Uncount(const Pair& p) {
    for (std::uint64_t k : {p.a, p.b}) {
      auto it = counts_.find(k);
      if (it != counts_.end() && --it->second == 0) spareCounts_.push_back(counts_.extract(it));
    }
  }

  void Deliver(const Event& e) {
    if (e.phase != TriggerPhase::Exited) {
      // The pair may have ended (a collider left) while earlier events were delivered, which
      // moves the pairs after it; until then it is where it was put.
      Pair* p = e.at < pairs_.size() && pairs_[e.at].a == e.a && pairs_[e.at].b == e.b ? &pairs_[e.at] : Find(e.a, e.b);
      if (!p) return;
      if (e.phase == TriggerPhase::Entered) {
        if (p->entered) return;
        p->entered = true;
      } else if (!p->entered) {
        return;
      }
    }
    C* a = e.ra.Get();
    C* b = e.rb.Get();
    if (a && b) dispatch_(e.phase, *a, *b);
  }

  /// The stays of a step, in pair order, straight from the pair list: the pairs entered before
  /// the step that are still there when their turn comes. A delivery may end pairs (never add
  /// any), so after one that did the walk goes on after the pair just delivered.
  void DeliverStays() {
    std::size_t i = 0;
    while (i < pairs_.size()) {
      Pair& p = pairs_[i];
      if (!p.stayDue) {
        ++i;
        continue;
      }
      p.stayDue = false;
      const std::uint64_t a = p.a, b = p.b;
      const std::uint64_t removals = removals_;
      C* ca = p.ra.Get();
      C* cb = p.rb.Get();
      if (p.entered && ca && cb) dispatch_(TriggerPhase::Stayed, *ca, *cb);
      DrainQueue();
      if (removals_ == removals) {
        ++i;
      } else {
        i = static_cast<std::size_t>(
            std::upper_bound(pairs_.begin(), pairs_.end(), std::make_pair(a, b),
                             [](const std::pair<std::uint64_t, std::uint64_t>& k, const Pair& q) {
                               return Less(k.first, k.second, q.a, q.b);
                             }) -
            pairs_.begin());
      }
    }
  }

  void DrainQueue() {
    // A vector read from a moving head (a deque would allocate blocks as it churns); it is
    // emptied once drained.
    while (queueHead_ < queue_.size()) {
      Event e = std::move(queue_[queueHead_++]);
      Deliver(e);
    }
    queue_.clear();
    queueHead_ = 0;
  }

  Dispatch dispatch_;
  bool stays_;
  std::vector<Pair> pairs_;  // sorted by (a, b)
  std::unordered_map<std::uint64_t, int> counts_;
  std::vector<typename std::unordered_map<std::uint64_t, int>::node_type> spareCounts_;
  std::vector<Event> exits_, enters_;
  std::vector<Pair> next_;
  std::vector<SortKey> sortKeys_, sortSpare_;
  std::vector<std::uint32_t> sortCounts_;
  std::vector<Touch> sortedTouches_;
  ScratchVectors<Event> leaving_;
  std::vector<Event> queue_;
  std::size_t queueHead_ = 0;
  bool delivering_ = false;
  std::uint64_t removals_ = 0;  // counts the times pairs were dropped outside a step's merge
};

}  // namespace campus::physics_detail
