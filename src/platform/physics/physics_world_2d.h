#pragma once
// The 2D physics world of an engine: a Box2D world holding every enabled 2D collider, the
// simulation of 2D bodies, and the 2D trigger enter and exit events delivered after each step.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/engine_system.h"
#include "platform/physics/physics_2d.h"

namespace campus {

/// The engine system behind `Physics2D` and the 2D collider and body components.
///
/// One fixed step: bodies take the settings, placements and velocities code gave them and the
/// forces added since the last step; colliders follow their nodes; Box2D steps; bodies write
/// their placement and velocity back; then trigger pairs are found (a trigger on one side and a
/// dynamic or kinematic body on one side; colliders of one body never pair) and the exits and
/// enters are delivered in the order the colliders joined the world. A collider that is
/// disabled, deactivated or destroyed leaves at once and its pairs get their exits then, as in
/// the 3D world.
class PhysicsWorld2D final : public EngineSystem {
 public:
  PhysicsWorld2D();
  ~PhysicsWorld2D() override;

  /// The 2D world of the current engine, or nullptr when there is none.
  static PhysicsWorld2D* Current();

  void FixedStep(float dt) override;
  void Reset() override;

  void AddCollider(Collider2D& collider);
  void RemoveCollider(Collider2D& collider);
  void AddBody(Rigidbody2D& body);
  void RemoveBody(Rigidbody2D& body);

  std::optional<RaycastHit2D> Raycast(const glm::vec2& origin, const glm::vec2& direction, float distance,
                                      int layerMask);
  std::vector<Collider2D*> OverlapCircle(const glm::vec2& point, float radius, int layerMask);
  void SyncTransforms();
  /// The layer collision matrix: colliders on layers a and b neither touch nor pair as triggers.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;
  glm::vec2 gravity() const;
  void SetGravity(const glm::vec2& g);

  std::size_t colliderCount() const;
  std::size_t bodyCount() const;
  std::size_t triggerPairCount() const;
  bool Touching(const Collider2D& a, const Collider2D& b) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace campus
