/*
 * Helpers for turning, stepping and reach tests on character nodes. StepTowards faces the target
 * first, then moves through MoveBlocked, which hands the collision work to MoveCharacter with the
 * node's own capsule size.
 */
#include "platform/packages/motion.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "platform/engine/node.h"
#include "platform/packages/character_base.h"
#include "platform/physics/character_motion.h"
#include "platform/physics/colliders.h"

namespace campus::detail {

void FaceTowards(SceneNode& node, const glm::vec3& target) {
  glm::vec3 from = node.position();
  // Taking the node's own height keeps the turn level. A target straight above or below gives no
  // direction, so the facing is kept.
  glm::vec3 flat{target.x, from.y, target.z};
  if (glm::distance(flat, from) < 1e-4f) return;
  node.LookAt(flat);
}

glm::vec3 MoveBlocked(const SceneNode& node, const glm::vec3& to) {
  // Defaults for a node without an enabled, solid capsule; otherwise the first such capsule
  // decides.
  float radius = kCharacterRadius, height = kCharacterHeight;
  for (const CapsuleCollider* c : node.GetComponents<CapsuleCollider>())
    if (!c->isTrigger && c->enabled()) {
      const glm::vec3 s = glm::abs(node.lossyScale());
      // The wider horizontal scale counts: radius 0.5 at scale (2, 1, 1) gives 1.
      radius = std::abs(c->radius) * std::max(s.x, s.z);
      height = std::abs(c->height) * s.y;
      break;
    }
  return MoveCharacter(node, to, radius, height);
}

float StepTowards(SceneNode& node, const glm::vec3& target, float maxStep, float stopShort) {
  glm::vec3 from = node.position();
  glm::vec3 delta = target - from;
  float distance = glm::length(delta);
  FaceTowards(node, target);
  // Stops at stopShort: at distance 1.55 with stopShort 1.5 and maxStep 0.1, it travels 0.05.
  // Already closer, the value is negative and the node only turns.
  float travel = std::min(maxStep, distance - stopShort);
  if (travel <= 0 || distance <= 1e-6f) return distance;
  node.SetPosition(MoveBlocked(node, from + delta / distance * travel));
  // Measured again because an obstacle may have cut the move short.
  return glm::distance(node.position(), target);
}

bool InFront(const SceneNode& node, const glm::vec3& point, float range, float angleDegrees) {
  glm::vec3 from = node.position();
  // Range includes height, whereas the angle below is judged on the ground plane.
  if (glm::distance(from, point) > range) return false;
  glm::vec3 to{point.x - from.x, 0, point.z - from.z};
  float flat = glm::length(to);
  if (flat < 1e-4f) return true;  // standing on top of each other: in reach whatever the facing
  glm::vec3 fwd = node.forward();
  fwd.y = 0;
  if (glm::length(fwd) < 1e-4f) return true;
  float cosAngle = glm::dot(glm::normalize(fwd), to / flat);
  // The angle is the full arc, so 90 allows 45 degrees to each side; the small tolerance keeps
  // points on the edge inside.
  return cosAngle >= std::cos(glm::radians(angleDegrees * 0.5f)) - 1e-5f;
}

}  // namespace campus::detail
