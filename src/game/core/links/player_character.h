#pragma once
// The player character as several subsystems follow it: the character customization makes one of
// several characters the player, and every system that acts for the player is pointed at it. Also
// the character bridge's weapon operations (playerGameManager) that the inventory, the shop, the
// daily bonus and the sword pickup ask for.

#include "game/core/links/link.h"

namespace campus {
class SceneNode;
}

/// A system holding a reference to the player character (the character bridge, the level
/// controller, the dialogue controller, the touch input mapping, the second tutorial). The scene
/// names it as a component; the customization calls this when the chosen character becomes the
/// player.
class playerCharacterUser {
 public:
  virtual ~playerCharacterUser() = default;
  virtual void usePlayerCharacter(campus::SceneNode* character) = 0;
};

/// The character bridge's weapons, as the economy uses them.
class playerWeaponsLink {
 public:
  virtual ~playerWeaponsLink() = default;
  /// Refreshes the inventory component and shows or hides the melee weapon.
  virtual void refreshWeapons() = 0;
  /// Re-applies the selected weapon's statistics and model.
  virtual void equipWeapon() = 0;
  /// Hands the starting weapons to the character package's item manager.
  virtual void init_weapons() = 0;
};
