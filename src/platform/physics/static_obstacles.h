#pragma once
// Static solid colliders as obstacles: which colliders stand still for characters and the
// navigation mesh, and the box each one stands for in the world.

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/component.h"

namespace campus {

/// Whether `c` is a static solid: an enabled, non-trigger collider on an active node whose node
/// and ancestors carry no Rigidbody (bodies, kinematic or not, are moved by the world or code).
bool IsStaticSolid(const Collider& c);

/// The world-space corners of the box `c` stands for (boxes and mesh bounds as they are, spheres
/// and capsules by the box around them), in the order of the bits x, y, z of the corner index
/// (bit set: the + side). False for a collider kind without a box.
bool ColliderBoxCorners(const Collider& c, glm::vec3 (&corners)[8]);

/// The convex outline of points in the plane, counter-clockwise, without repeated corners.
std::vector<glm::vec2> ConvexHull(std::vector<glm::vec2> points);

}  // namespace campus
