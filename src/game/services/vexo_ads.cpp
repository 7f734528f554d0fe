/*
 * Keeps one banner and one interstitial loaded through the ad SDK and answers the game's requests
 * to show them or a rewarded video. Started initialises the SDK and makes the first loads, and
 * each interstitial request then schedules the next load. SDK events come back through a hook to
 * OnSdkEvent, which runs the stored reward callback and writes the log. The cross-promotion
 * interstitial reports its opening and closing through two more hooks. The banner follows two
 * shared flags, one for the game's own wish and one for an open cross-promotion interstitial.
 */
#include "game/services/vexo_ads.h"

#include "game/services/cross_promo_views.h"
#include "game/services/persistent_instance.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using campus::AdEvent;
using campus::AdEventKind;
using campus::AdMediationSdk;
using campus::Log;
using campus::Ref;

namespace {

// The link gets a function, not a pointer, because no manager exists yet during static
// initialisation. The comma expression only gives the constant a value to hold.
const bool linked = (coreLink<adsLink>::Provide([]() -> adsLink* { return VexoAdsManager::Instance(); }), true);

const char* boolText(bool b) { return b ? "True" : "False"; }

/// The engine-log line of an SDK event: its name and the values it brings.
std::string describe(const AdEvent& e) {
  using K = AdEventKind;
  // A failed demand-only load, for example, ends as the event name followed by " instance=...
  // code=... description=...", in the order of the add calls.
  std::string line = "VexoAdsManager: " + campus::AdEventName(e.kind);
  auto add = [&](const std::string& key, const std::string& value) { line += " " + key + "=" + value; };
  switch (e.kind) {
    case K::RewardedAvailabilityChanged: add("available", boolText(e.available)); break;
    case K::RewardedGranted:
    case K::RewardedClicked:
      add("placement", e.placement);
      add("reward", e.rewardName);
      add("amount", std::to_string(e.rewardAmount));
      break;
    case K::RewardedShowFailed:
    case K::InterstitialLoadFailed:
    case K::InterstitialShowFailed:
    case K::BannerLoadFailed:
      add("code", std::to_string(e.errorCode));
      add("description", e.errorDescription);
      break;
    case K::RewardedDemandOnlyLoadFailed:
    case K::RewardedDemandOnlyShowFailed:
    case K::InterstitialDemandOnlyLoadFailed:
    case K::InterstitialDemandOnlyShowFailed:
      add("instance", e.instanceId);
      add("code", std::to_string(e.errorCode));
      add("description", e.errorDescription);
      break;
    case K::RewardedDemandOnlyLoaded:
    case K::RewardedDemandOnlyOpened:
    case K::RewardedDemandOnlyRewarded:
    case K::RewardedDemandOnlyClosed:
    case K::RewardedDemandOnlyClicked:
    case K::InterstitialDemandOnlyReady:
    case K::InterstitialDemandOnlyClicked:
    case K::InterstitialDemandOnlyOpened:
    case K::InterstitialDemandOnlyClosed:
      add("instance", e.instanceId);
      break;
    // Other kinds carry at most a placement, and an empty one is left out of the line.
    default:
      if (!e.placement.empty()) add("placement", e.placement);
      break;
  }
  return line;
}

}  // namespace

// The text comes from the enum's own name table, so renaming a member also changes the placement
// asked of the SDK. A value without a member gives its number, for example 99 gives "99".
std::string PlaceholderNameText(PlaceholderName p) {
  const std::string* name =
      CampusEnumNames(static_cast<PlaceholderName*>(nullptr)).NameOf(static_cast<long long>(p));
  return name ? *name : std::to_string(static_cast<int>(p));
}

CAMPUS_DEFINE_TYPE(VexoAdsManager) {
  CAMPUS_FIELD(_appKey);
  CAMPUS_FIELD(_isDevBannerHide);
  CAMPUS_FIELD(crossPromoInterstitialEnabled);
  CAMPUS_OP(showBanner);
  CAMPUS_OP(hideBanner);
  CAMPUS_OP(destroyBanner);
  // ShowInterstitial is overloaded, so the signature has to be spelled out. The text form is the
  // one bound here.
  CAMPUS_OP_AS(ShowInterstitial, void (VexoAdsManager::*)(const std::string&));
  CAMPUS_OP(HasRewardedVideo);
}

VexoAdsManager* VexoAdsManager::Instance() { return campus::PersistentInstance(_instance); }

void VexoAdsManager::Created() {
  _instance = Ref<VexoAdsManager>(this);
  campus::engine().DontDestroyOnLoad(node());
}

// The handlers hold a Ref and test it on each call instead of capturing a bare pointer. The two
// cross-promotion hooks are added on every enable because Disabled removes them, while the SDK
// hook is guarded by its id because Disabled leaves it in place.
void VexoAdsManager::Enabled() {
  Ref<VexoAdsManager> self(this);
  // The SDK subscriptions are made once and stay for the manager's life.
  if (!sdkHook_) sdkHook_ = AdMediationSdk::AddEventHook([self](const AdEvent& e) {
    if (auto* m = self.Get()) m->OnSdkEvent(e);
  });
  openingHook_ = CrossPromoInterstitial::onAdOpening->Add([self](const std::string& kind) {
    if (auto* m = self.Get()) m->OnCrossPromoOpening(kind);
  });
  closedHook_ = CrossPromoInterstitial::onAdClosed->Add([self](const std::string& kind) {
    if (auto* m = self.Get()) m->OnCrossPromoClosed(kind);
  });
}

void VexoAdsManager::Disabled() {
  CrossPromoInterstitial::onAdOpening->Remove(openingHook_);
  CrossPromoInterstitial::onAdClosed->Remove(closedHook_);
  // Zeroed ids tell the destructor that these hooks are already gone.
  openingHook_ = closedHook_ = 0;
}

VexoAdsManager::~VexoAdsManager() {
  if (sdkHook_) AdMediationSdk::RemoveEventHook(sdkHook_);
  if (openingHook_) CrossPromoInterstitial::onAdOpening->Remove(openingHook_);
  if (closedHook_) CrossPromoInterstitial::onAdClosed->Remove(closedHook_);
}

void VexoAdsManager::Started() {
  Log::Info("VexoAdsManager: ad SDK version " + AdMediationSdk::Version());
  Log::Info("VexoAdsManager: initialising the ad SDK");
  // Initialisation comes before the loads, which need a running SDK. This first interstitial load
  // is the only one made here; later ones come from RequestInterstitialCR.
  AdMediationSdk::Initialize(_appKey);
  AdMediationSdk::LoadBanner(PlaceholderNameText(PlaceholderName::Vexo_Banner), campus::BannerPosition::Top);
  AdMediationSdk::LoadInterstitial();
}

void VexoAdsManager::AppPaused(bool isPaused) {
  Log::Info(std::string("VexoAdsManager: OnApplicationPause isPaused=") + boolText(isPaused));
  AdMediationSdk::OnApplicationPause(isPaused);
}

void VexoAdsManager::OnSdkEvent(const AdEvent& e) {
  // The callback receives two fixed texts, whatever was granted. The reward's name and amount from
  // the event go only to the log line below.
  if (e.kind == AdEventKind::RewardedGranted && tmpOnRewardedComplete)
    tmpOnRewardedComplete(rewardedAdState, rewardedAdTag);
  if (e.kind == AdEventKind::ImpressionSucceeded) {
    Log::Info("VexoAdsManager: ImpressionSucceeded " + e.impressionText);
    Log::Info("VexoAdsManager: ImpressionSucceeded raw " + e.impressionRaw);
    // An impression has its own two log lines, so it skips the general one.
    return;
  }
  Log::Info(describe(e));
}

void VexoAdsManager::OnCrossPromoOpening(const std::string&) {
  // A banner the game has already hidden needs no second hide. The flag set next makes showBanner
  // hold back while the interstitial is open.
  if (!_isDevBannerHide) AdMediationSdk::HideBanner();
  crossPromoInterstitialEnabled = true;
}

void VexoAdsManager::OnCrossPromoClosed(const std::string&) {
  // The banner returns only if the game still wants it. If hideBanner was called while the
  // interstitial was open, _isDevBannerHide is true here and the banner stays hidden.
  if (!_isDevBannerHide) AdMediationSdk::DisplayBanner();
  crossPromoInterstitialEnabled = false;
}

void VexoAdsManager::showBanner() {
  _isDevBannerHide = false;
  // With a cross-promotion interstitial open, only the wish is recorded, and OnCrossPromoClosed
  // displays the banner later.
  if (!crossPromoInterstitialEnabled) AdMediationSdk::DisplayBanner();
}

void VexoAdsManager::hideBanner() {
  _isDevBannerHide = true;
  AdMediationSdk::HideBanner();
}

void VexoAdsManager::destroyBanner() { AdMediationSdk::DestroyBanner(); }

void VexoAdsManager::ShowInterstitial(PlaceholderName placeholderName) {
  const std::string name = PlaceholderNameText(placeholderName);
  Log::Info("VexoAdsManager: ShowInterstitial " + name);
  if (AdMediationSdk::IsInterstitialReady()) {
    AdMediationSdk::ShowInterstitial(name);
  } else {
    Log::Info("VexoAdsManager: no interstitial ready for " + name);
    CrossPromoInterstitial* cross = CrossPromoInterstitial::Instance->Get();
    if (cross && cross->isLoaded()) cross->showInterstitial();
  }
  // The next load is requested on every path, so a request that found nothing ready also prepares
  // for the following one.
  StartRoutine(RequestInterstitialCR());
}

void VexoAdsManager::ShowInterstitial(const std::string& placement) {
  auto value = CampusEnumNames(static_cast<PlaceholderName*>(nullptr)).ValueOf(placement);
  if (!value) {
    Log::Warning("VexoAdsManager: no placement named " + placement);
    return;
  }
  // The name makes a round trip: "Pause" becomes 8 here, and the overload turns 8 back into
  // "Pause" for the SDK.
  ShowInterstitial(static_cast<PlaceholderName>(*value));
}

campus::Routine VexoAdsManager::RequestInterstitialCR() {
  // The wait separates the new load from the show call that started this routine, and it counts
  // real seconds.
  co_await campus::waitRealtime(1.0);
  AdMediationSdk::LoadInterstitial();
}

bool VexoAdsManager::HasRewardedVideo() { return AdMediationSdk::IsRewardedVideoAvailable(); }

void VexoAdsManager::ShowRewardedVideo(PlaceholderName rewardedVideoPlacement, OnRewardedComplete rewardedcallback) {
  const std::string name = PlaceholderNameText(rewardedVideoPlacement);
  if (AdMediationSdk::IsRewardedVideoAvailable()) {
    // Stored before the show call, so the grant event finds it. There is one slot, so a later
    // video replaces the callback. When no video is available the new callback is dropped without
    // being called, and HasRewardedVideo lets a caller check first.
    tmpOnRewardedComplete = std::move(rewardedcallback);
    AdMediationSdk::ShowRewardedVideo(name);
  } else {
    Log::Info("Rewarded_Video_Not_Available_On" + name);
  }
}

void VexoAdsManager::ShowRewardedVideo(const std::string& placement, OnRewardedComplete callback) {
  auto value = CampusEnumNames(static_cast<PlaceholderName*>(nullptr)).ValueOf(placement);
  if (!value) {
    Log::Warning("VexoAdsManager: no placement named " + placement);
    return;
  }
  ShowRewardedVideo(static_cast<PlaceholderName>(*value), std::move(callback));
}

// --- adsController -----------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(adsController) {
  CAMPUS_FIELD(newGameCanvas);
  CAMPUS_OP(newGameActive);
}

void adsController::Created() {
  // A second instance destroys its whole node and returns before it touches the slot or its own
  // canvas. The comparison with this lets an already registered instance run through normally.
  if (adsController* live = instance->Get(); live && live != this) {
    campus::engine().Destroy(node());
    return;
  }
  instance = Ref<adsController>(this);
  campus::engine().DontDestroyOnLoad(node());
  // The canvas starts hidden, whatever the scene has set, until newGameActive switches it on.
  if (campus::SceneNode* canvas = newGameCanvas.Get()) canvas->SetActive(false);
}

void adsController::newGameActive(bool v) {
  if (campus::SceneNode* canvas = newGameCanvas.Get()) canvas->SetActive(v);
}

CAMPUS_DEFINE_TYPE(adszManager) {}
