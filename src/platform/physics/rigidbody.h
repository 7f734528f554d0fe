#pragma once
// Physics bodies: a node (with the colliders on it and below it) that gravity and forces move,
// or that code moves (kinematic). A collider only takes part in trigger pairs when it or its
// partner belongs to a body.

#include <glm/vec3.hpp>

#include "platform/engine/component.h"

namespace campus {

class PhysicsWorld;

/// How AddForce reads its vector: a force or an acceleration applied over the next step, an
/// impulse, or a change of velocity applied at once at the next step.
CAMPUS_ENUM(ForceMode, Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5)

/// A physics body. Dynamic bodies are moved by the world (gravity, forces, contacts with solid
/// colliders) and write their placement back to the node; kinematic bodies stay where code puts
/// them. Writing `velocity` or `angularVelocity` (radians per second) takes effect at the next step.
class Rigidbody : public Component {
  CAMPUS_TYPE(Rigidbody, Component)

 public:
  float mass = 1.f;
  float drag = 0.f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = false;
  glm::vec3 velocity{0.f};
  glm::vec3 angularVelocity{0.f};

  /// Pushes the body at the next step; kinematic bodies ignore it.
  void AddForce(const glm::vec3& force, ForceMode mode);
  /// The same as a force (bindable from scenes: `AddForce([x, y, z])`).
  void AddForce(const glm::vec3& force) { AddForce(force, ForceMode::Force); }

  void Enabled() override;
  void Disabled() override;

 private:
  friend class PhysicsWorld;
  /// The velocity change owed to the forces added since the last step, then cleared.
  glm::vec3 TakeVelocityChange(float stepMass, float dt);

  glm::vec3 pendingForce_{0.f};         // newtons, applied over one step
  glm::vec3 pendingAcceleration_{0.f};  // m/s², applied over one step
  glm::vec3 pendingImpulse_{0.f};       // N·s
  glm::vec3 pendingVelocityChange_{0.f};
};

}  // namespace campus
