#pragma once
// Small helpers the wave combat kit's components share.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/engine.h"

namespace campus::rounds {

/// A live copy of a template. Templates are kept switched off in the scene, standing in for
/// assets, so a copy is switched on (which wakes its components) when its template is off.
inline SceneNode* InstantiateLive(const SceneNode& original, const glm::vec3& position, const glm::quat& rotation,
                                  SceneNode* parent = nullptr) {
  SceneNode* copy = Engine::Current().Instantiate(original, position, rotation, parent);
  if (!copy->activeSelf()) copy->SetActive(true);
  return copy;
}

/// A turn about the z axis by `degrees`.
inline glm::quat RotationAboutZ(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 0.f, 1.f));
}

/// The frame time of the current frame (the fixed step inside a physics step).
inline float FrameTime() { return Engine::Current().time.deltaTime; }

}  // namespace campus::rounds
