/*
 * Tests whether a collider stands still, turns a collider into eight world-space box corners, and
 * outlines points in the plane. The three functions share no state and do not call each other, so
 * callers combine them.
 */
#include "platform/physics/static_obstacles.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>

#include "platform/engine/node.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"

namespace campus {

bool IsStaticSolid(const Collider& c) {
  const SceneNode* n = c.node();
  return n && c.enabled() && !c.isTrigger && n->activeInHierarchy() && !n->GetComponentInParent<Rigidbody>(true);
}

bool ColliderBoxCorners(const Collider& c, glm::vec3 (&corners)[8]) {
  glm::vec3 half;
  if (auto* b = dynamic_cast<const BoxCollider*>(&c)) half = glm::abs(b->size.value()) * 0.5f;
  else if (auto* m = dynamic_cast<const MeshCollider*>(&c)) half = glm::abs(m->size.value()) * 0.5f;
  else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) half = glm::vec3(std::abs(s->radius));
  else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) {
    const float r = std::abs(k->radius);
    half = glm::vec3(r);
    // Height includes the round ends and never falls below the diameter: radius 0.5 gives a half
    // extent of 1 at height 2, but 0.5 at height 0.6.
    half[std::clamp(k->direction.value(), 0, 2)] = std::max(r, std::abs(k->height) * 0.5f);
  } else {
    return false;
  }
  // The collider must be on a node, which holds for those IsStaticSolid accepts.
  const glm::mat4 m = c.node()->WorldMatrix();
  for (int i = 0; i < 8; ++i) {
    // Corner 5 (binary 101) is +x, -y, +z.
    const glm::vec3 local = c.center + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    corners[i] = glm::vec3(m * glm::vec4(local, 1.f));
  }
  return true;
}

std::vector<glm::vec2> ConvexHull(std::vector<glm::vec2> pts) {
  std::sort(pts.begin(), pts.end(), [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  // One or two distinct points come back as they are, so callers may get no area.
  if (pts.size() < 3) return pts;
  auto cross = [](const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // Andrew's monotone chain: the lower outline left to right, then the upper one back.
  std::vector<glm::vec2> hull(2 * pts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // `lower` stops the way back from popping the lower outline's last point.
  for (std::size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The way back ends on the starting point again, so that repeat is dropped.
  hull.resize(k - 1);
  return hull;
}

}  // namespace campus
