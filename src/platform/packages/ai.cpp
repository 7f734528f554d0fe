/*
 * Drives computer-controlled characters that patrol waypoints until something worth chasing comes
 * near. Trigger events tell the detection sphere which nodes are inside, and a refresh narrows
 * these to living, tagged targets, nearest first. In each physics step the controller has the
 * sphere refreshed, picks a target from that list and either chases and hits it or carries on with
 * its patrol. Both kinds of movement share one walking routine, which uses a navigation agent when
 * there is a mesh and steps straight towards the goal otherwise.
 */
#include "platform/packages/ai.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/packages/melee.h"
#include "platform/packages/motion.h"
#include "platform/physics/colliders.h"
#include "platform/world/navigation.h"

namespace campus {

CAMPUS_DEFINE_TYPE(WaypointArea) { CAMPUS_OP(WaypointCount); }

CAMPUS_DEFINE_TYPE(AIDetectionSphere) {
  CAMPUS_FIELD(tagsToDetect);
  CAMPUS_FIELD(radius);
  CAMPUS_FIELD(targets);
  CAMPUS_FIELD(inside);
  CAMPUS_OP(GetTarget);
  CAMPUS_OP(HasTarget);
  CAMPUS_OP(Refresh);
}

CAMPUS_DEFINE_TYPE(AIController) {
  CAMPUS_FIELD(agressiveAtFirstSight);
  CAMPUS_FIELD(pathArea);
  CAMPUS_FIELD(patrolSpeed);
  CAMPUS_FIELD(chaseSpeed);
  CAMPUS_FIELD(waypointReach);
  CAMPUS_FIELD(attackDistance);
  CAMPUS_FIELD(attackCooldown);
  CAMPUS_FIELD(attackDamage);
  CAMPUS_FIELD(currentState);
  CAMPUS_FIELD(sensor);
  CAMPUS_FIELD(currentTarget);
  CAMPUS_FIELD(provokedBy);
  CAMPUS_FIELD(currentWaypoint);
  CAMPUS_FIELD(currentSubPoint);
  CAMPUS_FIELD(attackCount);
  CAMPUS_OP(SetAgressive);
  CAMPUS_OP(GetAgressive);
  CAMPUS_OP(ClearTarget);
}

namespace {
// Tests each child's own switch, not that of its parents, and keeps the child order, which thereby
// sets the order of a patrol.
std::vector<SceneNode*> ActiveChildren(const SceneNode& n) {
  std::vector<SceneNode*> out;
  for (auto& c : n.children())
    if (c->activeSelf()) out.push_back(c.get());
  return out;
}
}  // namespace

// --- WaypointArea

std::vector<SceneNode*> WaypointArea::Waypoints() const { return node() ? ActiveChildren(*node()) : std::vector<SceneNode*>{}; }

// --- AIDetectionSphere

HookList<AIDetectionSphere&, SceneNode&>& AIDetectionSphere::EnterHooks() {
  static HookList<AIDetectionSphere&, SceneNode&> hooks;
  return hooks;
}
HookList<AIDetectionSphere&, SceneNode&>& AIDetectionSphere::ExitHooks() {
  static HookList<AIDetectionSphere&, SceneNode&> hooks;
  return hooks;
}
HookList<AIDetectionSphere&>& AIDetectionSphere::StartHooks() {
  static HookList<AIDetectionSphere&> hooks;
  return hooks;
}
HookList<AIDetectionSphere&>& AIDetectionSphere::FrameHooks() {
  static HookList<AIDetectionSphere&> hooks;
  return hooks;
}

HookId AIDetectionSphere::AddEnterHook(std::function<void(AIDetectionSphere&, SceneNode&)> hook) {
  return EnterHooks().Add(std::move(hook));
}
HookId AIDetectionSphere::AddExitHook(std::function<void(AIDetectionSphere&, SceneNode&)> hook) {
  return ExitHooks().Add(std::move(hook));
}
HookId AIDetectionSphere::AddStartHook(std::function<void(AIDetectionSphere&)> hook) {
  return StartHooks().Add(std::move(hook));
}
HookId AIDetectionSphere::AddFrameHook(std::function<void(AIDetectionSphere&)> hook) {
  return FrameHooks().Add(std::move(hook));
}
void AIDetectionSphere::RemoveHook(HookId id) {
  EnterHooks().Remove(id);
  ExitHooks().Remove(id);
  StartHooks().Remove(id);
  FrameHooks().Remove(id);
}

AIController* AIDetectionSphere::controller() const {
  return node() ? node()->GetComponentInParent<AIController>(true) : nullptr;
}

// Refresh() sorts the list by distance, so the first node that still exists is the nearest as of
// the last refresh.
SceneNode* AIDetectionSphere::GetTarget() const {
  for (const Ref<SceneNode>& t : targets)
    if (SceneNode* n = t.Get()) return n;
  return nullptr;
}

// Covers the whole character the sphere sits on, so its own body parts are never noticed. Without
// a character above it, only the sphere's node and its children count as own.
bool AIDetectionSphere::IsOwn(const SceneNode& n) const {
  const CharacterBase* own = node()->GetComponentInParent<CharacterBase>(true);
  const SceneNode* root = own ? own->node() : node();
  return &n == root || n.IsChildOf(root);
}

// Takes over a trigger sphere already on the node before adding one. The radius is copied on each
// call, so a changed field reaches the collider at the next refresh.
SphereCollider* AIDetectionSphere::EnsureTrigger() {
  if (!trigger_ && node()) {
    for (SphereCollider* c : node()->GetComponents<SphereCollider>())
      if (c->isTrigger) {
        trigger_ = c;
        break;
      }
    if (!trigger_) {
      auto* c = node()->AddComponent<SphereCollider>();
      c->isTrigger = true;
      trigger_ = c;
    }
  }
  if (SphereCollider* c = trigger_.Get()) c->radius = radius;
  return trigger_.Get();
}

void AIDetectionSphere::Created() { EnsureTrigger(); }

void AIDetectionSphere::Enabled() {
  // The trigger follows the sphere: switched back on, it finds what it overlaps afresh.
  if (SphereCollider* c = EnsureTrigger()) c->SetEnabled(true);
}

// Leaves without calling the exit hooks. With the contact counts gone, a late exit event finds no
// entry and is ignored.
void AIDetectionSphere::Disabled() {
  inside.clear();
  targets.clear();
  contacts_.clear();
  if (SphereCollider* c = trigger_.Get()) c->SetEnabled(false);
}

void AIDetectionSphere::TriggerEntered(Collider& other) {
  // Other triggers (volumes, other spheres) are no bodies to notice; the event may also come
  // from this node's own solid collider touching them.
  if (other.isTrigger || !isActiveAndEnabled()) return;
  SceneNode* n = other.node();
  if (!n || IsOwn(*n)) return;
  // Counts colliders per node, since a body may have several. With two, the count goes 0 to 1
  // (noticed), then 1 to 2 (ignored); on leaving, 2 to 1 keeps the node inside and 1 to 0 removes
  // it.
  if (contacts_[n->Id()]++ > 0) return;
  inside.emplace_back(n);
  // Comes before the hooks so that they see a target list which includes the newcomer.
  Refresh();
  EnterHooks().Call(*this, *n);
}

void AIDetectionSphere::TriggerExited(Collider& other) {
  if (other.isTrigger) return;
  SceneNode* n = other.node();
  if (!n) return;
  auto it = contacts_.find(n->Id());
  if (it == contacts_.end()) return;
  if (--it->second > 0) return;
  contacts_.erase(it);
  std::erase_if(inside, [n](const Ref<SceneNode>& r) { return !r || r.Get() == n; });
  Refresh();
  ExitHooks().Call(*this, *n);
}

void AIDetectionSphere::Refresh() {
  if (!node()) return;
  EnsureTrigger();
  const glm::vec3 centre = node()->position();
  // The loop below uses each node without a null check, so references to destroyed nodes must go
  // first.
  std::erase_if(inside, [](const Ref<SceneNode>& r) { return !r; });
  std::vector<SceneNode*> found;
  for (const Ref<SceneNode>& r : inside) {
    SceneNode* n = r.Get();
    // A node filtered out here stays in `inside`, so it can become a target again at a later
    // refresh without a new enter event.
    if (!n->activeInHierarchy()) continue;
    if (std::find(tagsToDetect.begin(), tagsToDetect.end(), n->tag) == tagsToDetect.end()) continue;
    if (const CharacterBase* c = n->GetComponentInParent<CharacterBase>(); c && c->dead()) continue;
    found.push_back(n);
  }
  // Nodes at equal distance keep the order in which they entered, so the preferred target does not
  // flicker between them.
  std::stable_sort(found.begin(), found.end(), [&](SceneNode* a, SceneNode* b) {
    return glm::distance(a->position(), centre) < glm::distance(b->position(), centre);
  });
  targets.assign(found.begin(), found.end());
}

void AIDetectionSphere::Started() { StartHooks().Call(*this); }

void AIDetectionSphere::Frame() { FrameHooks().Call(*this); }

// Both the sphere's own physics step and its controller call this; whichever comes first in a step
// does the work. Enter and exit events call Refresh() directly and are not held back.
void AIDetectionSphere::RefreshOncePerStep() {
  const double step = EngineTime().fixedTime;
  if (refreshedAt_ == step) return;
  refreshedAt_ = step;
  Refresh();
}

void AIDetectionSphere::PhysicsStep() { RefreshOncePerStep(); }

// --- AIController

AIDetectionSphere* AIController::GetSensor() {
  if (!sensor && node()) sensor = node()->GetComponentInChildren<AIDetectionSphere>(true);
  return sensor.Get();
}

void AIController::ClearTarget() {
  currentTarget.Reset();
  provokedBy.Reset();
}

void AIController::Damaged(int, SceneNode* attacker) {
  // Only remembers the attacker, the latest one replacing any before; the chase begins once
  // ChooseTarget() finds it among the sphere's targets.
  if (attacker && attacker != node()) provokedBy = attacker;
}

SceneNode* AIController::ChooseTarget() {
  AIDetectionSphere* s = GetSensor();
  if (!s) return nullptr;
  // An attacker takes precedence over nearer targets and is chased even by a character that is not
  // aggressive. One that has left the sphere is passed over but not forgotten, so the chase
  // resumes if it returns.
  if (SceneNode* p = provokedBy.Get()) {
    for (const Ref<SceneNode>& t : s->targets)
      if (t.Get() == p) return p;
  }
  return agressiveAtFirstSight ? s->GetTarget() : nullptr;
}

// Null means walking without a path: there is no mesh, or the agent is switched off. A missing
// agent is added on demand.
NavAgent* AIController::PathAgent() {
  NavigationSystem* nav = NavigationSystem::Current();
  if (!nav || !nav->Mesh()) return nullptr;
  NavAgent* agent = GetComponent<NavAgent>();
  if (!agent) agent = node()->AddComponent<NavAgent>();
  return agent->isActiveAndEnabled() ? agent : nullptr;
}

// Returns the distance left, which Patrol() compares with its reach.
float AIController::WalkTowards(const glm::vec3& goal, float speed, float stopShort, float dt, bool avoid) {
  NavAgent* agent = PathAgent();
  if (!agent) return detail::StepTowards(*node(), goal, speed * dt, stopShort);
  // On a navigation mesh the agent walks the path after this step; a goal moving less than a
  // stride keeps the path it has.
  agent->speed = speed;
  agent->stoppingDistance = stopShort;
  agent->avoidOthers = avoid;
  const glm::vec3 at = node()->position();
  if (!agent->hasPath() || glm::distance(agent->destination(), goal) > kReplanDistance)
    agent->SetDestination(goal);
  if (!agent->hasPath()) return glm::distance(at, goal);  // no way there: it stands
  const glm::vec3 end = agent->destination();
  // Measured on the ground plane to the end of the path, so a difference in height does not keep a
  // waypoint from counting as reached.
  return std::hypot(end.x - at.x, end.z - at.z);
}

void AIController::StopWalking() {
  if (NavAgent* agent = GetComponent<NavAgent>(); agent && agent->hasPath()) agent->ResetPath();
}

void AIController::ChaseAndAttack(SceneNode& target, float dt) {
  currentState = AIState::Chase;
  currentTarget = &target;
  const MeleeManager* melee = GetComponent<MeleeManager>();
  const float reach = melee && melee->CurrentWeapon() ? melee->GetRange() : attackDistance;
  // Attackers close in directly: a pack shoulders its way to the target instead of queueing
  // politely behind each other (they still never walk through each other).
  WalkTowards(target.position(), chaseSpeed, std::max(0.f, reach - 0.05f), dt, false);
  const float left = glm::distance(node()->position(), target.position());
  if (left > reach || cooldown_ > 0) return;
  CharacterBase* victim = target.GetComponent<CharacterBase>();
  if (!victim || victim->dead()) return;
  // The wait starts only with a hit on a living character. At a cooldown of 1 and steps of 0.02,
  // the next hit comes about 50 steps later.
  cooldown_ = attackCooldown;
  ++attackCount;
  victim->TakeDamage(melee ? melee->GetDamage() : attackDamage, node());
}

void AIController::Patrol(float dt) {
  currentTarget.Reset();
  WaypointArea* area = pathArea.Get();
  const std::vector<SceneNode*> route = area ? area->Waypoints() : std::vector<SceneNode*>{};
  if (route.empty()) {
    currentState = AIState::Idle;
    StopWalking();
    return;
  }
  // The route is read anew in each step and may have shrunk, so an index outside it starts the
  // patrol over.
  if (currentWaypoint < 0 || currentWaypoint >= static_cast<int>(route.size())) {
    currentWaypoint = 0;
    currentSubPoint = -1;
  }
  SceneNode* waypoint = route[static_cast<std::size_t>(currentWaypoint)];
  const std::vector<SceneNode*> subs = ActiveChildren(*waypoint);
  if (currentSubPoint >= static_cast<int>(subs.size())) currentSubPoint = -1;
  SceneNode* goal = currentSubPoint >= 0 ? subs[static_cast<std::size_t>(currentSubPoint)] : waypoint;
  currentState = currentSubPoint >= 0 ? AIState::PatrolSubPoints : AIState::PatrolWaypoints;

  const float left = WalkTowards(goal->position(), std::max(0.f, patrolSpeed), 0, dt, true);
  if (left > waypointReach) return;
  // Reached: the waypoint's sub-points in order, then the next waypoint.
  if (currentSubPoint < 0 && !subs.empty()) {
    currentSubPoint = 0;
    return;
  }
  if (currentSubPoint >= 0 && currentSubPoint + 1 < static_cast<int>(subs.size())) {
    ++currentSubPoint;
    return;
  }
  currentSubPoint = -1;
  currentWaypoint = (currentWaypoint + 1) % static_cast<int>(route.size());
}

// Makes the starting area count as known, so the first step does not reset a waypoint index set
// beforehand.
void AIController::Started() { lastArea_ = pathArea; }

void AIController::PhysicsStep() {
  if (!node()) return;
  if (isDead) {
    StopWalking();
    return;
  }
  const float dt = EngineTime().fixedDeltaTime;
  if (cooldown_ > 0) cooldown_ -= dt;
  if (pathArea.Get() != lastArea_.Get()) {
    lastArea_ = pathArea;
    currentWaypoint = 0;
    currentSubPoint = -1;
  }
  // Must precede ChooseTarget(), which reads the target list; the sphere's own step may come later
  // than this one.
  if (AIDetectionSphere* s = GetSensor(); s && s->isActiveAndEnabled()) s->RefreshOncePerStep();
  if (SceneNode* target = ChooseTarget()) ChaseAndAttack(*target, dt);
  else Patrol(dt);
}

}  // namespace campus
