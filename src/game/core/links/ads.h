#pragma once
// The ad manager (VexoAdsManager), as the game calls it.

#include <string>

#include "game/core/links/link.h"

/// Banner and interstitials at named placements.
class adsLink {
 public:
  virtual ~adsLink() = default;
  virtual void hideBanner() = 0;
  virtual void showBanner() = 0;
  /// `placement` is the placement's name: "Pause", "RetryBtn", "HomeBtn", "Level_Start", ...
  virtual void ShowInterstitial(const std::string& placement) = 0;
};
