#include "platform/world/navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/world/nav_surface.h"
#include "platform/world/navmesh_bake.h"

namespace campus {

CAMPUS_DEFINE_TYPE(NavAgent) {
  CAMPUS_FIELD(speed);
  CAMPUS_FIELD(isStopped);
  CAMPUS_FIELD(stoppingDistance);
  CAMPUS_FIELD(updateRotation);
  CAMPUS_FIELD(avoidOthers);
  CAMPUS_OP(SetDestination);
  CAMPUS_OP(Warp);
  CAMPUS_OP(ResetPath);
  CAMPUS_OP(hasPath);
  CAMPUS_OP(pathPending);
  CAMPUS_OP(remainingDistance);
}

namespace {
[[maybe_unused]] const bool registered = [] {
  Engine::RegisterSystemType([] { return std::make_unique<NavigationSystem>(); });
  return true;
}();

glm::vec3 V(const float* p) { return {p[0], p[1], p[2]}; }

std::string Where(const glm::vec3& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
  return buf;
}

/// How far round itself an agent looks for other agents and walls to steer around.
float QueryRange(const NavMeshSettings& s) { return s.agentRadius * 12; }

bool Pending(const dtCrowdAgent& ag) {
  return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}
}  // namespace

// --- NavigationSystem

NavigationSystem::NavigationSystem() = default;
NavigationSystem::~NavigationSystem() { dtFreeCrowd(crowd_); }

NavigationSystem* NavigationSystem::Current() {
  return Engine::HasCurrent() ? Engine::Current().GetSystem<NavigationSystem>() : nullptr;
}

void NavigationSystem::Reset() {
  agents_.Clear();
  surface_.Reset();
  DropMesh();
  dirty_ = false;
}

void NavigationSystem::DropMesh() {
  dtFreeCrowd(crowd_);
  crowd_ = nullptr;
  crowdCapacity_ = crowdUsed_ = 0;
  mesh_.reset();
  ++generation_;
}

void NavigationSystem::SurfaceEnabled(NavMeshSurface& surface) {
  if (surface_ && surface_.Get() != &surface) return;  // one surface per scene: the first counts
  surface_ = &surface;
  dirty_ = true;
  buildFailed_ = false;
}

void NavigationSystem::SurfaceDisabled(NavMeshSurface& surface) {
  if (surface_.Get() != &surface) return;
  surface_.Reset();
  DropMesh();
}

const NavMesh* NavigationSystem::Mesh() {
  NavMeshSurface* s = surface_.Get();
  if (!s) {
    if (mesh_) DropMesh();
    return nullptr;
  }
  if (dirty_) {
    dirty_ = false;
    DropMesh();
    std::string error;
    mesh_ = MakeNavMesh(Engine::Current(), *s, error);
    if (!mesh_ && !buildFailed_) {
      buildFailed_ = true;
      Log::Warning("NavMeshSurface on " + s->node()->Path() + ": no navigation mesh: " + error);
    }
  }
  return mesh_.get();
}

NavPath NavigationSystem::FindPath(const glm::vec3& from, const glm::vec3& to) {
  const NavMesh* m = Mesh();
  return m ? m->FindPath(from, to) : NavPath{};
}

bool NavigationSystem::EnsureCrowd(int agents) {
  if (crowd_ && agents <= crowdCapacity_) return true;
  int capacity = std::max(64, crowdCapacity_);
  while (capacity < agents) capacity *= 2;
  if (!crowd_) crowd_ = dtAllocCrowd();
  // A new capacity starts the crowd afresh: every agent joins again at the next step.
  // The crowd sizes the cells of the grid it finds neighbours in from the radius it is given
  // (three radii a cell), and every agent looks for neighbours over its whole query range on
  // each update: given a third of that range, a look covers 3 x 3 cells instead of 9 x 9 of
  // one agent's size. The radius is used otherwise only for how far round a joining agent's
  // place its polygon is looked for (agents join at places already snapped onto the mesh) and
  // to place agents whose polygon has gone, which a mesh that never changes under a crowd does
  // not do.
  if (!crowd_ || !crowd_->init(capacity, QueryRange(mesh_->settings()) / 3, mesh_->detour())) {
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    return false;
  }
  crowdCapacity_ = capacity;
  crowdUsed_ = 0;
  ++generation_;
  return true;
}

bool NavigationSystem::InCrowd(const NavAgent& a) const {
  return crowd_ && a.crowdGeneration_ == generation_ && a.crowdIndex_ >= 0;
}

bool NavigationSystem::Join(NavAgent& a) {
  const glm::vec3 at = a.node()->position();
  glm::vec3 onMesh;
  if (!mesh_->Snap(at, onMesh)) return false;
  const NavMeshSettings& s = mesh_->settings();
  dtCrowdAgentParams p{};
  p.radius = s.agentRadius;
  p.height = s.agentHeight;
  p.maxAcceleration = 100.f;
  p.maxSpeed = 0;
  p.collisionQueryRange = QueryRange(s);
  p.pathOptimizationRange = s.agentRadius * 30;
  p.separationWeight = 2;
  const float pos[3] = {onMesh.x, onMesh.y, onMesh.z};
  const int idx = crowd_->addAgent(pos, &p);
  if (idx < 0) return false;
  ++crowdUsed_;
  a.crowdIndex_ = idx;
  a.crowdGeneration_ = generation_;
  a.crowdAt_ = V(crowd_->getAgent(idx)->npos);
  a.written_ = at;
  a.targetSent_ = false;
  return true;
}

void NavigationSystem::Leave(NavAgent& a) {
  if (InCrowd(a)) {
    crowd_->removeAgent(a.crowdIndex_);
    --crowdUsed_;
  }
  a.crowdIndex_ = -1;
}

void NavigationSystem::FixedStep(float dt) {
  if (Mesh()) {
    StepCrowd(dt);
    return;
  }
  agents_.ForEach([dt](NavAgent& a) {
    if (a.isActiveAndEnabled()) a.StepStraight(dt);
  });
}

void NavigationSystem::StepCrowd(float dt) {
  std::vector<NavAgent*> live;
  agents_.ForEach([&](NavAgent& a) {
    if (a.isActiveAndEnabled()) live.push_back(&a);
    else Leave(a);
  });
  if (live.empty() || !EnsureCrowd(static_cast<int>(live.size()))) return;

  // Slots of agents destroyed since the last step.
  std::vector<char> used(static_cast<std::size_t>(crowdCapacity_), 0);
  for (NavAgent* a : live)
    if (InCrowd(*a)) used[static_cast<std::size_t>(a->crowdIndex_)] = 1;
  for (int i = 0; i < crowdCapacity_; ++i)
    if (crowd_->getAgent(i)->active && !used[static_cast<std::size_t>(i)]) {
      crowd_->removeAgent(i);
      --crowdUsed_;
    }

  std::vector<glm::vec3> before(live.size());
  for (std::size_t i = 0; i < live.size(); ++i) {
    NavAgent& a = *live[i];
    a.velocity_ = glm::vec3(0.f);
    // Moved by code since the crowd last placed it: taken up again where it now stands.
    if (InCrowd(a) && GroundDistance(a.node()->position(), a.written_) > 1e-4f) Leave(a);
    if (!InCrowd(a)) Join(a);
  }
  // Who has something to steer around at this update: the places are final now.
  MarkCompany();

  for (std::size_t i = 0; i < live.size(); ++i) {
    NavAgent& a = *live[i];
    if (!InCrowd(a)) continue;
    dtCrowdAgentParams p = crowd_->getAgent(a.crowdIndex_)->params;
    p.maxSpeed = (a.isStopped || a.arrived_ || !a.hasPath_) ? 0.f : std::max(0.f, a.speed);
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (a.avoidOthers) p.updateFlags |= DT_CROWD_SEPARATION;
    if (a.avoidOthers && company_[static_cast<std::size_t>(a.crowdIndex_)]) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    crowd_->updateAgentParameters(a.crowdIndex_, &p);
    if (a.hasPath_ && !a.arrived_ && !a.targetSent_) {
      glm::vec3 target;
      std::uint32_t ref = 0;
      if (mesh_->Snap(a.destination_, target, &ref)) {
        const float t[3] = {target.x, target.y, target.z};
        crowd_->requestMoveTarget(a.crowdIndex_, ref, t);
      }
      a.targetSent_ = true;
    }
    before[i] = a.crowdAt_;
  }

  crowd_->update(dt, nullptr);

  for (std::size_t i = 0; i < live.size(); ++i) {
    NavAgent& a = *live[i];
    if (!InCrowd(a)) continue;
    const dtCrowdAgent& ag = *crowd_->getAgent(a.crowdIndex_);
    if (a.hasPath_ && ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
      Log::Warning("NavAgent on " + a.node()->Path() + ": no path to " + Where(a.destination_));
      a.ResetPath();
      continue;
    }
    if (a.hasPath_ && !a.arrived_ && !a.isStopped && a.targetSent_ && !Pending(ag)) Arrive(a, dt, before[i]);
    const glm::vec3 now = V(crowd_->getAgent(a.crowdIndex_)->npos);
    const glm::vec3 moved = now - a.crowdAt_;
    SceneNode& n = *a.node();
    n.SetPosition(n.position() + moved);
    a.written_ = n.position();
    a.crowdAt_ = now;
    a.velocity_ = dt > 0 ? moved / dt : glm::vec3(0.f);
    a.Face(moved);
  }
}

// Detour samples velocities around an agent's obstacles (other agents near it, walls in reach)
// to pick one that avoids them; an agent with none takes its desired velocity instead of
// sampling for nothing, which in a spread-out world is most agents at most steps and the larger
// part of the crowd's cost. Marks the crowd slots whose agent may meet an obstacle at this
// update: another agent the crowd will count as its neighbour (within its query range and
// overlapping its height), or wall segments in its local boundary, kept or about to be gathered
// afresh.
void NavigationSystem::MarkCompany() {
  company_.assign(static_cast<std::size_t>(crowdCapacity_), 0);
  std::vector<Place>& places = places_;
  places.clear();
  float reach = 0;
  for (int i = 0; i < crowdCapacity_; ++i) {
    const dtCrowdAgent* ag = crowd_->getAgent(i);
    if (!ag->active) continue;
    places.push_back({ag->npos[0], ag->npos[1], ag->npos[2], ag->params.height, i});
    reach = std::max(reach, ag->params.collisionQueryRange);
  }
  // Neighbours: sorted along x, each agent looks only at those within the widest range of x.
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.x < b.x; });
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Place& me = places[i];
    const float range = crowd_->getAgent(me.slot)->params.collisionQueryRange;
    auto near = [&](const Place& o) {
      const float dx = me.x - o.x, dz = me.z - o.z;
      return std::fabs(me.y - o.y) < (me.height + o.height) / 2.0f && dx * dx + dz * dz <= range * range;
    };
    bool found = false;
    for (std::size_t j = i + 1; !found && j < places.size() && places[j].x - me.x <= reach; ++j) found = near(places[j]);
    for (std::size_t j = i; !found && j-- > 0 && me.x - places[j].x <= reach;) found = near(places[j]);
    company_[static_cast<std::size_t>(me.slot)] = found;
  }
  // Walls: the boundary the crowd keeps is gathered again when the agent has moved a quarter of
  // its range from where it was gathered or when it is no longer valid; until then its segments
  // are the ones the update will see.
  for (const Place& me : places) {
    if (company_[static_cast<std::size_t>(me.slot)]) continue;
    dtCrowdAgent* ag = crowd_->getEditableAgent(me.slot);
    const float refresh = ag->params.collisionQueryRange * 0.25f;
    const bool kept = dtVdist2DSqr(ag->npos, ag->boundary.getCenter()) <= dtSqr(refresh) &&
                      ag->boundary.isValid(mesh_->query(), crowd_->getFilter(ag->params.queryFilterType));
    company_[static_cast<std::size_t>(me.slot)] = !kept || ag->boundary.getSegmentCount() > 0;
  }
}

// The last stretch, once the destination is in sight and near: walked straight at the agent's
// own speed so it ends exactly at the destination (or `stoppingDistance` short of it) instead of
// easing in as the crowd's steering does.
void NavigationSystem::Arrive(NavAgent& a, float dt, const glm::vec3& before) {
  dtCrowdAgent& ag = *crowd_->getEditableAgent(a.crowdIndex_);
  const bool inSight = ag.ncorners == 0 || (ag.ncorners == 1 && (ag.cornerFlags[0] & DT_STRAIGHTPATH_END));
  const glm::vec3 goal = V(ag.targetPos);
  const float step = std::max(0.f, a.speed) * dt;
  const float left = GroundDistance(before, goal);
  if (!inSight || left > a.stoppingDistance + ag.params.radius * 2 + step) return;
  const float travel = std::min(step, left - a.stoppingDistance);
  glm::vec3 to = before;
  if (travel > 0 && left > 1e-6f) to = before + (goal - before) * (travel / left);
  const float p[3] = {to.x, to.y, to.z};
  ag.corridor.movePosition(p, mesh_->query(), &mesh_->filter());
  dtVcopy(ag.npos, ag.corridor.getPos());
  dtVset(ag.vel, 0, 0, 0);
  dtVset(ag.nvel, 0, 0, 0);
  if (left - std::max(travel, 0.f) <= a.stoppingDistance + 1e-4f) {
    a.arrived_ = true;
    crowd_->resetMoveTarget(a.crowdIndex_);
  }
}

// --- NavAgent

void NavAgent::Enabled() {
  if (NavigationSystem* s = NavigationSystem::Current()) s->Register(*this);
}

void NavAgent::Disabled() {
  velocity_ = glm::vec3(0.f);
  if (NavigationSystem* s = NavigationSystem::Current()) s->Leave(*this);
}

bool NavAgent::SetDestination(const glm::vec3& target) {
  NavigationSystem* sys = NavigationSystem::Current();
  const NavMesh* mesh = sys ? sys->Mesh() : nullptr;
  if (!mesh || !node()) {
    destination_ = target;
    hasPath_ = true;
    return true;
  }
  // The same destination again (a script asking every step): nothing to search.
  if (glm::all(glm::lessThan(glm::abs(target - asked_), glm::vec3(1e-4f))) && (hasPath_ || askedFailed_))
    return hasPath_;
  asked_ = target;
  const NavPath path = mesh->FindPath(node()->position(), target);
  if (path.status != NavPathStatus::Complete) {
    ResetPath();
    asked_ = target;
    askedFailed_ = true;
    Log::Warning("NavAgent on " + node()->Path() +
                 (path.status == NavPathStatus::NoStart ? ": not on the navigation mesh, no path to "
                                                        : ": no path to ") +
                 Where(target));
    return false;
  }
  askedFailed_ = false;
  // The mesh's heights are those of its voxels: on the ground asked for, keep the height asked.
  destination_ = path.corners.back();
  if (std::fabs(destination_.y - target.y) <= mesh->settings().agentClimb) destination_.y = target.y;
  hasPath_ = true;
  arrived_ = false;
  targetSent_ = false;
  return true;
}

glm::vec3 NavAgent::destination() const {
  if (hasPath_) return destination_;
  return node() ? node()->position() : glm::vec3(0.f);
}

bool NavAgent::pathPending() const {
  if (!hasPath_ || arrived_) return false;
  NavigationSystem* sys = NavigationSystem::Current();
  if (!sys || !sys->mesh_) return false;
  if (!sys->InCrowd(*this) || !targetSent_) return true;
  return Pending(*sys->crowd_->getAgent(crowdIndex_));
}

std::vector<glm::vec3> NavAgent::pathCorners() const {
  if (!hasPath_ || !node()) return {};
  const glm::vec3 here = node()->position();
  NavigationSystem* sys = NavigationSystem::Current();
  if (!sys || !sys->mesh_ || arrived_) return {here, destination_};
  if (!sys->InCrowd(*this) || !targetSent_) return sys->mesh_->FindPath(here, destination_).corners;
  const dtCrowdAgent& ag = *sys->crowd_->getAgent(crowdIndex_);
  const dtPolyRef* polys = ag.corridor.getPath();
  const int npolys = ag.corridor.getPathCount();
  if (npolys == 0) return {here, destination_};
  std::vector<float> straight(static_cast<std::size_t>(NavMesh::kMaxPathPolygons) * 3);
  int n = 0;
  sys->mesh_->query()->findStraightPath(ag.npos, ag.corridor.getTarget(), polys, npolys, straight.data(), nullptr,
                                        nullptr, &n, NavMesh::kMaxPathPolygons);
  std::vector<glm::vec3> out;
  out.reserve(static_cast<std::size_t>(n));
  // Corners in the node's own frame: the crowd's heights may sit a little off the node's.
  const glm::vec3 offset = here - crowdAt_;
  for (int i = 0; i < n; ++i) out.push_back(V(&straight[static_cast<std::size_t>(i) * 3]) + offset);
  if (!out.empty()) out.front() = here;
  return out;
}

float NavAgent::remainingDistance() const {
  if (!hasPath_ || !node()) return 0;
  const std::vector<glm::vec3> c = pathCorners();
  float sum = 0;
  for (std::size_t i = 1; i < c.size(); ++i) sum += glm::distance(c[i - 1], c[i]);
  return sum;
}

void NavAgent::ResetPath() {
  hasPath_ = false;
  arrived_ = false;
  targetSent_ = false;
  askedFailed_ = false;
  asked_ = glm::vec3(NAN);
  velocity_ = glm::vec3(0.f);
  if (NavigationSystem* sys = NavigationSystem::Current(); sys && sys->InCrowd(*this))
    sys->crowd_->resetMoveTarget(crowdIndex_);
}

bool NavAgent::Warp(const glm::vec3& position) {
  if (!node()) return false;
  node()->SetPosition(position);
  ResetPath();
  return true;
}

void NavAgent::Face(const glm::vec3& dir) {
  if (updateRotation && (std::fabs(dir.x) > 1e-6f || std::fabs(dir.z) > 1e-6f))
    node()->LookAt(node()->position() + glm::vec3(dir.x, 0.f, dir.z));
}

void NavAgent::StepStraight(float dt) {
  velocity_ = glm::vec3(0.f);
  if (!hasPath_ || isStopped || speed <= 0 || dt <= 0) return;
  SceneNode& n = *node();
  const glm::vec3 from = n.position();
  const glm::vec3 toGo = destination_ - from;
  const float distance = glm::length(toGo);
  const float travel = std::min(speed * dt, distance - stoppingDistance);
  if (travel <= 0) return;
  const glm::vec3 dir = toGo / distance;
  n.SetPosition(from + dir * travel);
  velocity_ = dir * (travel / dt);
  Face(dir);
}

}  // namespace campus
