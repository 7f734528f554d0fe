#pragma once
// The 3D collider shapes. Each sits on its node (its centre in the node's space, scaled with the
// node) and takes part in trigger detection and queries while it is enabled on an active node.
// Their fields tell the physics world when they are written (see ColliderField).

#include <glm/vec3.hpp>

#include "platform/engine/component.h"

namespace campus {

/// A box of `size` around `center`.
class BoxCollider : public Collider {
  CAMPUS_TYPE(BoxCollider, Collider)

 public:
  ColliderField<glm::vec3> size{*this, glm::vec3(1.f)};

  void Enabled() override;
  void Disabled() override;
};

/// A sphere of `radius` around `center` (scaled by the node's largest axis scale).
class SphereCollider : public Collider {
  CAMPUS_TYPE(SphereCollider, Collider)

 public:
  ColliderField<float> radius{*this, 0.5f};

  void Enabled() override;
  void Disabled() override;
};

/// A capsule of total `height` (caps included) and `radius`, along the node's X, Y or Z axis
/// (`direction` 0, 1 or 2).
class CapsuleCollider : public Collider {
  CAMPUS_TYPE(CapsuleCollider, Collider)

 public:
  ColliderField<float> radius{*this, 0.5f};
  ColliderField<float> height{*this, 2.f};
  ColliderField<int> direction{*this, 1};

  void Enabled() override;
  void Disabled() override;
};

/// A mesh's collision volume, stood for by the box of the mesh's bounds (`size` around `center`).
class MeshCollider : public Collider {
  CAMPUS_TYPE(MeshCollider, Collider)

 public:
  ColliderField<glm::vec3> size{*this, glm::vec3(1.f)};

  void Enabled() override;
  void Disabled() override;
};

}  // namespace campus
