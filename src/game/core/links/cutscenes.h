#pragma once
// The cutscene controller (cutscenes); the HUD only asks whether one exists.

#include "game/core/links/link.h"

class cutscenesLink {
 public:
  virtual ~cutscenesLink() = default;
};
