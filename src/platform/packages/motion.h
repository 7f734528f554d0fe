#pragma once
// Headless movement and reach helpers shared by the characters: positions change by speed ×
// game time towards targets, and "in front" is a cone around the node's forward axis.

#include <glm/vec3.hpp>

namespace campus {
class SceneNode;
}

namespace campus::detail {

/// Where a character on `node` ends when it moves to `to`: slid along the static solid
/// colliders in its way (its size from its solid CapsuleCollider, else the package's default).
glm::vec3 MoveBlocked(const SceneNode& node, const glm::vec3& to);

/// Moves `node` at most `maxStep` towards `target`, stopping `stopShort` before it, sliding
/// along static solid colliders; turns it to face the target about the vertical axis. Returns
/// the distance left to the target.
float StepTowards(SceneNode& node, const glm::vec3& target, float maxStep, float stopShort = 0);

/// Turns the node about the vertical axis to face `target` (no change when straight above).
void FaceTowards(SceneNode& node, const glm::vec3& target);

/// Whether `point` lies within `range` of the node and inside the cone of `angleDegrees`
/// (full width) around its forward axis, measured on the ground plane.
bool InFront(const SceneNode& node, const glm::vec3& point, float range, float angleDegrees);

}  // namespace campus::detail
