#pragma once
// AI characters of the character package: a detection sphere collecting targets by tag, patrol
// routes of waypoints, and a controller that patrols, chases and attacks.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/packages/character_base.h"
#include "platform/packages/hooks.h"
#include "platform/physics/colliders.h"

namespace campus {

class AIController;
class NavAgent;

/// States of an AI character (values are part of the contract).
CAMPUS_ENUM(AIState, Idle = 0, PatrolSubPoints = 1, PatrolWaypoints = 2, Chase = 3)

/// A patrol route: the node's children in order are the waypoints; a waypoint's own children
/// are its sub-points, visited in order after the waypoint.
class WaypointArea : public Component {
  CAMPUS_TYPE(WaypointArea, Component)

 public:
  /// The active waypoints in order.
  std::vector<SceneNode*> Waypoints() const;
  int WaypointCount() const { return static_cast<int>(Waypoints().size()); }
};

/// The sphere around an AI character in which it notices others: a trigger SphereCollider of
/// `radius` on its node (the one found there, else one it adds). The nodes of the solid
/// colliders touching it are "inside" (its own character's excluded); those whose tag is listed
/// in `tagsToDetect` and who are alive are its targets, nearest first. Tags are re-read every
/// physics step, so retagging a target drops it at the next step. Enter and exit hooks run when
/// a node comes inside or leaves, after the sphere's own bookkeeping; the trigger events reach
/// the other components of the sphere's node too. Best kept on a child node of the character.
class AIDetectionSphere : public Component {
  CAMPUS_TYPE(AIDetectionSphere, Component)

 public:
  std::vector<std::string> tagsToDetect{"Player"};
  float radius = 10;
  /// Current targets, nearest first.
  std::vector<Ref<SceneNode>> targets;
  /// Nodes inside the sphere, in the order they came in.
  std::vector<Ref<SceneNode>> inside;

  /// The nearest target, or null.
  SceneNode* GetTarget() const;
  bool HasTarget() const { return GetTarget() != nullptr; }
  /// Re-checks now which of the nodes inside are targets.
  void Refresh();
  /// Refresh, at most once per physics step (the sphere's own step and its AI both ask).
  void RefreshOncePerStep();
  /// The AI controller on this node or above, or null.
  AIController* controller() const;

  /// Program wiring for the game's additions to the sphere.
  static HookId AddEnterHook(std::function<void(AIDetectionSphere&, SceneNode& other)> hook);
  static HookId AddExitHook(std::function<void(AIDetectionSphere&, SceneNode& other)> hook);
  static HookId AddStartHook(std::function<void(AIDetectionSphere&)> hook);
  static HookId AddFrameHook(std::function<void(AIDetectionSphere&)> hook);
  static void RemoveHook(HookId id);

  /// The trigger collider of the sphere.
  SphereCollider* trigger() const { return trigger_.Get(); }

  void Created() override;
  void Enabled() override;
  void Started() override;
  void Frame() override;
  void PhysicsStep() override;
  void Disabled() override;
  void TriggerEntered(Collider& other) override;
  void TriggerExited(Collider& other) override;

 private:
  bool IsOwn(const SceneNode& n) const;
  SphereCollider* EnsureTrigger();
  double refreshedAt_ = -1;
  Ref<SphereCollider> trigger_;
  std::map<std::uint64_t, int> contacts_;  // node id → colliders of that node touching
  static HookList<AIDetectionSphere&, SceneNode&>& EnterHooks();
  static HookList<AIDetectionSphere&, SceneNode&>& ExitHooks();
  static HookList<AIDetectionSphere&>& StartHooks();
  static HookList<AIDetectionSphere&>& FrameHooks();
};

/// An AI character. Every physics step: with a target (from its detection sphere) that it is
/// aggressive towards — every target when `agressiveAtFirstSight`, else the one that hurt it —
/// it chases at `chaseSpeed` and attacks in reach every `attackCooldown` seconds; otherwise it
/// walks its patrol route at `patrolSpeed`, or idles without one. On a scene with a navigation
/// mesh it walks along paths through its NavAgent (added when it has none), with the other
/// agents as one crowd; without one it walks straight, sliding along static solid colliders.
class AIController : public CharacterBase {
  CAMPUS_TYPE(AIController, CharacterBase)

 public:
  bool agressiveAtFirstSight = false;
  Ref<WaypointArea> pathArea;
  float patrolSpeed = 0.5f;
  float chaseSpeed = 2.5f;
  /// Distance at which a waypoint counts as reached.
  float waypointReach = 0.1f;
  /// Reach of its attacks; the held weapon's range when it has a melee manager with a weapon.
  float attackDistance = 1.5f;
  float attackCooldown = 1.5f;
  /// Damage of an attack without a melee manager.
  int attackDamage = 10;
  AIState currentState = AIState::Idle;
  /// When empty, the first detection sphere on this node or below.
  Ref<AIDetectionSphere> sensor;
  Ref<SceneNode> currentTarget;
  /// Who hurt it last; it fights back even when not aggressive.
  Ref<SceneNode> provokedBy;
  int currentWaypoint = 0;
  /// Sub-point being walked to, -1 while heading for the waypoint itself.
  int currentSubPoint = -1;
  int attackCount = 0;

  void SetAgressive(bool value) { agressiveAtFirstSight = value; }
  bool GetAgressive() const { return agressiveAtFirstSight; }
  /// Forgets the current target and provocation.
  void ClearTarget();
  /// The detection sphere, looked up on first use.
  AIDetectionSphere* GetSensor();

  void Started() override;
  void PhysicsStep() override;

 protected:
  void Damaged(int amount, SceneNode* attacker) override;

 private:
  SceneNode* ChooseTarget();
  /// The navigation agent to walk with, or null without a navigation mesh.
  NavAgent* PathAgent();
  /// Walks towards `goal` this step (straight, or by setting the agent's path, steering round
  /// the other agents when `avoid`); returns the distance left.
  float WalkTowards(const glm::vec3& goal, float speed, float stopShort, float dt, bool avoid);
  void StopWalking();
  /// How far a goal may move before the path to it is searched again.
  static constexpr float kReplanDistance = 0.25f;
  void ChaseAndAttack(SceneNode& target, float dt);
  void Patrol(float dt);
  float cooldown_ = 0;
  Ref<WaypointArea> lastArea_;
};

}  // namespace campus
