#pragma once
// 3D physics for game code: the collider and body components, and the world's queries and
// settings (sphere overlaps and ray casts by layer mask, gravity).

#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"

namespace campus {

/// The first collider a ray meets.
struct RaycastHit {
  Collider* collider = nullptr;
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
};

/// Queries and settings of the current engine's 3D physics world. Queries see colliders where the
/// last physics step (or SyncTransforms) placed them; a collider enabled since is seen at once,
/// as it was when it was enabled.
/// Returned colliders are valid until the scene changes: hold them as Ref to keep them longer.
class Physics {
 public:
  static constexpr int AllLayers = -1;
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;

  /// Every collider overlapping the sphere whose node's layer is in `layerMask`, in the order the
  /// colliders joined the world. Trigger colliders are included unless `hitTriggers` is false; a
  /// negative radius finds nothing.
  static std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                              int layerMask = DefaultRaycastLayers, bool hitTriggers = true);
  /// The nearest collider hit by the ray within `maxDistance`; a collider the ray starts inside is
  /// not hit. `direction` need not be of unit length.
  static std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                           float maxDistance = 1e6f, int layerMask = DefaultRaycastLayers,
                                           bool hitTriggers = true);
  /// The body a collider belongs to: an enabled Rigidbody on its node or the nearest ancestor.
  static Rigidbody* AttachedRigidbody(const Collider& collider);

  static glm::vec3 gravity();
  static void SetGravity(const glm::vec3& g);
  /// Moves the world's colliders to their nodes' current placement and shape now instead of at
  /// the next step.
  static void SyncTransforms();
};

}  // namespace campus
