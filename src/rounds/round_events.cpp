#include "rounds/round_events.h"

#include <algorithm>
#include <functional>

namespace campus::rounds {

RoundEvents& RoundEvents::Instance() {
  std::shared_ptr<RoundEvents>& bus = instance_.get();
  if (!bus) bus = std::shared_ptr<RoundEvents>(new RoundEvents());
  return *bus;
}

std::size_t RoundEvents::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<const void*>{}(reinterpret_cast<const void*>(k.call));
  h ^= std::hash<std::uint64_t>{}(k.objectId) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= std::hash<const void*>{}(k.callable) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

RoundEvents::Entry* RoundEvents::Find(const std::type_info& type) {
  return const_cast<Entry*>(std::as_const(*this).Find(type));
}

const RoundEvents::Entry* RoundEvents::Find(const std::type_info& type) const {
  // Within one program each type has exactly one type_info object (the linker merges them),
  // so identity is enough; comparing names would cost a string compare per registered type on
  // every raise of an event nobody listens to.
  for (const Entry& e : delegates_)
    if (e.type == &type) return &e;
  return nullptr;
}

void RoundEvents::Retire(std::shared_ptr<const Chain> old) {
  if (raising_ > 0) retired_.push_back(std::move(old));
}

void RoundEvents::Add(const std::type_info& type, const detail::Listener& listener) {
  // 1. A listener already registered stays as it is.
  if (!delegateLookup_.emplace(KeyOf(listener), &type).second) return;
  // 2. Append its wrapper to the chain of its type, creating the chain if needed.
  Entry* entry = Find(type);
  if (!entry) {
    delegates_.push_back({&type, std::make_shared<const Chain>(1, listener)});
    return;
  }
  auto next = std::make_shared<Chain>(*entry->chain);
  next->push_back(listener);
  Retire(std::exchange(entry->chain, std::move(next)));
}

void RoundEvents::Remove(const std::type_info& type, const detail::Listener& listener) {
  // 1. A listener that is not registered changes nothing.
  const Key key = KeyOf(listener);
  auto found = delegateLookup_.find(key);
  if (found == delegateLookup_.end()) return;
  // 2. Take its wrapper out of the chain of its type; an emptied chain goes with its entry.
  if (Entry* entry = Find(type)) {
    auto next = std::make_shared<Chain>();
    next->reserve(entry->chain->size());
    for (const detail::Listener& l : *entry->chain)
      if (!(KeyOf(l) == key)) next->push_back(l);
    if (next->empty()) {
      Retire(std::move(entry->chain));
      delegates_.erase(delegates_.begin() + (entry - delegates_.data()));
    } else {
      Retire(std::exchange(entry->chain, std::move(next)));
    }
  }
  delegateLookup_.erase(found);
}

void RoundEvents::Raise(const RoundEvent& event) {
  const Entry* entry = Find(typeid(event));
  if (!entry) return;
  // The chain as it stands now; changes made by handlers replace it and keep this one alive
  // (in retired_) until the outermost raise is over.
  const Chain& chain = *entry->chain;
  struct Scope {
    RoundEvents& bus;
    explicit Scope(RoundEvents& b) : bus(b) { ++bus.raising_; }
    ~Scope() {
      if (--bus.raising_ == 0 && !bus.retired_.empty()) bus.retired_.clear();
    }
  } scope(*this);
  for (const detail::Listener& l : chain) l.call(l, event);
}

}  // namespace campus::rounds
