#pragma once
// Overlap tests of placed convex shapes as the 3D world builds them in Bullet: spheres, capsules
// and boxes (a box keeps a thin skin, its margin, inside its size, so its edges are rounded by
// it). Touching counts as overlapping. Sphere and capsule pairs and sphere / box pairs are
// answered exactly from their geometry; the rest by Bullet's GJK.

#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

class btConvexShape;
class btTransform;

namespace campus::physics_detail {

enum class ShapeKind { Box, Sphere, Capsule };

/// A shape in the world: box half extents in `v`; sphere radius in v.x; capsule radius in v.x and
/// half length of its segment in v.y, along local axis `axis`.
struct PlacedShape {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 v{0.f};
  int axis = 1;
  glm::vec3 pos{0.f};
  glm::quat rot{1.f, 0.f, 0.f, 0.f};
};

/// The skin Bullet keeps inside a box of these half extents: thin boxes get a thinner one.
float BoxMargin(const glm::vec3& half);

/// Whether the shapes overlap, from their geometry; nullopt for a pair of kinds it does not
/// answer (box / box, box / capsule).
std::optional<bool> ExactOverlap(const PlacedShape& a, const PlacedShape& b);

/// Whether the shapes overlap, by Bullet's GJK on the shapes the world would build.
bool GjkOverlap(const PlacedShape& a, const PlacedShape& b);
/// The same on Bullet's shapes.
bool GjkOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb);

}  // namespace campus::physics_detail
