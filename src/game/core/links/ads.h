#pragma once
// The ad manager (VexoAdsManager), as the game calls it.

#include <functional>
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

/// Rewarded videos, as the customization's watch-video button asks for them.
class rewardedVideoLink {
 public:
  virtual ~rewardedVideoLink() = default;
  /// The callback receives (adState, adTag); the reward is earned only when adState is
  /// "incentivized_result_complete". It is not called when no video plays to its reward.
  using RewardedCallback = std::function<void(const std::string& adState, const std::string& adTag)>;
  /// `placement` is the placement's name ("MainMenuRewarded", ...).
  virtual void ShowRewardedVideo(const std::string& placement, RewardedCallback callback) = 0;
};
