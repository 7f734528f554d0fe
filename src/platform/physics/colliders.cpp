/*
 * Ties the 3D shapes to the physics world: each shape's Enabled hands it to the current world and
 * its Disabled takes it out again, both through two shared helpers.
 */
#include "platform/physics/colliders.h"

#include "platform/physics/physics_world.h"

namespace campus {

CAMPUS_DEFINE_TYPE(BoxCollider) { CAMPUS_FIELD(size); }
CAMPUS_DEFINE_TYPE(SphereCollider) { CAMPUS_FIELD(radius); }
CAMPUS_DEFINE_TYPE(CapsuleCollider) {
  CAMPUS_FIELD(radius);
  CAMPUS_FIELD(height);
  CAMPUS_FIELD(direction);
}
CAMPUS_DEFINE_TYPE(MeshCollider) { CAMPUS_FIELD(size); }

namespace {
// With no current world this does nothing, and nothing here adds the shape later when one appears.
void Join(Collider& c) {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddCollider(c);
}
void Leave(Collider& c) {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveCollider(c);
}
}  // namespace

void BoxCollider::Enabled() { Join(*this); }
void BoxCollider::Disabled() { Leave(*this); }
void SphereCollider::Enabled() { Join(*this); }
void SphereCollider::Disabled() { Leave(*this); }
void CapsuleCollider::Enabled() { Join(*this); }
void CapsuleCollider::Disabled() { Leave(*this); }
void MeshCollider::Enabled() { Join(*this); }
void MeshCollider::Disabled() { Leave(*this); }

}  // namespace campus
