// The headless ad mediation SDK: readiness switches, what was shown, and the events raised.

#include <string>
#include <vector>

#include "package_test_support.h"
#include "platform/packages/ads_sdk.h"

namespace pkgtest {
namespace {

using campus::AdEvent;
using campus::AdEventKind;
using campus::AdMediationSdk;

// Collects every event raised during a test in `events`, in order. The SDK is reached through
// static calls, so its state is not tied to a fixture object and has to be reset and unhooked
// around each test.
class AdsTest : public PackageTest {
 protected:
  void SetUp() override {
    // The list of shown ads survives even a relaunch, so without this the entries of an earlier
    // test would appear in Shown().
    AdMediationSdk::ClearRecords();
    campus::HookId id = AdMediationSdk::AddEventHook([this](const AdEvent& e) { events.push_back(e); });
    // The hook captures this fixture. Left registered, it would write into a destroyed object when
    // a later test raises an event.
    OnTearDown([id] { AdMediationSdk::RemoveEventHook(id); });
  }
  // Reduces the events to their names, so that a whole sequence can be compared at once and a
  // failure prints readable text.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> out;
    for (const AdEvent& e : events) out.push_back(campus::AdEventName(e.kind));
    return out;
  }
  // Adds a new node and component on each call, so a test calls it once and keeps the pointer.
  campus::AdSdkSettings* Settings() { return engine.CreateNode("Ads")->AddComponent<campus::AdSdkSettings>(); }
  std::vector<AdEvent> events;
};

// Showing an interstitial and loading a banner each report a failure event, while displaying a
// banner that was never loaded raises nothing. That is why three calls give two events.
TEST_F(AdsTest, NothingShowsBeforeInitialisation) {
  EXPECT_FALSE(AdMediationSdk::IsInterstitialReady());
  EXPECT_FALSE(AdMediationSdk::IsRewardedVideoAvailable());
  AdMediationSdk::ShowInterstitial("MainMenu");
  AdMediationSdk::LoadBanner("Vexo_Banner");
  AdMediationSdk::DisplayBanner();
  EXPECT_TRUE(AdMediationSdk::Shown().empty());
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"InterstitialShowFailed", "BannerLoadFailed"}));
}

TEST_F(AdsTest, InterstitialShowsWhenReadyAndRaisesItsEventsInOrder) {
  AdMediationSdk::Initialize("app-key");
  EXPECT_EQ(AdMediationSdk::AppKey(), "app-key");
  // Initialize raises events of its own, such as rewarded availability. Clearing them makes index
  // 0 the result of the load below.
  events.clear();
  AdMediationSdk::LoadInterstitial();
  ASSERT_TRUE(AdMediationSdk::IsInterstitialReady());
  AdMediationSdk::ShowInterstitial("Location4");
  AdMediationSdk::ShowInterstitial("Pause");  // readiness is not used up
  EXPECT_EQ(AdMediationSdk::Shown(), (std::vector<std::string>{"interstitial:Location4", "interstitial:Pause"}));
  ASSERT_GE(events.size(), 5u);
  const std::vector<std::string> kinds = Kinds();
  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 5),
            (std::vector<std::string>{"InterstitialReady", "InterstitialOpened", "InterstitialShowSucceeded",
                                      "ImpressionSucceeded", "InterstitialClosed"}));
  EXPECT_EQ(events[1].placement, "Location4");
  EXPECT_NE(events[3].impressionRaw.find("Location4"), std::string::npos);
  // Requests count loads, not shows: one load and two shows leave the count at 1.
  EXPECT_EQ(AdMediationSdk::InterstitialRequests(), 1);
}

// The component's fields are the live switches. Writing one takes effect at the next query without
// any notification, and the static setter changes the same field, so the two ways cannot disagree.
TEST_F(AdsTest, SettingsComponentFieldsSwitchReadiness) {
  AdMediationSdk::Initialize("k");
  campus::AdSdkSettings* settings = Settings();
  settings->interstitialReady = false;  // as `set /Ads AdSdkSettings.interstitialReady false`
  EXPECT_FALSE(AdMediationSdk::IsInterstitialReady());
  events.clear();
  AdMediationSdk::LoadInterstitial();
  AdMediationSdk::ShowInterstitial("RetryBtn");
  EXPECT_TRUE(AdMediationSdk::Shown().empty());
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"InterstitialLoadFailed", "InterstitialShowFailed"}));
  EXPECT_EQ(events[1].errorCode, 509);

  AdMediationSdk::SetInterstitialReady(true);  // the static setter writes the component too
  EXPECT_TRUE(settings->interstitialReady);
  EXPECT_TRUE(AdMediationSdk::IsInterstitialReady());
}

// Runs three videos: one that completes, one closed early and one that is not ready. The first two
// count as shown, because an early close withholds only the reward, and the third leaves no
// record.
TEST_F(AdsTest, RewardedVideoGrantsItsRewardOnlyWhenItCompletes) {
  AdMediationSdk::Initialize("k");
  campus::AdSdkSettings* settings = Settings();
  settings->rewardAmount = 100;
  settings->rewardName = "Cash";
  std::vector<AdEvent> granted;
  // This hook receives a single event kind and works beside the fixture's hook, which still sees
  // them all.
  campus::HookId id = AdMediationSdk::AddEventHook(AdEventKind::RewardedGranted,
                                                   [&](const AdEvent& e) { granted.push_back(e); });
  OnTearDown([id] { AdMediationSdk::RemoveEventHook(id); });

  AdMediationSdk::ShowRewardedVideo("MainMenuRewarded");
  ASSERT_EQ(granted.size(), 1u);
  EXPECT_EQ(granted[0].placement, "MainMenuRewarded");
  EXPECT_EQ(granted[0].rewardName, "Cash");
  EXPECT_EQ(granted[0].rewardAmount, 100);
  EXPECT_EQ(Kinds().back(), "RewardedClosed") << "closed after the reward";

  settings->rewardedCompletes = false;
  events.clear();
  AdMediationSdk::ShowRewardedVideo("MainMenuRewarded");
  EXPECT_EQ(granted.size(), 1u) << "closed before the reward";
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"RewardedOpened", "RewardedStarted", "ImpressionSucceeded",
                                               "RewardedClosed"}));

  settings->rewardedReady = false;
  events.clear();
  AdMediationSdk::ShowRewardedVideo("MainMenuRewarded");
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"RewardedShowFailed"}));
  EXPECT_EQ(AdMediationSdk::Shown(),
            (std::vector<std::string>{"rewarded:MainMenuRewarded", "rewarded:MainMenuRewarded"}));
}

// The first `true` comes from Initialize. The second SetRewardedReady(false) changes nothing and
// raises nothing, so the three calls add only two events.
TEST_F(AdsTest, AvailabilityChangesAreRaised) {
  AdMediationSdk::Initialize("k");
  AdMediationSdk::SetRewardedReady(false);
  AdMediationSdk::SetRewardedReady(false);
  AdMediationSdk::SetRewardedReady(true);
  std::vector<bool> seen;
  for (const AdEvent& e : events)
    if (e.kind == AdEventKind::RewardedAvailabilityChanged) seen.push_back(e.available);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

// A record is added when the banner goes from not visible to visible. Displaying it twice in a row
// counts once, and showing it again after hiding counts a second time. Hiding keeps the banner
// loaded, but destroying it does not, so the last display has no effect.
TEST_F(AdsTest, BannerIsRecordedEachTimeItAppears) {
  AdMediationSdk::Initialize("k");
  AdMediationSdk::DisplayBanner();  // nothing loaded yet
  EXPECT_FALSE(AdMediationSdk::BannerVisible());
  AdMediationSdk::LoadBanner("Vexo_Banner", campus::BannerPosition::Top);
  ASSERT_TRUE(AdMediationSdk::BannerLoaded());
  AdMediationSdk::DisplayBanner();
  AdMediationSdk::DisplayBanner();
  AdMediationSdk::HideBanner();
  EXPECT_FALSE(AdMediationSdk::BannerVisible());
  AdMediationSdk::DisplayBanner();
  EXPECT_EQ(AdMediationSdk::Shown(), (std::vector<std::string>{"banner", "banner"}));
  AdMediationSdk::DestroyBanner();
  AdMediationSdk::DisplayBanner();
  EXPECT_FALSE(AdMediationSdk::BannerVisible());
  EXPECT_EQ(AdMediationSdk::Shown().size(), 2u);
}

TEST_F(AdsTest, BannerWithoutFillFailsToLoad) {
  AdMediationSdk::Initialize("k");
  AdMediationSdk::SetBannerReady(false);
  events.clear();
  AdMediationSdk::LoadBanner("Vexo_Banner");
  EXPECT_FALSE(AdMediationSdk::BannerLoaded());
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"BannerLoadFailed"}));
}

// Events raised by name need no initialised SDK. An unknown name raises nothing and leaves one log
// entry that contains the name.
TEST_F(AdsTest, ScenariosRaiseAnyEventByName) {
  campus::AdSdkSettings* settings = Settings();
  std::string reason;
  ASSERT_TRUE(campus::InvokeOp(settings, "RaiseEvent", campus::Arg("InterstitialClicked"), reason)) << reason;
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"InterstitialClicked"}));
  const std::size_t before = campus::Log::Size();
  settings->RaiseEvent("NoSuchEvent");
  EXPECT_EQ(events.size(), 1u);
  ASSERT_EQ(campus::Log::Size(), before + 1);
  EXPECT_NE(campus::Log::Entries().back().message.find("NoSuchEvent"), std::string::npos);
}

TEST_F(AdsTest, ProcessStateResetsOnRelaunchButTheRecordsStay) {
  AdMediationSdk::Initialize("k");
  AdMediationSdk::ShowInterstitial("Quit");
  AdMediationSdk::SetInterstitialReady(false);
  std::string error;
  engine.Relaunch(&error);
  EXPECT_FALSE(AdMediationSdk::IsInitialized());
  // Readiness is false before initialisation whatever the switch says, so the SDK must be started
  // again before the default can be seen.
  AdMediationSdk::Initialize("k");
  EXPECT_TRUE(AdMediationSdk::IsInterstitialReady()) << "switches are back to their defaults";
  EXPECT_EQ(AdMediationSdk::Shown(), (std::vector<std::string>{"interstitial:Quit"}));
}

}  // namespace
}  // namespace pkgtest
