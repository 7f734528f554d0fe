/*
 * Forwards queries and settings to whichever physics world is current, looked up afresh on each
 * call, with a neutral answer when there is none.
 */
#include "platform/physics/physics.h"

#include "platform/physics/physics_world.h"

namespace campus {

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, int layerMask, bool hitTriggers) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->OverlapSphere(center, radius, layerMask, hitTriggers) : std::vector<Collider*>{};
}

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                           int layerMask, bool hitTriggers) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->Raycast(origin, direction, maxDistance, layerMask, hitTriggers) : std::nullopt;
}

Rigidbody* Physics::AttachedRigidbody(const Collider& collider) {
  // The walk starts at the collider's own node, so an enabled body there wins over one on a
  // parent; disabled bodies are passed over and the search goes on upwards.
  for (const SceneNode* n = collider.node(); n; n = n->parent())
    for (Rigidbody* rb : n->GetComponents<Rigidbody>())
      if (rb->enabled()) return rb;
  return nullptr;
}

glm::vec3 Physics::gravity() {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->gravity() : glm::vec3(0.f, -9.81f, 0.f);
}

void Physics::SetGravity(const glm::vec3& g) {
  // Without a world the value is not kept: gravity() still reports -9.81 on Y afterwards.
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetGravity(g);
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->SyncTransforms();
}

}  // namespace campus
