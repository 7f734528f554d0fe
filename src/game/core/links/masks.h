#pragma once
// The mask list (mask_placement), as the enemy setup uses it to dress enemies.

#include "game/core/links/link.h"

namespace campus {
class SceneNode;
}

class maskListLink {
 public:
  virtual ~maskListLink() = default;
  /// A new copy, with no parent, of a mask drawn at random from the list; nullptr when the list
  /// is empty.
  virtual campus::SceneNode* getAMask() = 0;
};
