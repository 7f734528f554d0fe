#pragma once
// Doors from the front end to the character bridge, which sits in the player layer beside it.
// The bridge registers a locator with coreLink<playerLocationLink> (core/services_api.h) returning
// its live player manager; while none is registered, or the manager is absent, the main scene
// flow reloads without saving the player's place.

#include "core/services_api.h"

/// The character bridge's player manager (playerGameManager) as the main scene flow uses it.
class playerLocationLink {
 public:
  virtual ~playerLocationLink() = default;
  /// Stores the player's world position and rotation ("locSave1" to "locSave6").
  virtual void funcSaveLoc() = 0;
};
