/*
 * Passes a surface's enabling, disabling and rebuild requests to the navigation system, and
 * gathers the floor and collider boxes that describe its ground and obstacles. Enabling or Rebuild
 * only marks the mesh out of date; the next request for it, such as polygonCount, does the build.
 * Changed fields therefore leave an already built mesh as it is until Rebuild.
 */
#include "platform/world/nav_surface.h"

#include <algorithm>
#include <cmath>


#include "platform/engine/engine.h"
#include "platform/physics/static_obstacles.h"
#include "platform/world/navigation.h"

namespace campus {

CAMPUS_DEFINE_TYPE(NavMeshSurface) {
  CAMPUS_FIELD(layerMask);
  CAMPUS_FIELD(agentRadius);
  CAMPUS_FIELD(agentHeight);
  CAMPUS_FIELD(agentClimb);
  CAMPUS_FIELD(maxSlope);
  CAMPUS_FIELD(cellSize);
  CAMPUS_FIELD(cellHeight);
  CAMPUS_FIELD(groundSize);
  CAMPUS_OP(Rebuild);
  CAMPUS_OP(polygonCount);
}

NavMeshSettings NavMeshSurface::settings() const {
  NavMeshSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.agentClimb = agentClimb;
  s.maxSlope = maxSlope;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  return s;
}

void NavMeshSurface::Enabled() {
  if (NavigationSystem* s = NavigationSystem::Current()) s->SurfaceEnabled(*this);
}

void NavMeshSurface::Disabled() {
  if (NavigationSystem* s = NavigationSystem::Current()) s->SurfaceDisabled(*this);
}

void NavMeshSurface::Rebuild() {
  // Without the enabled check, a disabled surface could claim the system's empty surface slot.
  if (NavigationSystem* s = NavigationSystem::Current(); s && isActiveAndEnabled()) s->SurfaceEnabled(*this);
}

int NavMeshSurface::polygonCount() const {
  NavigationSystem* s = NavigationSystem::Current();
  const NavMesh* m = s ? s->Mesh() : nullptr;
  return m ? m->polygonCount() : 0;
}

namespace {

// The range check comes first because shifting by a negative count or by 32 or more is undefined.
bool InMask(int layer, int mask) { return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u); }

void Collect(const SceneNode& n, const NavMeshSurface& surface, float groundY, NavGeometry& g) {
  // An inactive node ends the walk of its subtree, while a layer outside the mask skips only that
  // node's own colliders.
  if (!n.activeInHierarchy()) return;
  if (InMask(n.layer, surface.layerMask)) {
    for (const auto& comp : n.components()) {
      auto* c = dynamic_cast<const Collider*>(comp.get());
      glm::vec3 corners[8];
      if (!c || !IsStaticSolid(*c) || !ColliderBoxCorners(*c, corners)) continue;
      float top = -INFINITY;
      for (const glm::vec3& k : corners) top = std::max(top, k.y);
      // The highest corner decides: with groundY 0 and agentClimb 0.4, a top at 0.3 is walkable
      // and one at 1.0 an obstacle.
      g.AddBox(corners, top <= groundY + surface.agentClimb);
    }
  }
  for (const auto& child : n.children()) Collect(*child, surface, groundY, g);
}

}  // namespace

NavGeometry CollectNavGeometry(const Engine& engine, const NavMeshSurface& surface) {
  NavGeometry g;
  const SceneNode* at = surface.node();
  const glm::vec3 origin = at ? at->position() : glm::vec3(0.f);
  // The default size of zero adds no floor, leaving only collider tops as ground.
  if (surface.groundSize.x > 0 && surface.groundSize.y > 0) {
    const glm::vec2 h = surface.groundSize * 0.5f;
    g.AddFloor(origin.x - h.x, origin.z - h.y, origin.x + h.x, origin.z + h.y, origin.y);
  }
  for (const auto& root : engine.roots()) Collect(*root, surface, origin.y, g);
  return g;
}

}  // namespace campus
