#pragma once
// The character bridge's player manager (playerGameManager), as the core and the main scene flow
// use it. While none is registered, the main scene flow reloads without saving the player's place.

#include "game/core/links/link.h"

class playerManagerLink {
 public:
  virtual ~playerManagerLink() = default;
  /// Whether the player can be hurt.
  virtual void playerDamgToggle(bool val) = 0;
};

class playerLocationLink {
 public:
  virtual ~playerLocationLink() = default;
  /// Stores the player's world position and rotation ("locSave1" to "locSave6").
  virtual void funcSaveLoc() = 0;
};
