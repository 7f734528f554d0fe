/*
 * Does for the 2D shapes what enabling and disabling needs: both go through shared helpers that
 * add to or remove from the current 2D world.
 */
#include "platform/physics/colliders_2d.h"

#include "platform/physics/physics_world_2d.h"

namespace campus {

CAMPUS_DEFINE_TYPE(CircleCollider2D) { CAMPUS_FIELD(radius); }
CAMPUS_DEFINE_TYPE(BoxCollider2D) { CAMPUS_FIELD(size); }

namespace {
// Without a current 2D world the call is dropped, not queued.
void Join(Collider2D& c) {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Current()) w->AddCollider(c);
}
void Leave(Collider2D& c) {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Current()) w->RemoveCollider(c);
}
}  // namespace

void CircleCollider2D::Enabled() { Join(*this); }
void CircleCollider2D::Disabled() { Leave(*this); }
void BoxCollider2D::Enabled() { Join(*this); }
void BoxCollider2D::Disabled() { Leave(*this); }

}  // namespace campus
