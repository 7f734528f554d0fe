#pragma once
// The cross-promotion icon view (CrossPromoClientController), as the game calls it.

#include "game/core/links/link.h"

/// Screens the cross-promotion icons are placed for (the icon view's ScreeName).
enum class crossPromoScreen { MainMenu = 0, Loading = 1, GamePlay = 2, ItemSelection = 3 };

class crossPromoLink {
 public:
  virtual ~crossPromoLink() = default;
  virtual void HideIcons() = 0;
  virtual void ShowIcons(crossPromoScreen screen) = 0;
};
