/*
 * Sums the pushes given to a 3D body between steps, one sum per force mode, and turns them into a
 * single velocity change on request; enabling or disabling the component joins or leaves the
 * current world.
 */
#include "platform/physics/rigidbody.h"

#include <algorithm>

#include "platform/physics/physics_world.h"

namespace campus {

CAMPUS_DEFINE_TYPE(Rigidbody) {
  CAMPUS_FIELD(mass);
  CAMPUS_FIELD(drag);
  CAMPUS_FIELD(angularDrag);
  CAMPUS_FIELD(useGravity);
  CAMPUS_FIELD(isKinematic);
  CAMPUS_FIELD(freezeRotation);
  CAMPUS_FIELD(velocity);
  CAMPUS_FIELD(angularVelocity);
  CAMPUS_OP_AS(AddForce, void (Rigidbody::*)(const glm::vec3&));
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force: pendingForce_ += force; break;
    case ForceMode::Acceleration: pendingAcceleration_ += force; break;
    case ForceMode::Impulse: pendingImpulse_ += force; break;
    case ForceMode::VelocityChange: pendingVelocityChange_ += force; break;
  }
}

glm::vec3 Rigidbody::TakeVelocityChange(float stepMass, float dt) {
  // The floor keeps a zero or negative mass from dividing by zero or reversing the push.
  float m = std::max(stepMass, 1e-7f);
  // Only force and acceleration scale with dt: at mass 2 and dt 0.02, a force of 10 adds 0.1 but
  // an impulse of 10 adds 5.
  glm::vec3 dv = (pendingForce_ / m + pendingAcceleration_) * dt + pendingImpulse_ / m + pendingVelocityChange_;
  pendingForce_ = pendingAcceleration_ = pendingImpulse_ = pendingVelocityChange_ = glm::vec3(0.f);
  return dv;
}

void Rigidbody::Enabled() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddBody(*this);
}

void Rigidbody::Disabled() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveBody(*this);
}

}  // namespace campus
