/*
 * Passes a component's enabling, routines and delayed calls to the current engine, which does the
 * work. Without a current engine these requests do nothing, or return 0 or false. Colliders also
 * keep their node's count of watched colliders in step here.
 */
#include "platform/engine/component.h"

#include "platform/engine/engine.h"

namespace campus {

CAMPUS_DEFINE_TYPE(Component) {}
CAMPUS_DEFINE_TYPE(Collider) {
  CAMPUS_FIELD(isTrigger);
  CAMPUS_FIELD(center);
}
CAMPUS_DEFINE_TYPE(Collider2D) {
  CAMPUS_FIELD(isTrigger);
  CAMPUS_FIELD(offset);
}

Component::~Component() = default;

Collider::~Collider() {
  // The watcher takes note of the end (it finds the collider gone at its next step).
  if (watcher_) {
    // Only the Collider part still exists here, as derived destructors have already run.
    // Unwatching afterwards also takes this collider out of its node's count.
    watcher_->ColliderChanged(*this);
    Watch(nullptr, nullptr);
  }
}

void Collider::Watch(ColliderWatcher* watcher, void* tag) {
  // The count moves only between watched and unwatched; swapping one watcher for another, or
  // changing just the tag, leaves it alone.
  if (SceneNode* n = node(); n && (watcher != nullptr) != (watcher_ != nullptr)) {
    if (watcher) ++n->colliderWatches_;
    else --n->colliderWatches_;
  }
  watcher_ = watcher;
  watchTag_ = tag;
}

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // The flag is already written, so the engine sees the new state when told.
  if (node_ && node_->inScene() && Engine::HasCurrent()) Engine::Current().OnComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && node_ && node_->activeInHierarchy(); }

RoutineId Component::StartRoutine(Routine r) {
  // An empty routine is refused too, with 0 as the id.
  if (!r || !Engine::HasCurrent()) return 0;
  return Engine::Current().StartRoutine(*this, std::move(r));
}

void Component::StopRoutine(RoutineId id) {
  if (Engine::HasCurrent()) Engine::Current().StopRoutine(id);
}

void Component::StopAllRoutines() {
  if (Engine::HasCurrent()) Engine::Current().StopRoutinesOf(*this);
}

void Component::InvokeLater(const std::string& op, double delay) {
  // The rate of -1 marks a single call; InvokeRepeating passes its real rate through the same
  // function.
  if (Engine::HasCurrent()) Engine::Current().AddInvoke(*this, op, delay, -1);
}

void Component::InvokeRepeating(const std::string& op, double delay, double rate) {
  if (Engine::HasCurrent()) Engine::Current().AddInvoke(*this, op, delay, rate);
}

void Component::CancelInvoke() {
  // A null name cancels all of this component's delayed calls; the overload below passes one name.
  if (Engine::HasCurrent()) Engine::Current().CancelInvokes(*this, nullptr);
}

void Component::CancelInvoke(const std::string& op) {
  if (Engine::HasCurrent()) Engine::Current().CancelInvokes(*this, &op);
}

bool Component::IsInvoking(const std::string& op) const {
  return Engine::HasCurrent() && Engine::Current().IsInvoking(*this, op);
}

}  // namespace campus
