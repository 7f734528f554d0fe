#pragma once
// 2D physics bodies: a node (with the 2D colliders on it and below it) moved in the XY plane by
// gravity, forces and its velocity. A 2D collider only takes part in trigger pairs when it or its
// partner belongs to a dynamic or kinematic body.

#include <glm/vec2.hpp>

#include "platform/engine/component.h"

namespace campus {

class PhysicsWorld2D;

/// Dynamic bodies respond to gravity, forces and contacts; kinematic bodies move only by their
/// velocity and by code; static bodies do not move.
CAMPUS_ENUM(RigidbodyType2D, Dynamic = 0, Kinematic = 1, Static = 2)

/// How AddForce reads its vector: a force applied over the next step, or an impulse.
CAMPUS_ENUM(ForceMode2D, Force = 0, Impulse = 1)

/// A 2D physics body. The world writes its placement (X, Y and the rotation about Z) back to the
/// node after each step; a node moved by code makes the body jump there. Writing `velocity` or
/// `angularVelocity` (degrees per second) takes effect at the next step.
class Rigidbody2D : public Component {
  CAMPUS_TYPE(Rigidbody2D, Component)

 public:
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float mass = 1.f;
  float gravityScale = 1.f;
  float drag = 0.f;
  float angularDrag = 0.05f;
  bool freezeRotation = false;
  glm::vec2 velocity{0.f};
  float angularVelocity = 0.f;

  /// Pushes the body at the next step; only dynamic bodies respond.
  void AddForce(const glm::vec2& force, ForceMode2D mode);
  /// The same as a force (bindable from scenes: `AddForce([x, y])`).
  void AddForce(const glm::vec2& force) { AddForce(force, ForceMode2D::Force); }

  void Enabled() override;
  void Disabled() override;

 private:
  friend class PhysicsWorld2D;
  glm::vec2 pendingForce_{0.f};
  glm::vec2 pendingImpulse_{0.f};
};

}  // namespace campus
