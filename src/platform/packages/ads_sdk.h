#pragma once
// The ad mediation SDK, headless: interstitials, rewarded videos and a banner whose readiness
// scenarios switch, a record of what was shown, and the SDK's events raised through hooks.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/packages/hooks.h"

namespace campus {

/// Every event the SDK raises.
CAMPUS_ENUM(AdEventKind,
            RewardedAvailabilityChanged, RewardedOpened, RewardedClosed, RewardedStarted, RewardedEnded,
            RewardedGranted, RewardedShowFailed, RewardedClicked,
            RewardedDemandOnlyLoaded, RewardedDemandOnlyLoadFailed, RewardedDemandOnlyOpened,
            RewardedDemandOnlyRewarded, RewardedDemandOnlyClosed, RewardedDemandOnlyShowFailed,
            RewardedDemandOnlyClicked,
            InterstitialReady, InterstitialLoadFailed, InterstitialShowSucceeded, InterstitialShowFailed,
            InterstitialClicked, InterstitialOpened, InterstitialClosed,
            InterstitialDemandOnlyReady, InterstitialDemandOnlyLoadFailed, InterstitialDemandOnlyShowFailed,
            InterstitialDemandOnlyClicked, InterstitialDemandOnlyOpened, InterstitialDemandOnlyClosed,
            BannerLoaded, BannerLoadFailed, BannerClicked, BannerScreenPresented, BannerScreenDismissed,
            BannerLeftApplication,
            ImpressionSucceeded)

/// The name of an event kind ("InterstitialClosed").
std::string AdEventName(AdEventKind kind);

/// One SDK event with the values it brings (unused ones stay empty).
struct AdEvent {
  AdEventKind kind = AdEventKind::InterstitialReady;
  std::string placement;
  std::string rewardName;
  int rewardAmount = 0;
  int errorCode = 0;
  std::string errorDescription;
  bool available = false;
  std::string instanceId;
  /// Impression data: its text form and its raw data.
  std::string impressionText;
  std::string impressionRaw;
};

enum class BannerPosition { Top, Bottom };

/// Scene and scenario switches of the SDK: what the ad network would deliver. While one exists
/// in the loaded scenes, its fields are the SDK's settings; `set` them to switch.
class AdSdkSettings : public Component {
  CAMPUS_TYPE(AdSdkSettings, Component)

 public:
  bool interstitialReady = true;
  bool rewardedReady = true;
  bool bannerReady = true;
  /// Whether a shown rewarded video plays to its reward (false: closed before the reward).
  bool rewardedCompletes = true;
  std::string rewardName = "Coins";
  int rewardAmount = 100;

  /// Raises the named event (an AdEventKind name) as the SDK would, for scenarios that need a
  /// click or a failure; logged when the name is unknown.
  void RaiseEvent(const std::string& kindName);
};

/// The headless ad mediation SDK (class-level). Showing is synchronous: an interstitial opens
/// and closes within the call, a rewarded video grants its reward (when it completes) and
/// closes within the call.
class AdMediationSdk {
 public:
  static std::string Version() { return "campus-headless-ads 1.0"; }
  static void Initialize(const std::string& appKey);
  static bool IsInitialized() { return *initialized_; }
  static std::string AppKey() { return *appKey_; }

  static void LoadInterstitial();
  static bool IsInterstitialReady();
  /// Shows an interstitial when ready (recorded "interstitial:PLACEMENT"); else raises a show
  /// failure.
  static void ShowInterstitial(const std::string& placement);

  static bool IsRewardedVideoAvailable();
  /// Shows a rewarded video when available (recorded "rewarded:PLACEMENT"); else raises a show
  /// failure.
  static void ShowRewardedVideo(const std::string& placement);

  static void LoadBanner(const std::string& placement = "", BannerPosition position = BannerPosition::Top);
  /// Displays the loaded banner (recorded "banner" each time it goes from hidden to shown).
  static void DisplayBanner();
  static void HideBanner();
  static void DestroyBanner();
  static bool BannerLoaded() { return *bannerLoaded_; }
  static bool BannerVisible() { return *bannerVisible_; }

  static void OnApplicationPause(bool paused) { *paused_ = paused; }
  static bool Paused() { return *paused_; }

  // Readiness switches (also written into an AdSdkSettings in the scene, if any).
  static void SetInterstitialReady(bool ready);
  static void SetRewardedReady(bool ready);
  static void SetBannerReady(bool ready);
  static void SetRewardedCompletes(bool completes);

  /// Raises an event: recorded, then every hook.
  static void Raise(const AdEvent& event);
  /// Program wiring: every event, or only events of one kind.
  static HookId AddEventHook(std::function<void(const AdEvent&)> hook);
  static HookId AddEventHook(AdEventKind kind, std::function<void(const AdEvent&)> hook);
  static void RemoveEventHook(HookId id);

  /// What was shown ("interstitial:PLACEMENT", "rewarded:PLACEMENT", "banner"), in order.
  /// Records of what reached the outside world: like the log they survive a relaunch.
  static const std::vector<std::string>& Shown() { return shown_; }
  static const std::vector<AdEvent>& Events() { return events_; }
  static int InterstitialRequests() { return interstitialRequests_; }
  static void ClearRecords();

 private:
  static AdSdkSettings* Settings();
  static HookList<const AdEvent&>& Hooks();

  static inline Static<bool> initialized_{false};
  static inline Static<std::string> appKey_{};
  static inline Static<bool> bannerLoaded_{false};
  static inline Static<bool> bannerVisible_{false};
  static inline Static<bool> paused_{false};
  static inline Static<bool> interstitialReady_{true};
  static inline Static<bool> rewardedReady_{true};
  static inline Static<bool> bannerReady_{true};
  static inline Static<bool> rewardedCompletes_{true};
  static inline std::vector<std::string> shown_{};
  static inline std::vector<AdEvent> events_{};
  static inline int interstitialRequests_ = 0;
};

}  // namespace campus
