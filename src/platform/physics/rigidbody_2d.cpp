/*
 * Sums the pushes given to a 2D body between steps, impulses apart from forces, and joins or
 * leaves the current 2D world as the component is enabled or disabled.
 */
#include "platform/physics/rigidbody_2d.h"

#include "platform/physics/physics_world_2d.h"

namespace campus {

CAMPUS_DEFINE_TYPE(Rigidbody2D) {
  CAMPUS_FIELD(bodyType);
  CAMPUS_FIELD(mass);
  CAMPUS_FIELD(gravityScale);
  CAMPUS_FIELD(drag);
  CAMPUS_FIELD(angularDrag);
  CAMPUS_FIELD(freezeRotation);
  CAMPUS_FIELD(velocity);
  CAMPUS_FIELD(angularVelocity);
  CAMPUS_OP_AS(AddForce, void (Rigidbody2D::*)(const glm::vec2&));
}

void Rigidbody2D::AddForce(const glm::vec2& force, ForceMode2D mode) {
  // Both sums stay unscaled by mass or time here.
  if (mode == ForceMode2D::Impulse) pendingImpulse_ += force;
  else pendingForce_ += force;
}

void Rigidbody2D::Enabled() {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Current()) w->AddBody(*this);
}

void Rigidbody2D::Disabled() {
  if (PhysicsWorld2D* w = PhysicsWorld2D::Current()) w->RemoveBody(*this);
}

}  // namespace campus
