#pragma once
// The 3D physics world of an engine: Bullet collision worlds holding every enabled collider, the
// simulation of dynamic bodies, and the trigger pairs delivered after each fixed step.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/engine_system.h"
#include "platform/physics/physics.h"

namespace campus {

/// The engine system behind `Physics` and the 3D collider and body components.
///
/// One fixed step, in this order:
///   1. bodies: kinematic switches, settings, placements moved by code (teleports), velocities
///      written by code and forces added since the last step;
///   2. every collider not carried by a dynamic body whose node moved or whose fields changed is
///      moved to its node's placement and shape; colliders without a body that joined since the
///      last step go in, as one batch;
///   3. dynamic bodies are simulated (gravity, drag, contacts with solid colliders) and write
///      their placement and velocity back to their nodes;
///   4. the colliders they carry follow them;
///   5. trigger pairs are found (a pair needs a trigger on one side and a body, kinematic or not,
///      on one side; colliders of one body never pair), compared with the previous step, and the
///      exits, enters and stays are delivered in the order the colliders joined the world.
/// A collider that is disabled, deactivated or destroyed leaves the world at once and its pairs
/// get their exits at that moment: inside a delivery, after the event being delivered returns,
/// except for a collider being destroyed, which is named while it still exists.
class PhysicsWorld final : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  /// The world of the current engine, or nullptr when there is none.
  static PhysicsWorld* Current();

  void FixedStep(float dt) override;
  void Reset() override;

  // Membership, driven by the components' Enabled / Disabled.
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);

  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, int layerMask, bool hitTriggers);
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                    int layerMask, bool hitTriggers);
  void SyncTransforms();
  glm::vec3 gravity() const;
  void SetGravity(const glm::vec3& g);

  std::size_t colliderCount() const;
  std::size_t bodyCount() const;
  /// Trigger pairs whose enter has been delivered and whose exit has not.
  std::size_t triggerPairCount() const;
  bool Touching(const Collider& a, const Collider& b) const;
  /// How many times colliders have been put in the broadphase of the trigger and query world: once
  /// per collider, whenever its fields are set, and again only when its shape, trigger flag or
  /// body changes.
  std::size_t registrations() const;
  /// How many shape tests the steps' trigger detection has made: a pair is tested again only
  /// when one of its colliders moved or changed.
  std::size_t overlapTests() const;
  /// How many colliders the steps (and syncs) have looked at: only those whose node moved or whose
  /// fields were written since they were last looked at, so resting ones cost nothing.
  std::size_t collidersLookedAt() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace campus
