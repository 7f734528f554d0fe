/*
 * Plays the part of an ad network without showing anything: each request is answered within the
 * call by events, which go into a record and then to the hooks. Whether an ad is ready is read
 * from the settings component in the scene while there is one, and from static switches otherwise;
 * setters write to both. Initialisation gates loading and showing alike, and a banner must be
 * loaded before it can be displayed.
 */
#include "platform/packages/ads_sdk.h"

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace campus {

CAMPUS_DEFINE_TYPE(AdSdkSettings) {
  CAMPUS_FIELD(interstitialReady);
  CAMPUS_FIELD(rewardedReady);
  CAMPUS_FIELD(bannerReady);
  CAMPUS_FIELD(rewardedCompletes);
  CAMPUS_FIELD(rewardName);
  CAMPUS_FIELD(rewardAmount);
  CAMPUS_OP(RaiseEvent);
}

std::string AdEventName(AdEventKind kind) {
  // The null pointer carries only the enum type, not an object. A value without a name still gives
  // usable text: 99 becomes "AdEvent99".
  const std::string* n = CampusEnumNames(static_cast<AdEventKind*>(nullptr)).NameOf(static_cast<long long>(kind));
  return n ? *n : "AdEvent" + std::to_string(static_cast<int>(kind));
}

namespace {
constexpr int kNoFillCode = 509;
constexpr int kNotInitialisedCode = 508;

AdEvent Make(AdEventKind kind, const std::string& placement = "") {
  AdEvent e;
  e.kind = kind;
  e.placement = placement;
  return e;
}

AdEvent Failure(AdEventKind kind, int code, const std::string& description, const std::string& placement = "") {
  AdEvent e = Make(kind, placement);
  e.errorCode = code;
  e.errorDescription = description;
  return e;
}

AdEvent Impression(const std::string& adUnit, const std::string& placement) {
  AdEvent e = Make(AdEventKind::ImpressionSucceeded, placement);
  // The JSON library keeps object keys sorted, so for the placement "menu" an interstitial dumps
  // as {"adNetwork":"campus-headless","adUnit":"interstitial","placement":"menu"}. dump() also
  // escapes quotes, which the plain text form below leaves as they are.
  nlohmann::json data = {{"adUnit", adUnit}, {"placement", placement}, {"adNetwork", "campus-headless"}};
  e.impressionRaw = data.dump();
  e.impressionText = "adUnit: " + adUnit + ", placement: " + placement + ", adNetwork: campus-headless";
  return e;
}
}  // namespace

void AdSdkSettings::RaiseEvent(const std::string& kindName) {
  auto v = CampusEnumNames(static_cast<AdEventKind*>(nullptr)).ValueOf(kindName);
  if (!v) {
    Log::Error("AdSdkSettings.RaiseEvent: no ad event named \"" + kindName + "\"");
    return;
  }
  AdMediationSdk::Raise(Make(static_cast<AdEventKind>(*v)));
}

// Looked up afresh on each call, so a settings component that appears or goes with a scene counts
// from the next query on. Callers must handle null.
AdSdkSettings* AdMediationSdk::Settings() {
  return Engine::HasCurrent() ? Engine::Current().FindObjectOfType<AdSdkSettings>(true) : nullptr;
}

HookList<const AdEvent&>& AdMediationSdk::Hooks() {
  // Built on first use, so hooks can be added during static initialisation, whatever the order of
  // source files.
  static HookList<const AdEvent&> hooks;
  return hooks;
}

HookId AdMediationSdk::AddEventHook(std::function<void(const AdEvent&)> hook) { return Hooks().Add(std::move(hook)); }

HookId AdMediationSdk::AddEventHook(AdEventKind kind, std::function<void(const AdEvent&)> hook) {
  // The wrapper below is never empty itself, so an empty hook has to be caught here; otherwise it
  // would throw std::bad_function_call at the first matching event.
  if (!hook) return 0;
  return Hooks().Add([kind, hook = std::move(hook)](const AdEvent& e) {
    if (e.kind == kind) hook(e);
  });
}

void AdMediationSdk::RemoveEventHook(HookId id) { Hooks().Remove(id); }

void AdMediationSdk::Raise(const AdEvent& event) {
  // Recorded before the hooks run, so a hook finds the event in Events() already, and events it
  // raises itself are recorded after their cause.
  events_.push_back(event);
  Hooks().Call(event);
}

void AdMediationSdk::ClearRecords() {
  shown_.clear();
  events_.clear();
  interstitialRequests_ = 0;
}

// --- readiness

void AdMediationSdk::SetInterstitialReady(bool ready) {
  interstitialReady_ = ready;
  if (AdSdkSettings* s = Settings()) s->interstitialReady = ready;
}

void AdMediationSdk::SetRewardedReady(bool ready) {
  // Compares availability, not the bare switch: before initialisation it is false on both sides,
  // so flipping the switch then raises nothing.
  const bool before = IsRewardedVideoAvailable();
  rewardedReady_ = ready;
  if (AdSdkSettings* s = Settings()) s->rewardedReady = ready;
  if (IsRewardedVideoAvailable() != before) {
    AdEvent e = Make(AdEventKind::RewardedAvailabilityChanged);
    e.available = !before;
    Raise(e);
  }
}

void AdMediationSdk::SetBannerReady(bool ready) {
  bannerReady_ = ready;
  if (AdSdkSettings* s = Settings()) s->bannerReady = ready;
}

void AdMediationSdk::SetRewardedCompletes(bool completes) {
  rewardedCompletes_ = completes;
  if (AdSdkSettings* s = Settings()) s->rewardedCompletes = completes;
}

// --- start-up

void AdMediationSdk::Initialize(const std::string& appKey) {
  if (appKey.empty()) Log::Warning("AdMediationSdk: initialised with an empty application key");
  const bool before = IsRewardedVideoAvailable();
  initialized_ = true;
  appKey_ = appKey;
  // Holds only when this call made a video available. Initialising again replaces the key but
  // raises no second event.
  if (IsRewardedVideoAvailable() != before) {
    AdEvent e = Make(AdEventKind::RewardedAvailabilityChanged);
    e.available = true;
    Raise(e);
  }
}

// --- interstitials

bool AdMediationSdk::IsInterstitialReady() {
  const AdSdkSettings* s = Settings();
  return *initialized_ && (s ? s->interstitialReady : *interstitialReady_);
}

void AdMediationSdk::LoadInterstitial() {
  ++interstitialRequests_;
  // Tested first because IsInterstitialReady() is also false before initialisation; this way the
  // load reports code 508 instead of a missing fill, 509.
  if (!*initialized_) Raise(Failure(AdEventKind::InterstitialLoadFailed, kNotInitialisedCode, "SDK not initialised"));
  else if (IsInterstitialReady()) Raise(Make(AdEventKind::InterstitialReady));
  else Raise(Failure(AdEventKind::InterstitialLoadFailed, kNoFillCode, "No fill"));
}

void AdMediationSdk::ShowInterstitial(const std::string& placement) {
  if (!IsInterstitialReady()) {
    Raise(Failure(AdEventKind::InterstitialShowFailed, kNoFillCode, "No ads to show", placement));
    return;
  }
  shown_.push_back("interstitial:" + placement);
  Raise(Make(AdEventKind::InterstitialOpened, placement));
  Raise(Make(AdEventKind::InterstitialShowSucceeded, placement));
  Raise(Impression("interstitial", placement));
  Raise(Make(AdEventKind::InterstitialClosed, placement));
}

// --- rewarded videos

bool AdMediationSdk::IsRewardedVideoAvailable() {
  const AdSdkSettings* s = Settings();
  return *initialized_ && (s ? s->rewardedReady : *rewardedReady_);
}

void AdMediationSdk::ShowRewardedVideo(const std::string& placement) {
  if (!IsRewardedVideoAvailable()) {
    Raise(Failure(AdEventKind::RewardedShowFailed, kNoFillCode, "No ads to show", placement));
    return;
  }
  const AdSdkSettings* s = Settings();
  const bool completes = s ? s->rewardedCompletes : *rewardedCompletes_;
  // The reward is settled before the first event goes out, so a hook that changes or removes the
  // settings during the show cannot alter it. A completed video raises six events, one cut short
  // raises four: opened, started, impression, closed.
  AdEvent reward = Make(AdEventKind::RewardedGranted, placement);
  reward.rewardName = s ? s->rewardName : "Coins";
  reward.rewardAmount = s ? s->rewardAmount : 100;

  shown_.push_back("rewarded:" + placement);
  Raise(Make(AdEventKind::RewardedOpened, placement));
  Raise(Make(AdEventKind::RewardedStarted, placement));
  Raise(Impression("rewarded_video", placement));
  if (completes) {
    Raise(Make(AdEventKind::RewardedEnded, placement));
    Raise(reward);
  }
  Raise(Make(AdEventKind::RewardedClosed, placement));
}

// --- banner

void AdMediationSdk::LoadBanner(const std::string& placement, BannerPosition position) {
  (void)position;
  const AdSdkSettings* s = Settings();
  if (!*initialized_) {
    Raise(Failure(AdEventKind::BannerLoadFailed, kNotInitialisedCode, "SDK not initialised", placement));
    return;
  }
  if (!(s ? s->bannerReady : *bannerReady_)) {
    Raise(Failure(AdEventKind::BannerLoadFailed, kNoFillCode, "No fill", placement));
    return;
  }
  bannerLoaded_ = true;
  Raise(Make(AdEventKind::BannerLoaded, placement));
}

void AdMediationSdk::DisplayBanner() {
  // Displaying a visible banner again records nothing, while display, hide, display records
  // "banner" twice.
  if (!*bannerLoaded_ || *bannerVisible_) return;
  bannerVisible_ = true;
  shown_.push_back("banner");
}

void AdMediationSdk::HideBanner() { bannerVisible_ = false; }

// Unlike hiding, this also drops the loaded state, so DisplayBanner() does nothing until
// LoadBanner() succeeds again.
void AdMediationSdk::DestroyBanner() {
  bannerLoaded_ = false;
  bannerVisible_ = false;
}

}  // namespace campus
