#pragma once
// statics_: the process-wide record of class-level fields that outlive a scene load but not the
// process (a relaunch puts every field back to the value below). Plain data, no operations.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/node.h"
#include "platform/engine/object.h"
#include "platform/engine/statics.h"

/// Class-level state shared by the scenes of one launch; nothing here is stored on the device.
class statics_ {
 public:
  /// The player node the character bridge registered last; reads empty once its scene unloads.
  static inline campus::Static<campus::Ref<campus::SceneNode>> currentPlayer{};
  /// Build index the level-selection play button loads.
  static inline campus::Static<int> scene_number_gamePlay{1};
  static inline campus::Static<bool> music{true};
  /// Button click sounds play only while this is true.
  static inline campus::Static<bool> sound{true};
  static inline campus::Static<bool> AUTO_FIRE{false};
  /// Stats of the weapon selected in the shop.
  static inline campus::Static<int> _currentWeaponDamage{4};
  static inline campus::Static<int> _currentWeaponStaminaCost{1};
  /// Last player pose; nothing writes them, so they stay zero (an all-zero quaternion).
  static inline campus::Static<glm::vec3> playerlastPosition{glm::vec3(0.f)};
  static inline campus::Static<glm::quat> playerlastRotation{glm::quat(0.f, 0.f, 0.f, 0.f)};
  /// The open world is in play (the character bridge waits for it).
  static inline campus::Static<bool> playGameBoolz{false};
  /// The main scene opens on its menu.
  static inline campus::Static<bool> bd_mainMenuFirst{false};
};
