#pragma once
// The first tutorial's controller (tutorialLevel), as the dialogue controller and the player's
// trigger router use it.

#include "game/core/links/link.h"

class tutorialLink {
 public:
  virtual ~tutorialLink() = default;
  /// The player tapped the dialogue box past a finished line.
  virtual void handOnTap() = 0;
  /// The player entered a trigger tagged "trigger2".
  virtual void next() = 0;
};
