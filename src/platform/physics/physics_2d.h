#pragma once
// 2D physics for game code: the 2D collider and body components, and the 2D world's ray casts,
// circle overlaps and gravity.

#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/physics/colliders_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody_2d.h"

namespace campus {

/// The first 2D collider a ray meets.
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  glm::vec2 point{0.f};
  glm::vec2 normal{0.f};
  float distance = 0.f;
  float fraction = 0.f;  // distance / the cast's length
};

/// Queries and settings of the current engine's 2D physics world. Queries see colliders where the
/// last physics step (or SyncTransforms) placed them; a collider enabled since is seen at once,
/// as it was when it was enabled. Returned colliders are valid until the scene changes.
class Physics2D {
 public:
  static constexpr int AllLayers = Physics::AllLayers;
  static constexpr int DefaultRaycastLayers = Physics::DefaultRaycastLayers;

  /// The nearest collider whose node's layer is in `layerMask` along the ray within `distance`;
  /// trigger colliders count. A collider the ray starts inside is not hit.
  static std::optional<RaycastHit2D> Raycast(const glm::vec2& origin, const glm::vec2& direction,
                                             float distance = 1e5f, int layerMask = DefaultRaycastLayers);
  /// The first collider (in the order colliders joined the world) overlapping the circle.
  static Collider2D* OverlapCircle(const glm::vec2& point, float radius, int layerMask = DefaultRaycastLayers);
  /// Every collider overlapping the circle, in the order they joined the world.
  static std::vector<Collider2D*> OverlapCircleAll(const glm::vec2& point, float radius,
                                                   int layerMask = DefaultRaycastLayers);
  /// The 2D body a collider belongs to: an enabled Rigidbody2D on its node or the nearest ancestor.
  static Rigidbody2D* AttachedRigidbody(const Collider2D& collider);

  static glm::vec2 gravity();
  static void SetGravity(const glm::vec2& g);
  /// Moves the world's colliders to their nodes' current placement and shape now instead of at
  /// the next step.
  static void SyncTransforms();
  /// Colliders on layers a and b no longer touch nor pair as triggers (ignore false: again).
  /// Queries are not affected.
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
};

}  // namespace campus
