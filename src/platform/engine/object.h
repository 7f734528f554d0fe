#pragma once
// Objects the engine owns (nodes, components, assets) and the weak handles everything else holds.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace campus {

class TypeInfo;

/// Base of every engine-owned object. An object is named by an id carrying a generation, so a
/// handle to a destroyed object reads as empty instead of dangling.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// The reflected type of this object (fields and named operations).
  virtual const TypeInfo& GetType() const = 0;

  std::uint64_t Id() const { return id_; }

 private:
  std::uint64_t id_;
};

namespace detail {
/// The table of live objects behind every Ref: slot index plus generation.
class ObjectTable {
 public:
  static std::uint64_t Add(Object* o);
  static void Remove(std::uint64_t id);
  static Object* Get(std::uint64_t id) {
    auto index = static_cast<std::uint32_t>(id & 0xffffffffu);
    auto gen = static_cast<std::uint32_t>(id >> 32);
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.generation == gen ? s.object : nullptr;
  }
  /// Objects removed so far: a reader that checked a handle can tell whether it still holds.
  static std::uint64_t Removals() { return removals_; }

 private:
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  static inline std::vector<Slot> slots_{};
  static inline std::vector<std::uint32_t> free_{};
  static inline std::uint64_t removals_ = 0;
};
}  // namespace detail

/// Weak handle to an engine object. Reads as empty once the object is destroyed; never dangles.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const Object*>(p)->Id() : 0) {}
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : id_(other.RawId()) {}

  /// Unchecked re-typing; the caller knows the dynamic type (used by the reflection layer).
  static Ref FromId(std::uint64_t id) {
    Ref r;
    r.id_ = id;
    return r;
  }

  T* Get() const {
    if (id_ == 0) return nullptr;
    return static_cast<T*>(detail::ObjectTable::Get(id_));
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const T* p) const { return Get() == p; }

  void Reset() { id_ = 0; }
  std::uint64_t RawId() const { return id_; }

 private:
  std::uint64_t id_ = 0;
};

/// A Ref that checks the dynamic type: empty unless the object is (derived from) T.
template <class T>
Ref<T> RefCast(Object* o) {
  return Ref<T>(dynamic_cast<T*>(o));
}

}  // namespace campus
