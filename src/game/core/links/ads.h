#pragma once
// The ad manager (VexoAdsManager), as the game calls it.

#include <functional>
#include <string>

#include "game/core/links/link.h"

/// Banner, interstitials at named placements and rewarded videos.
class adsLink {
 public:
  /// Told (adState, adTag) when a rewarded video granted its reward; callers pay only when
  /// adState is "incentivized_result_complete".
  using OnRewardedComplete = std::function<void(const std::string& adState, const std::string& adTag)>;

  virtual ~adsLink() = default;
  virtual void hideBanner() = 0;
  virtual void showBanner() = 0;
  /// `placement` is the placement's name: "Pause", "RetryBtn", "HomeBtn", "Level_Start", ...
  virtual void ShowInterstitial(const std::string& placement) = 0;
  // Rewarded videos; a provider without them has none available and shows none.
  virtual bool HasRewardedVideo() { return false; }
  /// `placement` is a rewarded placement's name ("MainMenuRewarded"); the callback is kept
  /// until the next call and called at most once per reward granted.
  virtual void ShowRewardedVideo(const std::string& /*placement*/, OnRewardedComplete /*callback*/) {}
};
