#pragma once
// The wave combat kit's typed event bus. The round logic raises events; spawners, turrets and
// presentation listen for the exact event types they care about, so no part of the kit calls
// another directly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/statics.h"

namespace campus::rounds {

/// Common base of every round event; carries nothing. An event is filled through its
/// constructor by whoever raises it and only read by listeners.
class RoundEvent {
 public:
  RoundEvent() = default;
  virtual ~RoundEvent() = default;
};

namespace detail {

/// One wrapped listener as a chain holds it: a call that takes any RoundEvent and hands it on
/// as the listener's own event type, and what the call is bound to. The three together say
/// which listener it is.
struct Listener {
  using Call = void (*)(const Listener& self, const RoundEvent& event);
  Call call = nullptr;
  /// What `call` is handed: the bound object, or the callable.
  void* target = nullptr;
  /// The engine object a member listener is bound to; checked before every call, so a
  /// destroyed object is never called. 0 for callables.
  std::uint64_t objectId = 0;
  bool operator==(const Listener&) const = default;
};

template <class M>
struct HandlerOf;
template <class C, class E>
struct HandlerOf<void (C::*)(const E&)> {
  using Class = C;
  using Event = E;
};

template <auto Method>
void CallMember(const Listener& self, const RoundEvent& event) {
  using H = HandlerOf<decltype(Method)>;
  // The id still naming a live object means the object bound at `target` is that object.
  if (::campus::detail::ObjectTable::Get(self.objectId))
    (static_cast<typename H::Class*>(self.target)->*Method)(static_cast<const typename H::Event&>(event));
}

template <class T, class F>
void CallCallable(const Listener& self, const RoundEvent& event) {
  (*static_cast<F*>(self.target))(static_cast<const T&>(event));
}

}  // namespace detail

/// A listener for events of exactly type T: either a member function bound to an engine object
/// (components bind their handlers this way) or a callable. Copies of a delegate are the same
/// listener; two delegates made separately are two listeners.
template <class T>
class EventDelegate {
  static_assert(std::is_base_of_v<RoundEvent, T>, "a listener takes a RoundEvent type");

 public:
  /// Wraps a callable taking `const T&`.
  template <class F>
    requires(std::is_invocable_v<F&, const T&> && !std::is_same_v<std::remove_cvref_t<F>, EventDelegate>)
  explicit EventDelegate(F f) {
    auto owned = std::make_shared<F>(std::move(f));
    listener_.call = &detail::CallCallable<T, F>;
    listener_.target = owned.get();
    owned_ = std::move(owned);
  }

  /// Binds `Method` (a member taking `const T&`) of `object`. The object must be an engine
  /// object; the same method of the same object is always the same listener.
  template <auto Method, class C>
  static EventDelegate Bind(C* object) {
    using H = detail::HandlerOf<decltype(Method)>;
    static_assert(std::is_same_v<typename H::Event, T>, "the handler must take const T&");
    static_assert(std::is_base_of_v<typename H::Class, C>, "the handler must be a member of the object");
    static_assert(std::is_base_of_v<Object, typename H::Class>, "member listeners are engine objects");
    EventDelegate d;
    d.listener_.call = &detail::CallMember<Method>;
    typename H::Class* bound = object;
    d.listener_.target = bound;
    d.listener_.objectId = object ? static_cast<const Object*>(object)->Id() : 0;
    return d;
  }

 private:
  EventDelegate() = default;
  friend class RoundEvents;
  detail::Listener listener_;
  std::shared_ptr<void> owned_;  // the callable, shared by every copy of the delegate
};

/// The bus: for each exact event type, the ordered chain of its listeners.
///
/// `Raise` delivers an event to the chain of its exact run-time type only (a derived event does
/// not reach listeners of its base types), in registration order, synchronously. The chain
/// called is the one in effect when the raise began: chains are copied on write, so a listener
/// added or removed by a handler counts from the next raise, and a raise over an unchanged
/// chain allocates nothing.
class RoundEvents {
 public:
  /// The process-wide bus, created on first use (and afresh after a relaunch).
  static RoundEvents& Instance();

  /// Registers the listener for T; a listener already registered is left as it is.
  template <class T>
  void AddListener(const EventDelegate<T>& listener) {
    Add(typeid(T), listener.listener_, listener.owned_);
  }
  /// Unregisters the listener; one that is not registered changes nothing.
  template <class T>
  void RemoveListener(const EventDelegate<T>& listener) {
    Remove(typeid(T), listener.listener_);
  }
  /// The same for `Method` of `object`: `AddListener<&FirstRound::OnFirstRound>(this)`.
  template <auto Method, class C>
  void AddListener(C* object) {
    AddListener(EventDelegate<typename detail::HandlerOf<decltype(Method)>::Event>::template Bind<Method>(object));
  }
  template <auto Method, class C>
  void RemoveListener(C* object) {
    RemoveListener(EventDelegate<typename detail::HandlerOf<decltype(Method)>::Event>::template Bind<Method>(object));
  }

  /// Delivers `event` to every listener of its exact run-time type.
  void Raise(const RoundEvent& event) {
    // The chain as it stands now; changes made by handlers replace it and keep this one alive
    // (in retired_) until the outermost raise is over.
    const std::type_info& type = typeid(event);
    const CacheSlot& slot = cache_[CacheIndex(type)];
    const Chain* chain = slot.type == &type ? slot.chain : Lookup(type);
    if (!chain) return;
    RaiseScope scope(*this);
    for (const detail::Listener& l : chain->listeners) l.call(l, event);
  }

  /// How many listeners are registered for exactly T.
  template <class T>
  std::size_t ListenerCount() const {
    const Entry* e = Find(typeid(T));
    return e ? e->chain->listeners.size() : 0;
  }

 private:
  /// The listeners of one event type in order, and the callables they call (so a chain that
  /// a raise is still walking keeps them alive).
  struct Chain {
    std::vector<detail::Listener> listeners;
    std::vector<std::shared_ptr<void>> owned;
  };
  struct Entry {
    const std::type_info* type;
    std::shared_ptr<const Chain> chain;  // never empty; replaced, never changed in place
  };
  struct ListenerHash {
    std::size_t operator()(const detail::Listener& l) const;
  };

  RoundEvents() = default;
  void Add(const std::type_info& type, const detail::Listener& listener, const std::shared_ptr<void>& owned);
  void Remove(const std::type_info& type, const detail::Listener& listener);
  Entry* Find(const std::type_info& type);
  const Entry* Find(const std::type_info& type) const;
  /// Puts a new chain in place; the old one stays alive while a raise may still walk it.
  void Retire(std::shared_ptr<const Chain> old);

  /// The chain of `type` found without the cache, and remembered in it; nullptr when nobody
  /// listens.
  const Chain* Lookup(const std::type_info& type);
  static std::size_t CacheIndex(const std::type_info& type) {
    // type_info objects are laid out next to each other, so the low address bits spread them.
    return (reinterpret_cast<std::uintptr_t>(&type) >> 4) % kCacheSlots;
  }
  /// Counts nested raises; the outermost one releases the chains retired meanwhile.
  struct RaiseScope {
    RoundEvents& bus;
    explicit RaiseScope(RoundEvents& b) : bus(b) { ++bus.raising_; }
    ~RaiseScope() {
      if (--bus.raising_ == 0 && !bus.retired_.empty()) bus.ReleaseRetired();
    }
  };
  void ReleaseRetired();

  std::vector<Entry> delegates_;
  /// Every registered listener and the event type it is registered for.
  std::unordered_map<detail::Listener, const std::type_info*, ListenerHash> delegateLookup_;
  int raising_ = 0;
  std::vector<std::shared_ptr<const Chain>> retired_;

  /// A direct-mapped cache of recent lookups (misses included), so a raise finds its chain
  /// with one compare instead of a walk over every event type. Emptied whenever a chain
  /// changes.
  struct CacheSlot {
    const std::type_info* type = nullptr;
    const Chain* chain = nullptr;
  };
  static constexpr std::size_t kCacheSlots = 64;
  std::array<CacheSlot, kCacheSlots> cache_{};

  static inline Static<std::shared_ptr<RoundEvents>> instance_{};
};

}  // namespace campus::rounds
