#pragma once
// Doors from the player's trigger router to the races, which are built beside the world layer.
// The foot race registers a locator with coreLink<footRaceLink> (core/services_api.h) returning
// its live controller; while none is registered, or the controller is absent, entering a
// "trigger3" volume does nothing.

#include "core/services_api.h"

/// The foot race's controller (humanRaceController).
class footRaceLink {
 public:
  virtual ~footRaceLink() = default;
  /// The player passed the current checkpoint.
  virtual void circulatePlayer() = 0;
};
