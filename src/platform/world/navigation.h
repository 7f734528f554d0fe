#pragma once
// Navigation agents: a node walking straight to a destination at its speed, one step per physics
// step (headless, there is no navigation mesh to route around obstacles).

#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"
#include "platform/world/live_list.h"

namespace campus {

/// Moves its node towards `destination()` at `speed` units per game second on every physics step,
/// until it is within `stoppingDistance`. `isStopped` holds it in place without losing the path.
/// With updateRotation the node turns (about the vertical axis) to face the way it walks.
class NavAgent final : public Component {
  CAMPUS_TYPE(NavAgent, Component)

 public:
  float speed = 3.5f;
  bool isStopped = false;
  float stoppingDistance = 0;
  bool updateRotation = true;

  /// Sets the point to walk to (world space). Always accepted headless.
  bool SetDestination(const glm::vec3& target);
  /// The point being walked to; the node's own position when there is no path.
  glm::vec3 destination() const;
  bool hasPath() const { return hasPath_; }
  /// Straight-line distance left to the destination; 0 without a path.
  float remainingDistance() const;
  /// Forgets the destination; the agent stands.
  void ResetPath();
  /// Puts the node at `position` at once and forgets the destination.
  bool Warp(const glm::vec3& position);
  /// Velocity of the last physics step (world units per second).
  glm::vec3 velocity() const { return velocity_; }

  void Enabled() override;
  void Disabled() override;

 private:
  friend class NavigationSystem;
  /// One physics step of dt game seconds.
  void Step(float dt);

  glm::vec3 destination_{0.f};
  glm::vec3 velocity_{0.f};
  bool hasPath_ = false;
};

/// The engine system moving every enabled NavAgent of an active node after each physics step's
/// PhysicsStep calls.
class NavigationSystem final : public EngineSystem {
 public:
  void Register(NavAgent& agent) { agents_.Add(&agent); }
  void FixedStep(float dt) override;
  void Reset() override { agents_.Clear(); }
  static NavigationSystem* Current();

 private:
  world_detail::LiveList<NavAgent> agents_;
};

}  // namespace campus
