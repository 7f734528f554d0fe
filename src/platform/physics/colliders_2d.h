#pragma once
// The 2D collider shapes, in the node's XY plane (offset in the node's space, scaled with it);
// they take part in 2D trigger detection and queries while enabled on an active node.

#include <glm/vec2.hpp>

#include "platform/engine/component.h"

namespace campus {

/// A circle of `radius` around `offset` (scaled by the node's larger X/Y scale).
class CircleCollider2D : public Collider2D {
  CAMPUS_TYPE(CircleCollider2D, Collider2D)

 public:
  float radius = 0.5f;

  void Enabled() override;
  void Disabled() override;
};

/// A rectangle of `size` around `offset`, turned with the node about Z.
class BoxCollider2D : public Collider2D {
  CAMPUS_TYPE(BoxCollider2D, Collider2D)

 public:
  glm::vec2 size{1.f};

  void Enabled() override;
  void Disabled() override;
};

}  // namespace campus
