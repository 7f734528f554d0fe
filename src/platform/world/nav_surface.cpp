#include "platform/world/nav_surface.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>

#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"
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
  if (NavigationSystem* s = NavigationSystem::Current(); s && isActiveAndEnabled()) s->SurfaceEnabled(*this);
}

int NavMeshSurface::polygonCount() const {
  NavigationSystem* s = NavigationSystem::Current();
  const NavMesh* m = s ? s->Mesh() : nullptr;
  return m ? m->polygonCount() : 0;
}

namespace {

// The local box (centre and half extents in the collider node's space) a collider stands for:
// boxes and mesh bounds as they are, spheres and capsules by the box around them.
bool LocalBox(const Collider& c, glm::vec3& half) {
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) half = glm::abs(b->size) * 0.5f;
  else if (auto* m = dynamic_cast<const MeshCollider*>(&c)) half = glm::abs(m->size) * 0.5f;
  else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) half = glm::vec3(std::abs(s->radius));
  else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    const float r = std::abs(k->radius);
    half = glm::vec3(r);
    half[std::clamp(k->direction, 0, 2)] = std::max(r, std::abs(k->height) * 0.5f);
  } else {
    return false;
  }
  return true;
}

bool InMask(int layer, int mask) { return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u); }

void Collect(const SceneNode& n, const NavMeshSurface& surface, float groundY, NavGeometry& g) {
  if (!n.activeInHierarchy()) return;
  if (InMask(n.layer, surface.layerMask) && !n.GetComponentInParent<Rigidbody>(true)) {
    for (const auto& comp : n.components()) {
      auto* c = dynamic_cast<const Collider*>(comp.get());
      glm::vec3 half;
      if (!c || !c->enabled() || c->isTrigger || !LocalBox(*c, half)) continue;
      const glm::mat4 m = n.WorldMatrix();
      glm::vec3 corners[8];
      float top = -INFINITY;
      for (int i = 0; i < 8; ++i) {
        const glm::vec3 local = c->center + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                                      i & 4 ? half.z : -half.z);
        corners[i] = glm::vec3(m * glm::vec4(local, 1.f));
        top = std::max(top, corners[i].y);
      }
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
  if (surface.groundSize.x > 0 && surface.groundSize.y > 0) {
    const glm::vec2 h = surface.groundSize * 0.5f;
    g.AddFloor(origin.x - h.x, origin.z - h.y, origin.x + h.x, origin.z + h.y, origin.y);
  }
  for (const auto& root : engine.roots()) Collect(*root, surface, origin.y, g);
  return g;
}

}  // namespace campus
