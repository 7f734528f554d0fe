#pragma once
// Navigation agents: a node walking to a destination at its speed, one step per physics step.
// On a scene with a navigation mesh (a NavMeshSurface) agents follow Detour paths around the
// obstacles and steer around each other as one Detour crowd; without one they walk straight.

#include <memory>
#include <string>
#include <vector>

#include <cmath>

#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/engine/engine_system.h"
#include "platform/engine/reflect.h"
#include "platform/world/live_list.h"
#include "platform/world/navmesh.h"

class dtCrowd;

namespace campus {

/// The distance between two places along the ground, leaving their heights out.
inline float GroundDistance(const glm::vec3& a, const glm::vec3& b) { return std::hypot(b.x - a.x, b.z - a.z); }

class NavMeshSurface;

/// Moves its node towards `destination()` at `speed` units per game second on every physics step,
/// until it is within `stoppingDistance`. `isStopped` holds it in place without losing the path.
/// With updateRotation the node turns (about the vertical axis) to face the way it walks.
/// On a mesh: a destination off the mesh is snapped to its nearest point; one the agent cannot
/// reach leaves it standing without a path (`hasPath` false) and logs a warning.
class NavAgent final : public Component {
  CAMPUS_TYPE(NavAgent, Component)

 public:
  float speed = 3.5f;
  bool isStopped = false;
  float stoppingDistance = 0;
  bool updateRotation = true;
  /// Steers around the other agents of the crowd (on a mesh).
  bool avoidOthers = true;

  /// Sets the point to walk to (world space). False, without a path, when the mesh has no way
  /// there; always accepted without a mesh.
  bool SetDestination(const glm::vec3& target);
  /// The point being walked to (snapped onto the mesh); the node's own position without a path.
  glm::vec3 destination() const;
  bool hasPath() const { return hasPath_; }
  /// Whether the crowd is still searching the full path (the agent already walks the first part).
  bool pathPending() const;
  /// Distance left along the path; 0 without a path.
  float remainingDistance() const;
  /// The corners of the path still to walk, from the agent's position to the destination;
  /// empty without a path.
  std::vector<glm::vec3> pathCorners() const;
  /// Forgets the destination; the agent stands.
  void ResetPath();
  /// Puts the node at `position` at once and forgets the destination (on a mesh the crowd takes
  /// the agent up from there).
  bool Warp(const glm::vec3& position);
  /// Velocity of the last physics step (world units per second).
  glm::vec3 velocity() const { return velocity_; }

  void Enabled() override;
  void Disabled() override;

 private:
  friend class NavigationSystem;
  /// One physics step of dt game seconds, walking straight (no mesh).
  void StepStraight(float dt);
  void Face(const glm::vec3& dir);

  glm::vec3 destination_{0.f};
  glm::vec3 velocity_{0.f};
  bool hasPath_ = false;
  // Crowd bookkeeping (on a mesh).
  int crowdIndex_ = -1;
  int crowdGeneration_ = -1;
  bool targetSent_ = false;
  bool arrived_ = false;
  glm::vec3 written_{0.f};      // where the crowd last put the node
  glm::vec3 crowdAt_{0.f};      // the crowd's own position for it then
  glm::vec3 asked_{NAN};        // the last destination asked for, as asked
  bool askedFailed_ = false;    // it was unreachable (warned once)
};

/// The engine system moving every enabled NavAgent of an active node after each physics step's
/// PhysicsStep calls, and holding the scene's navigation mesh and crowd.
class NavigationSystem final : public EngineSystem {
 public:
  NavigationSystem();
  ~NavigationSystem() override;

  void Register(NavAgent& agent) { agents_.Add(&agent); }
  void FixedStep(float dt) override;
  void Reset() override;
  static NavigationSystem* Current();

  /// The scene's mesh, built on first use after its surface changed; nullptr without a surface
  /// (or when the build failed, which is logged once).
  const NavMesh* Mesh();
  /// A surface was enabled or asked to rebuild: the mesh is built from it when next needed.
  void SurfaceEnabled(NavMeshSurface& surface);
  /// A surface left: when it was the scene's, the mesh goes with it.
  void SurfaceDisabled(NavMeshSurface& surface);
  /// The shortest walkable path between two points on the current mesh (built when needed);
  /// status NoStart without a mesh.
  NavPath FindPath(const glm::vec3& from, const glm::vec3& to);

 private:
  friend class NavAgent;
  void StepCrowd(float dt);
  void DropMesh();
  bool EnsureCrowd(int agents);
  bool InCrowd(const NavAgent& a) const;
  bool Join(NavAgent& a);
  void Leave(NavAgent& a);
  void Arrive(NavAgent& a, float dt, const glm::vec3& before);
  void MarkCompany();

  world_detail::LiveList<NavAgent> agents_;
  Ref<NavMeshSurface> surface_;
  bool dirty_ = false;
  bool buildFailed_ = false;
  std::unique_ptr<NavMesh> mesh_;
  dtCrowd* crowd_ = nullptr;
  int crowdCapacity_ = 0;
  int crowdUsed_ = 0;
  int generation_ = 0;
  std::vector<char> company_;  // per crowd slot: has something to steer around at this update
  struct Place {  // an agent's place in the crowd, for finding its neighbours
    float x, y, z, height;
    int slot;
  };
  std::vector<Place> places_;
};

}  // namespace campus
