#pragma once
// Rendering objects as the game logic sees them headless: cameras, lights, particle effects and
// renderers keep the values the logic sets and reads; nothing is drawn.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace campus {

/// A camera: its projection settings and per-layer cull distances.
class Camera final : public Component {
  CAMPUS_TYPE(Camera, Component)

 public:
  static constexpr int kLayerCount = 32;

  /// Vertical field of view in degrees.
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  /// One distance per layer number (0 to 31); 0 means the layer is culled at farClipPlane.
  std::vector<float> layerCullDistances = std::vector<float>(kLayerCount, 0.f);

  /// Replaces the cull distances; anything but exactly 32 values is refused with an error.
  bool SetLayerCullDistances(const std::vector<float>& distances);

  /// The first enabled camera on an active node tagged "MainCamera", in scene order, or nullptr.
  static Camera* main();
};

/// A light source: its colour and intensity.
class Light final : public Component {
  CAMPUS_TYPE(Light, Component)

 public:
  Color color;
  float intensity = 1;
};

/// A particle effect. It plays while enabled on an active node once started (at once with
/// playOnAwake); a non-looping effect stops after `duration` game seconds.
class ParticleEffect final : public Component {
  CAMPUS_TYPE(ParticleEffect, Component)

 public:
  bool playOnAwake = true;
  bool loop = true;
  /// Seconds one non-looping play lasts.
  float duration = 5;

  void Play();
  void Stop();
  bool isPlaying() const;
  /// How many times Play was called (for tests and the terminal front end).
  int playCount = 0;

  void Enabled() override;
  void Disabled() override;

 private:
  bool playing_ = false;
  double startedAt_ = 0;  // game time
};

/// Base of everything that draws a node: switched on and off through the component's enabled
/// flag, drawn with shared material assets.
class Renderer : public Component {
  CAMPUS_TYPE(Renderer, Component)

 public:
  std::vector<Ref<Material>> materials;
  /// The first material, or nullptr.
  Material* material() const;
  /// Makes `m` the first material (adding a slot when there is none).
  void SetMaterial(Material* m);

 protected:
  Renderer() = default;
};

/// Draws the node's mesh.
class MeshRenderer final : public Renderer {
  CAMPUS_TYPE(MeshRenderer, Renderer)
};

/// Draws a sprite, tinted by a colour.
class SpriteRenderer final : public Renderer {
  CAMPUS_TYPE(SpriteRenderer, Renderer)

 public:
  Ref<SpriteAsset> sprite;
  Color color;
};

/// Draws a polyline through its positions (in the node's local space).
class LineRenderer final : public Renderer {
  CAMPUS_TYPE(LineRenderer, Renderer)

 public:
  std::vector<glm::vec3> positions;

  int positionCount() const { return static_cast<int>(positions.size()); }
  /// Resizes the line; new points are at the origin. A negative count is refused with an error.
  void SetPositionCount(int count);
  /// Moves point `index`; an index outside the line is refused with an error.
  void SetPosition(int index, const glm::vec3& position);
  /// Point `index`, or the origin (with an error) outside the line.
  glm::vec3 GetPosition(int index) const;
  void SetPositions(const std::vector<glm::vec3>& points) { positions = points; }
};

}  // namespace campus
