/*
 * Gives each engine object an id built from a slot index and a generation, and frees the slot on
 * destruction so that a later object can reuse it under a new generation.
 */
#include "platform/engine/object.h"

namespace campus {

Object::Object() : id_(detail::ObjectTable::Add(this)) {}
Object::~Object() { detail::ObjectTable::Remove(id_); }

namespace detail {

std::uint64_t ObjectTable::Add(Object* o) {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[index].object = o;
  // Slot 3 at generation 2 gives the id 0x0000000200000003.
  return (static_cast<std::uint64_t>(slots_[index].generation) << 32) | index;
}

void ObjectTable::Remove(std::uint64_t id) {
  auto index = static_cast<std::uint32_t>(id & 0xffffffffu);
  if (index >= slots_.size()) return;
  Slot& s = slots_[index];
  s.object = nullptr;
  // Generation 0 is never used, so id 0 always means "no object".
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(index);
  ++removals_;
}

}  // namespace detail
}  // namespace campus
