#pragma once
// Characters against the static world: a character moved by code (the player's steering, an AI
// walking without a navigation mesh) slides along static solid colliders instead of walking
// through them. Kept apart from the body simulation: characters are kinematic and move in their
// own PhysicsStep, before the world steps.

#include <glm/vec3.hpp>

namespace campus {

class SceneNode;

/// Where a character whose feet are at `self`'s position ends when it moves to `to`: pushed out
/// of every static solid collider (IsStaticSolid) it would overlap, seen from above as a circle
/// of `radius` against the collider's outline. Colliders entirely below `climb` above its feet
/// (steps, kerbs, floors) or above its head (`height`) do not block. Without a physics world,
/// `to` unchanged.
glm::vec3 MoveCharacter(const SceneNode& self, const glm::vec3& to, float radius, float height, float climb = 0.4f);

}  // namespace campus
