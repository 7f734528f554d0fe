#pragma once
// Doors from the character bridge to parts built beside it: the main scene flow's loading panel,
// the seat controller's conversation partner and chase status, and the player's inventory
// component. The scene flow and the seat controller register a locator with coreLink<...>
// (core/services_api.h) returning their live object; the inventory component is reached through
// the manager's `pit` reference and implements inventoryThingsLink. While none is there, the
// caller skips the step.

#include "core/services_api.h"

namespace campus {
class SceneNode;
}

/// The main scene flow (mainSceneFlow) as the character bridge uses it.
class loadingPanelLink {
 public:
  virtual ~loadingPanelLink() = default;
  /// Shows (true) or hides (false) the main scene's loading panel.
  virtual void closeLoadingPanel(bool val) = 0;
};

/// The seat controller (SitOnScript) as the AI greeting uses it: the class-level conversation
/// partner and whether that partner is chasing the player.
class seatPartnerLink {
 public:
  virtual ~seatPartnerLink() = default;
  /// True while the current conversation partner is chasing the player.
  virtual bool Chase_Status() = 0;
  /// The conversation partner (`ThisObject`), or nullptr.
  virtual campus::SceneNode* ThisObject() = 0;
  virtual void SetThisObject(campus::SceneNode* partner) = 0;
};

/// The player's inventory component (playerInventoryThings): drinks and gloves.
class inventoryThingsLink {
 public:
  virtual ~inventoryThingsLink() = default;
  /// Its start step: looks up the controller, refreshes the drinks and shows the gloves when the
  /// equipped weapon number is 1.
  virtual void startStep() = 0;
};
