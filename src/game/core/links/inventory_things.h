#pragma once
// The player's inventory component (playerInventoryThings): drinks and gloves. The character
// bridge reaches it through its manager's `pit` reference.

#include "game/core/links/link.h"

class inventoryThingsLink {
 public:
  virtual ~inventoryThingsLink() = default;
  /// Its start step: looks up the controller, refreshes the drinks and shows the gloves when the
  /// equipped weapon number is 1.
  virtual void startStep() = 0;
};
