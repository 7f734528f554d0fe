/*
 * Forwards the static 2D physics calls to the current world, looked up afresh on each call, so no
 * world pointer is kept here. Without a world, queries find nothing and setters do nothing.
 * AttachedRigidbody alone needs no world, as it reads the node hierarchy.
 */
#include "platform/physics/physics_2d.h"

#include "platform/physics/physics_world_2d.h"

namespace campus {

std::optional<RaycastHit2D> Physics2D::Raycast(const glm::vec2& origin, const glm::vec2& direction, float distance,
                                               int layerMask) {
  PhysicsWorld2D* w = PhysicsWorld2D::Current();
  return w ? w->Raycast(origin, direction, distance, layerMask) : std::nullopt;
}

Collider2D* Physics2D::OverlapCircle(const glm::vec2& point, float radius, int layerMask) {
  // Gathers every overlap before taking the first, so it costs as much as OverlapCircleAll, and
  // the result need not be the nearest.
  std::vector<Collider2D*> all = OverlapCircleAll(point, radius, layerMask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(const glm::vec2& point, float radius, int layerMask) {
  PhysicsWorld2D* w = PhysicsWorld2D::Current();
  return w ? w->OverlapCircle(point, radius, layerMask) : std::vector<Collider2D*>{};
}

Rigidbody2D* Physics2D::AttachedRigidbody(const Collider2D& collider) {
  // Disabled bodies are passed over: with one on the collider's node and an enabled one on its
  // parent, the parent's is returned.
  for (const SceneNode* n = collider.node(); n; n = n->parent())
    for (Rigidbody2D* rb : n->GetComponents<Rigidbody2D>())
      if (rb->enabled()) return rb;
  return nullptr;
}

glm::vec2 Physics2D::gravity() {
  PhysicsWorld2D* w = PhysicsWorld2D::Current();
  return w ? w->gravity() : glm::vec2(0.f, -9.81f);
}

void Physics2D::SyncTransforms() {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Current()) w->SyncTransforms();
}

void Physics2D::SetGravity(const glm::vec2& g) {
  // Without a world the value is dropped, and gravity() goes on returning (0, -9.81).
  if (PhysicsWorld2D* w = PhysicsWorld2D::Current()) w->SetGravity(g);
}

void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Current()) w->IgnoreLayerCollision(a, b, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
  PhysicsWorld2D* w = PhysicsWorld2D::Current();
  return w && w->GetIgnoreLayerCollision(a, b);
}

}  // namespace campus
