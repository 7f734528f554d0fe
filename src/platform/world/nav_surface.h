#pragma once
// The scene's navigation settings: a NavMeshSurface names what the mesh is built from and for
// which agents; the mesh itself is built from the scene when first needed after it loads.

#include <glm/vec2.hpp>

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"
#include "platform/world/navmesh.h"

namespace campus {

class Engine;

/// Where agents may walk. The walkable ground is a floor of `groundSize` (x by z, centred on the
/// node, at its height) plus the top of every static solid collider whose top lies at most
/// `agentClimb` above the node; the other static solid colliders (non-trigger colliders on
/// layers in `layerMask` whose node and ancestors carry no Rigidbody) are obstacles. One surface
/// per scene: the first enabled one counts.
class NavMeshSurface : public Component {
  CAMPUS_TYPE(NavMeshSurface, Component)

 public:
  int layerMask = -1;
  float agentRadius = 0.3f;
  float agentHeight = 1.8f;
  float agentClimb = 0.4f;
  float maxSlope = 45.f;
  float cellSize = 0.25f;
  float cellHeight = 0.1f;
  glm::vec2 groundSize{0.f};

  /// Builds the mesh again from the scene as it stands now.
  void Rebuild();
  /// Polygons of the built mesh (building it first when needed); 0 without one.
  int polygonCount() const;

  NavMeshSettings settings() const;

  void Enabled() override;
  void Disabled() override;
};

/// The ground and obstacles of the engine's scene as `surface` defines them.
NavGeometry CollectNavGeometry(const Engine& engine, const NavMeshSurface& surface);

}  // namespace campus
