#pragma once
// The game's only door to the ad mediation SDK (VexoAdsManager): one banner and one
// interstitial kept loaded, interstitials at named placements with the cross-promotion
// interstitial standing in when the SDK has none ready, rewarded videos with their callback, and
// every SDK event in the log. Also the two small components of the ad layer (adsController,
// adszManager).

#include <string>

#include "game/core/links/ads.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/packages/ads_sdk.h"
#include "platform/packages/hooks.h"

/// The placements; a member's name is the placement name passed to the SDK.
CAMPUS_ENUM(PlaceholderName, NONE = -1, MainMenu = 0, Level_Start = 1, Item_Store = 2, Level_Complete = 3,
            Game_Over = 4, Settings = 5, HomeBtn = 6, RetryBtn = 7, Pause = 8, Location1 = 9, Location2 = 10,
            Location3 = 11, Location4 = 12, MainMenuRewarded = 13, LvlSelectionRewarded = 14,
            ItemSelectionRewarded = 15, LvlRetryRewarded = 16, RewardedLocation1 = 17, RewardedLocation2 = 18,
            RewardedLocation3 = 19, Vexo_Banner = 20, Quit = 21)

/// The member's name ("Location4").
std::string PlaceholderNameText(PlaceholderName p);

class VexoAdsManager : public campus::Component, public adsLink {
  CAMPUS_TYPE(VexoAdsManager, campus::Component)

 public:
  static constexpr const char* rewardedAdState = "incentivized_result_complete";
  static constexpr const char* rewardedAdTag = "Vexo_rewardedReceiveReward";

  static inline campus::Static<campus::Ref<VexoAdsManager>> _instance{};
  /// The live manager; looked up in the loaded scenes when none is registered. May be none.
  static VexoAdsManager* Instance();

  std::string _appKey;
  bool _isDevBannerHide = false;
  OnRewardedComplete tmpOnRewardedComplete;
  bool crossPromoInterstitialEnabled = false;

  void Created() override;
  void Enabled() override;
  void Disabled() override;
  void Started() override;
  void AppPaused(bool isPaused) override;
  ~VexoAdsManager() override;

  void showBanner() override;
  void hideBanner() override;
  void destroyBanner();
  void ShowInterstitial(PlaceholderName placeholderName);
  /// The link's form: the placement by its name; an unknown name is logged and shows nothing.
  void ShowInterstitial(const std::string& placement) override;
  bool HasRewardedVideo() override;
  void ShowRewardedVideo(PlaceholderName rewardedVideoPlacement, OnRewardedComplete rewardedcallback);
  void ShowRewardedVideo(const std::string& placement, OnRewardedComplete callback) override;

 private:
  void OnSdkEvent(const campus::AdEvent& e);
  void OnCrossPromoOpening(const std::string& kind);
  void OnCrossPromoClosed(const std::string& kind);
  campus::Routine RequestInterstitialCR();

  campus::HookId sdkHook_ = 0;
  campus::HookId openingHook_ = 0;
  campus::HookId closedHook_ = 0;
};

/// Holds the new-games canvas, switched by scene events; the first instance wins.
class adsController : public campus::Component {
  CAMPUS_TYPE(adsController, campus::Component)

 public:
  static inline campus::Static<campus::Ref<adsController>> instance{};
  campus::Ref<campus::SceneNode> newGameCanvas;

  void Created() override;
  void newGameActive(bool v);
};

/// A component of the ad layer without behaviour.
class adszManager : public campus::Component {
  CAMPUS_TYPE(adszManager, campus::Component)
};
