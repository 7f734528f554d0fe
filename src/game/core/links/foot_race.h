#pragma once
// The foot race's controller (humanRaceController), as the player's trigger router uses it:
// entering a "trigger3" volume while none is registered does nothing.

#include "game/core/links/link.h"

class footRaceLink {
 public:
  virtual ~footRaceLink() = default;
  /// The player passed the current checkpoint.
  virtual void circulatePlayer() = 0;
};
