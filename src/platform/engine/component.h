#pragma once
// Components: the behaviours attached to scene nodes, receiving the engine's lifecycle events.

#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/node.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"

namespace campus {

class Collider;
class Collider2D;

/// Base of every behaviour on a node. Lifecycle events arrive as the virtual calls below, in
/// the order the engine documents (Created, Enabled, Started, PhysicsStep, Frame, Disabled, ...).
class Component : public Object {
  CAMPUS_TYPE(Component, Object)

 public:
  Component() = default;
  ~Component() override;

  SceneNode* node() const { return node_; }
  /// The node as game code names it.
  SceneNode& gameObject() const { return *node_; }
  SceneNode& transform() const { return *node_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const;
  bool created() const { return created_; }

  // Lifecycle events.
  virtual void Created() {}
  virtual void Enabled() {}
  virtual void Disabled() {}
  virtual void Started() {}
  virtual void Frame() {}
  virtual void PhysicsStep() {}
  virtual void TriggerEntered(Collider&) {}
  virtual void TriggerStayed(Collider&) {}
  virtual void TriggerExited(Collider&) {}
  virtual void TriggerEntered2D(Collider2D&) {}
  virtual void TriggerExited2D(Collider2D&) {}
  virtual void AppPaused(bool) {}
  virtual void AppQuitting() {}
  /// The pointer is being dragged over this node's collider (delivered by the pointer input).
  virtual void PointerDragged() {}

  // Routines and delayed calls.
  /// Runs the routine at once up to its first wait; it lives until done, stopped, its node is
  /// deactivated or this component is destroyed.
  RoutineId StartRoutine(Routine r);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  /// Calls the named operation of this component after `delay` game seconds.
  void InvokeLater(const std::string& op, double delay);
  /// Calls it after `delay`, then every `rate` game seconds.
  void InvokeRepeating(const std::string& op, double delay, double rate);
  void CancelInvoke();
  void CancelInvoke(const std::string& op);
  bool IsInvoking(const std::string& op) const;

  template <class T>
  T* GetComponent() const {
    return node_ ? node_->GetComponent<T>() : nullptr;
  }

  /// Whether the engine may deliver Frame/PhysicsStep: created, started, enabled, active.
  bool Running() const { return started_ && enabled_ && node_ && node_->activeInHierarchy(); }

 private:
  friend class SceneNode;
  friend class Engine;
  SceneNode* node_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledDelivered_ = false;  // Enabled sent and not yet matched by Disabled
  bool destroyPending_ = false;
  std::int32_t listIndex_ = -1;  // slot in the engine's running list
  // Taken from one counter as components are added, so it grows along every node's list.
  std::uint64_t serial_ = 0;
};

/// What a collider tells the one watching it (the physics world): a field written, its node (or
/// an ancestor) moved or re-parented, or the collider about to be destroyed. A world that is
/// told keeps nothing per step for the colliders nobody changes.
class ColliderWatcher {
 public:
  virtual void ColliderChanged(Collider& c) = 0;

 protected:
  ~ColliderWatcher() = default;
};

/// A collider's field: read as its value, written whole (`size = {2, 1, 2}`, `radius = 3`, or
/// through reflection), and each write that changes the value tells the collider's watcher.
/// A vector field reads as a glm::vec3 (through the conversion, or `value()` where a glm template
/// must deduce its type); a coordinate cannot be written on its own (so `size.y = 1`, which the
/// watcher could not see, does not compile).
template <class T>
class ColliderField {
  static constexpr bool kVector = std::is_same_v<T, glm::vec3>;

 public:
  ColliderField(Collider& owner, const T& v) : value_(v), owner_(&owner) {}
  ColliderField(const ColliderField&) = delete;
  ColliderField& operator=(const ColliderField& o) { return *this = o.value_; }
  inline ColliderField& operator=(const T& v);
  operator const T&() const { return value_; }
  const T& value() const { return value_; }
  ColliderField& operator+=(const T& v) { return *this = value_ + v; }
  ColliderField& operator-=(const T& v) { return *this = value_ - v; }
  ColliderField& operator*=(const T& v) { return *this = value_ * v; }
  ColliderField& operator/=(const T& v) { return *this = value_ / v; }

  // A vector's reads and scalings, as on the vector (glm's operators are templates, which a
  // conversion cannot reach); glm's functions take `value()`.
  float operator[](int i) const
    requires kVector
  {
    return value_[i];
  }
  ColliderField& operator*=(float s)
    requires kVector
  {
    return *this = value_ * s;
  }
  ColliderField& operator/=(float s)
    requires kVector
  {
    return *this = value_ / s;
  }
  friend bool operator==(const ColliderField& a, const T& b)
    requires kVector
  {
    return a.value_ == b;
  }
  friend T operator+(const ColliderField& a, const T& b) requires kVector { return a.value_ + b; }
  friend T operator+(const T& a, const ColliderField& b) requires kVector { return a + b.value_; }
  friend T operator-(const ColliderField& a, const T& b) requires kVector { return a.value_ - b; }
  friend T operator-(const T& a, const ColliderField& b) requires kVector { return a - b.value_; }
  friend T operator*(const ColliderField& a, const T& b) requires kVector { return a.value_ * b; }
  friend T operator*(const T& a, const ColliderField& b) requires kVector { return a * b.value_; }
  friend T operator*(const ColliderField& a, float s) requires kVector { return a.value_ * s; }
  friend T operator*(float s, const ColliderField& a) requires kVector { return s * a.value_; }
  friend T operator/(const ColliderField& a, float s) requires kVector { return a.value_ / s; }
  friend T operator-(const ColliderField& a) requires kVector { return -a.value_; }

 private:
  T value_;
  Collider* owner_;
};

/// Engine-level base of 3D colliders, so trigger events can name "the other collider".
class Collider : public Component {
  CAMPUS_TYPE(Collider, Component)

 public:
  Collider() = default;
  ~Collider() override;

  ColliderField<bool> isTrigger{*this, false};
  ColliderField<glm::vec3> center{*this, glm::vec3(0.f)};

  /// Starts (or, with nullptr, ends) telling `watcher` of this collider's changes; `tag` is the
  /// watcher's own, given back by watchTag().
  void Watch(ColliderWatcher* watcher, void* tag);
  ColliderWatcher* watcher() const { return watcher_; }
  void* watchTag() const { return watchTag_; }
  /// Tells the watcher, if any: a field of this collider was written.
  void FieldChanged() {
    if (watcher_) watcher_->ColliderChanged(*this);
  }

 private:
  friend class SceneNode;
  ColliderWatcher* watcher_ = nullptr;
  void* watchTag_ = nullptr;
};

template <class T>
ColliderField<T>& ColliderField<T>::operator=(const T& v) {
  if (!(v == value_)) {
    value_ = v;
    owner_->FieldChanged();
  }
  return *this;
}

/// A collider field is coded as its value; a decoded or copied value is written through the
/// field, so the watcher is told.
template <class T>
struct Codec<ColliderField<T>> {
  static std::string Name() { return Codec<T>::Name(); }
  static bool Decode(ColliderField<T>& v, const json& j, RefResolver& refs, DecodeError& err) {
    T value = v.value();
    if (!Codec<T>::Decode(value, j, refs, err)) return false;
    v = value;
    return true;
  }
  static void Encode(const ColliderField<T>& v, json& out) { Codec<T>::Encode(v.value(), out); }
  static void Clone(ColliderField<T>& dst, const ColliderField<T>& src, const RemapFn&) { dst = src.value(); }
};

/// Engine-level base of 2D colliders.
class Collider2D : public Component {
  CAMPUS_TYPE(Collider2D, Component)

 public:
  bool isTrigger = false;
  glm::vec2 offset{0.f};
};

// ---------------------------------------------------------------------------------------------
// SceneNode templates that need Component

template <class T, class... A>
T* SceneNode::AddComponent(A&&... args) {
  return static_cast<T*>(AddComponent(std::unique_ptr<Component>(new T(std::forward<A>(args)...))));
}

namespace detail {
/// Whether T declares its own reflected type (so "is a T" can be asked of the engine's type
/// information) and is a component, reached from Component by a plain static_cast.
template <class T>
concept OwnComponentType = std::is_base_of_v<Component, T> && requires { typename T::Self; } &&
                           std::is_same_v<typename T::Self, std::remove_cv_t<T>>;

/// The component as a T, or nullptr. Types with their own reflected type are checked through it
/// (a walk up the base chain); others, such as interfaces a component implements, fall back to
/// the language's check.
template <class T>
T* ComponentAs(Component* c) {
  if constexpr (OwnComponentType<T>) {
    return c->GetType().IsA(T::StaticType()) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}
}  // namespace detail

template <class F>
void SceneNode::ForEachComponent(F&& f) {
  if (components_.empty()) return;
  const Ref<SceneNode> self(this);
  const std::uint64_t last = components_.back()->serial_;  // the newest of those present now
  std::uint64_t version = componentsVersion_, done = 0;
  for (std::size_t i = 0;;) {
    if (version != componentsVersion_) {
      // The list changed: go on after the last one called (the list stays in serial order).
      version = componentsVersion_;
      i = 0;
      while (i < components_.size() && components_[i]->serial_ <= done) ++i;
    }
    if (i >= components_.size()) return;
    Component& c = *components_[i++];
    if (c.serial_ > last) return;
    done = c.serial_;
    f(c);
    if (!self.Get()) return;
  }
}

template <class T>
T* SceneNode::GetComponent() const {
  for (auto& c : components_)
    if (auto* t = detail::ComponentAs<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneNode::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* SceneNode::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (auto& ch : children_)
    if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneNode::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!NoneOnNodes<T>()) AppendComponentsInChildren(out, includeInactive);
  return out;
}

template <class T>
bool SceneNode::NoneOnNodes() {
  if constexpr (detail::OwnComponentType<T>) {
    return T::StaticType().onNodes == 0;
  } else {
    return false;
  }
}

template <class T>
void SceneNode::AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (auto& c : components_)
    if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
  for (auto& ch : children_) ch->AppendComponentsInChildren(out, includeInactive);
}

template <class T>
T* SceneNode::GetComponentInParent(bool includeInactive) const {
  for (const SceneNode* n = this; n; n = n->parent_) {
    if (!includeInactive && !n->activeInHierarchy_) continue;
    if (T* t = n->GetComponent<T>()) return t;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reference decoding (needs the node and component types complete)

template <class T>
std::string Codec<Ref<T>>::Name() {
  return "reference to " + T::StaticType().name;
}

template <class T>
bool Codec<Ref<T>>::Decode(Ref<T>& v, const json& j, RefResolver& refs, DecodeError& err) {
  if (detail::IsNull(j)) {
    v.Reset();
    return true;
  }
  Object* o = detail::ResolveRefJson(j, refs, &T::StaticType(), std::is_base_of_v<SceneNode, T>, err);
  if (!o) return false;
  T* t = dynamic_cast<T*>(o);
  if (!t) {
    err.reason = detail::Excerpt(j) + " is not a " + T::StaticType().name;
    return false;
  }
  v = Ref<T>(t);
  return true;
}

}  // namespace campus
