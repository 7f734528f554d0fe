#pragma once
// Walks the player to a place the way a person would: by steering the character's movement
// input towards it frame after frame, at the character's own speed, while the world keeps
// running (trigger volumes on the way fire through the physics layer, enemies attack, clocks
// count down).

#include <functional>
#include <string>

#include <glm/vec3.hpp>

namespace campus {
class Engine;
class SceneNode;
}  // namespace campus

namespace campus::app {

/// How a walk ended.
enum class WalkEnd { Arrived, Interrupted, Down, Stuck, TimedOut, CannotWalk, NoPath };

struct WalkResult {
  WalkEnd end = WalkEnd::CannotWalk;
  float walked = 0;  // metres covered on the ground, along the route
  float left = 0;    // metres still to go along the route
  double gameSeconds = 0;
  std::string reason;  // why it stopped early
};

/// What the walk calls on: `tick` advances one frame; `interrupt`, asked before every frame,
/// returns a reason to stop early (something the player should look at), or an empty text.
struct WalkHooks {
  std::function<void()> tick;
  std::function<std::string()> interrupt;
};

/// Holds the player's movement stick towards `direction` on the ground (x east, z north; a zero
/// vector lets go), through its MeleeInput when it has an enabled one (so its lock holds the
/// player as it would a person's thumb), else on its ThirdPersonController. The stick is
/// relative to the camera's heading, as the character reads it. False when the player has no
/// character controller.
bool SteerTowards(SceneNode& player, const glm::vec3& direction);

/// Walks `player` (a node with a ThirdPersonController, steered through its MeleeInput when it
/// has one) until it stands within `arriveWithin` metres of `target` on the ground. On a scene
/// with a navigation mesh it follows the mesh's path from corner to corner (NoPath, without a
/// step, when the mesh has no way there); without one it heads straight for the target. It gives
/// up when the player goes down, makes no headway for 3 real seconds (input locked, time
/// stopped, a wall in the way), or takes more than twice the time the route needs plus 10 s.
WalkResult WalkTo(Engine& engine, SceneNode& player, const glm::vec3& target, float arriveWithin,
                  const WalkHooks& hooks);

}  // namespace campus::app
