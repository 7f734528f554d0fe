#include "platform/physics/character_motion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/engine/node.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/static_obstacles.h"

namespace campus {

namespace {

// Pushes the circle at `p` out of the convex counter-clockwise outline `hull`.
void PushOut(glm::vec2& p, const std::vector<glm::vec2>& hull, float radius) {
  const std::size_t n = hull.size();
  float deepest = -INFINITY;  // the largest signed distance to an edge line (inside: all ≤ 0)
  glm::vec2 deepestNormal{0.f};
  float nearest = INFINITY;   // distance to the outline
  glm::vec2 nearestPoint{0.f};
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 a = hull[i], b = hull[(i + 1) % n];
    const glm::vec2 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-6f) continue;
    const glm::vec2 normal{d.y / len, -d.x / len};  // outward for a counter-clockwise outline
    const float s = glm::dot(p - a, normal);
    if (s > deepest) {
      deepest = s;
      deepestNormal = normal;
    }
    const float t = std::clamp(glm::dot(p - a, d) / (len * len), 0.f, 1.f);
    const glm::vec2 q = a + d * t;
    const float dist = glm::distance(p, q);
    if (dist < nearest) {
      nearest = dist;
      nearestPoint = q;
    }
  }
  if (deepest == -INFINITY) return;
  if (deepest <= 0) {  // the centre is inside: out through the nearest side
    p += deepestNormal * (radius - deepest);
  } else if (nearest < radius) {
    const glm::vec2 away = nearest > 1e-6f ? (p - nearestPoint) / nearest : deepestNormal;
    p += away * (radius - nearest);
  }
}

}  // namespace

glm::vec3 MoveCharacter(const SceneNode& self, const glm::vec3& to, float radius, float height, float climb) {
  PhysicsWorld* world = PhysicsWorld::Current();
  if (!world || radius <= 0) return to;
  const glm::vec3 from = self.position();
  const float reach = radius + glm::distance(from, to) + height * 0.5f;
  struct Obstacle {
    std::vector<glm::vec2> hull;
  };
  std::vector<Obstacle> obstacles;
  for (Collider* c : world->OverlapSphere(to + glm::vec3(0, height * 0.5f, 0), reach, -1, false)) {
    glm::vec3 corners[8];
    if (!IsStaticSolid(*c) || !ColliderBoxCorners(*c, corners)) continue;
    float lo = corners[0].y, hi = corners[0].y;
    std::vector<glm::vec2> flat;
    for (const glm::vec3& k : corners) {
      lo = std::min(lo, k.y);
      hi = std::max(hi, k.y);
      flat.emplace_back(k.x, k.z);
    }
    if (hi <= to.y + climb || lo >= to.y + height) continue;
    obstacles.push_back({ConvexHull(std::move(flat))});
  }
  glm::vec2 p{to.x, to.z};
  // A few rounds settle a character pressed into a corner between two obstacles.
  for (int round = 0; round < 3 && !obstacles.empty(); ++round)
    for (const Obstacle& o : obstacles)
      if (o.hull.size() >= 3) PushOut(p, o.hull, radius);
  return {p.x, to.y, p.y};
}

}  // namespace campus
