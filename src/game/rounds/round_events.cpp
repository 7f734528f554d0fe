#include "game/rounds/round_events.h"

#include <functional>
#include <utility>

namespace campus::rounds {

RoundEvents& RoundEvents::Instance() {
  std::shared_ptr<RoundEvents>& bus = instance_.get();
  if (!bus) bus = std::shared_ptr<RoundEvents>(new RoundEvents());
  return *bus;
}

std::size_t RoundEvents::ListenerHash::operator()(const detail::Listener& l) const {
  std::size_t h = std::hash<const void*>{}(reinterpret_cast<const void*>(l.call));
  h ^= std::hash<const void*>{}(l.target) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= std::hash<std::uint64_t>{}(l.objectId) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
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
  cache_.fill({});
  if (raising_ > 0) retired_.push_back(std::move(old));
}

const RoundEvents::Chain* RoundEvents::Lookup(const std::type_info& type) {
  const Entry* entry = Find(type);
  const Chain* chain = entry ? entry->chain.get() : nullptr;
  cache_[CacheIndex(type)] = {&type, chain};
  return chain;
}

void RoundEvents::ReleaseRetired() {
  // Moved out first: destroying a callable may run code that uses the bus again.
  std::vector<std::shared_ptr<const Chain>> doomed;
  doomed.swap(retired_);
}

void RoundEvents::Add(const std::type_info& type, const detail::Listener& listener,
                      const std::shared_ptr<void>& owned) {
  // A listener already registered stays as it is.
  if (!delegateLookup_.emplace(listener, &type).second) return;
  // Append its wrapper to the chain of its type, creating the chain if needed.
  Entry* entry = Find(type);
  auto next = entry ? std::make_shared<Chain>(*entry->chain) : std::make_shared<Chain>();
  next->listeners.push_back(listener);
  if (owned) next->owned.push_back(owned);
  if (entry) {
    Retire(std::exchange(entry->chain, std::move(next)));
  } else {
    delegates_.push_back({&type, std::move(next)});
    cache_.fill({});
  }
}

void RoundEvents::Remove(const std::type_info& type, const detail::Listener& listener) {
  // A listener that is not registered changes nothing.
  auto found = delegateLookup_.find(listener);
  if (found == delegateLookup_.end()) return;
  delegateLookup_.erase(found);
  // Take its wrapper out of the chain of its type; an emptied chain goes with its entry.
  Entry* entry = Find(type);
  if (!entry) return;
  const Chain& old = *entry->chain;
  auto next = std::make_shared<Chain>();
  for (std::size_t i = 0; i < old.listeners.size(); ++i)
    if (!(old.listeners[i] == listener)) next->listeners.push_back(old.listeners[i]);
  for (const std::shared_ptr<void>& o : old.owned)
    if (o.get() != listener.target) next->owned.push_back(o);
  if (next->listeners.empty()) {
    Retire(std::move(entry->chain));
    delegates_.erase(delegates_.begin() + (entry - delegates_.data()));
  } else {
    Retire(std::exchange(entry->chain, std::move(next)));
  }
}

}  // namespace campus::rounds
