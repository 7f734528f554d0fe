#include <gmock/gmock.h>

#include "game/services/connectivity.h"
#include "game/services/cross_promo_views.h"
#include "game/services/services_fixture.h"
#include "game/services/vexo_ads.h"

using campus::AdMediationSdk;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class AdsTest : public servicestest::ServicesTest {
 protected:
  // The key has to be set before the frame, because start-up hands it to the SDK there; set later,
  // the SDK would start without it.
  VexoAdsManager* Manager() {
    campus::SceneNode* n = engine.CreateNode("Ads");
    auto* m = n->AddComponent<VexoAdsManager>();
    m->_appKey = "APP";
    Frames(1);
    return m;
  }
  /// A cross-promotion interstitial with a list of one game.
  CrossPromoInterstitial* CrossInterstitial() {
    campus::SceneNode* n = engine.CreateNode("Cross");
    campus::SceneNode* panel = n->CreateChild("Panel");
    panel->SetActive(false);
    auto* v = n->AddComponent<CrossPromoInterstitial>();
    v->_interstitialPanel = campus::Ref<campus::SceneNode>(panel);
    Frames(1);
    auto* sprite = engine.assets.CreateRuntimeSprite(1, 1, {0, 0, 0, 0});
    // Raises the loaded event by hand, so the view receives its list without any request to a
    // server.
    CrossPromotionServerController::onInterstitialLoaded->Call(
        {{"https://store.test/app?id=com.a", "com.a", campus::Ref<campus::SpriteAsset>(sprite)}});
    return v;
  }
};

TEST_F(AdsTest, StartUpInitialisesTheSdkWithTheBannerAndAFirstInterstitial) {
  Manager();
  EXPECT_TRUE(AdMediationSdk::IsInitialized());
  EXPECT_EQ(AdMediationSdk::AppKey(), "APP");
  EXPECT_TRUE(AdMediationSdk::BannerLoaded());
  EXPECT_EQ(AdMediationSdk::InterstitialRequests(), 1);
  EXPECT_TRUE(Has("VexoAdsManager: BannerLoaded placement=Vexo_Banner"));
  EXPECT_TRUE(Has("VexoAdsManager: InterstitialReady"));
}

// Each show schedules its own reload. The calls at 0 and 0.5 s fall due at 1.0 and 1.5 s, so the
// request count, 1 from start-up, reads 2 at 1.1 s and 3 at 1.6 s.
TEST_F(AdsTest, EveryInterstitialCallTriesAndReloadsOneRealSecondLater) {
  VexoAdsManager* m = Manager();
  engine.SetTimeScale(0);  // the reload runs on real time
  m->ShowInterstitial(PlaceholderName::Location4);
  Seconds(0.5);
  m->ShowInterstitial("Pause");
  EXPECT_THAT(AdMediationSdk::Shown(), ElementsAre("interstitial:Location4", "interstitial:Pause"));
  EXPECT_EQ(AdMediationSdk::InterstitialRequests(), 1);
  Seconds(0.6);
  EXPECT_EQ(AdMediationSdk::InterstitialRequests(), 2);
  Seconds(0.5);
  EXPECT_EQ(AdMediationSdk::InterstitialRequests(), 3);
  // A name that is no placement shows nothing.
  m->ShowInterstitial("Nowhere");
  EXPECT_EQ(AdMediationSdk::Shown().size(), 2u);
}

TEST_F(AdsTest, WithoutAPaidInterstitialThePromotionStandsInAndTheBannerMakesWay) {
  VexoAdsManager* m = Manager();
  CrossPromoInterstitial* cross = CrossInterstitial();
  // With no paid interstitial ready, the next request falls through to the promotion.
  AdMediationSdk::SetInterstitialReady(false);
  m->showBanner();
  EXPECT_TRUE(AdMediationSdk::BannerVisible());
  m->ShowInterstitial(PlaceholderName::RetryBtn);
  EXPECT_TRUE(cross->_interstitialPanel->activeSelf());
  EXPECT_TRUE(m->crossPromoInterstitialEnabled);
  // The banner was visible a moment ago; opening the promotion hides it without forgetting that
  // the game wants it shown.
  EXPECT_FALSE(AdMediationSdk::BannerVisible());
  // Asked for while the promotion is up: the banner waits for it to close.
  m->showBanner();
  EXPECT_FALSE(AdMediationSdk::BannerVisible());
  cross->hideInterstitial();
  EXPECT_FALSE(m->crossPromoInterstitialEnabled);
  EXPECT_TRUE(AdMediationSdk::BannerVisible());
  // Hidden by the game: opening and closing the promotion leaves it hidden.
  m->hideBanner();
  m->ShowInterstitial(PlaceholderName::RetryBtn);
  cross->hideInterstitial();
  EXPECT_FALSE(AdMediationSdk::BannerVisible());
  // The promotion took both RetryBtn requests, so neither may appear among the SDK's own shows.
  EXPECT_THAT(AdMediationSdk::Shown(), testing::Not(testing::Contains("interstitial:RetryBtn")));
}

TEST_F(AdsTest, RewardedVideosPayOnlyThroughTheirCallback) {
  VexoAdsManager* m = Manager();
  std::vector<std::string> calls;
  // Joins both callback arguments into one string, so a single comparison covers the state and the
  // tag.
  auto callback = [&](const std::string& state, const std::string& tag) { calls.push_back(state + "/" + tag); };
  EXPECT_TRUE(m->HasRewardedVideo());
  m->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, callback);
  // No frame runs between the show and this check: the reward callback has been called by the time
  // ShowRewardedVideo returns.
  EXPECT_THAT(calls, ElementsAre("incentivized_result_complete/Vexo_rewardedReceiveReward"));
  // Closed before the reward: no call.
  AdMediationSdk::SetRewardedCompletes(false);
  m->ShowRewardedVideo("MainMenuRewarded", callback);
  EXPECT_EQ(calls.size(), 1u);
  // None available: one line, and the callback is neither kept nor called.
  AdMediationSdk::SetRewardedReady(false);
  // Empties the log so that the exact match below sees just the lines of the refused request.
  campus::Log::Clear();
  m->ShowRewardedVideo(PlaceholderName::MainMenuRewarded, [&](const std::string&, const std::string&) {
    calls.push_back("never");
  });
  EXPECT_THAT(Lines(), ElementsAre("Rewarded_Video_Not_Available_OnMainMenuRewarded"));
  EXPECT_EQ(calls.size(), 1u);
  // Every SDK event is in the log, with its values.
  AdMediationSdk::SetRewardedReady(true);
  // The log was cleared after availability went off, so this line comes from switching it back on.
  EXPECT_TRUE(Has("VexoAdsManager: RewardedAvailabilityChanged available=True"));
}

// --- connectivity -----------------------------------------------------------------------------

class ConnectivityTest : public servicestest::ServicesTest {
 protected:
  // The server answers 200 by default; a test that wants failure goes offline or replaces the
  // answer afterwards. The popup member follows the newest watchdog when this is called more than
  // once.
  Internet_Check_Script* Watchdog() {
    server.Set("/probe", {200, "ok"});
    campus::SceneNode* n = engine.CreateNode("Connectivity");
    popup = n->CreateChild("Popup");
    auto* w = n->AddComponent<Internet_Check_Script>();
    w->internetPopup = campus::Ref<campus::SceneNode>(popup);
    w->probeURL = server.Url("/probe");
    Frames(1);
    return w;
  }
  // Counts requests made, not answers received: a probe that fails offline is included.
  int Probes() { return static_cast<int>(campus::WebClient::Records().size()); }
  campus::SceneNode* popup = nullptr;
};

TEST_F(ConnectivityTest, OfflineAtStartStopsPlayAfterTenSecondsUntilARetrySucceeds) {
  campus::WebClient::SetOffline(true);
  Internet_Check_Script* w = Watchdog();
  EXPECT_FALSE(popup->activeSelf());
  // Just short of the ten-second interval, so being offline from the start has not been noticed
  // yet.
  Seconds(9.8);
  EXPECT_EQ(Probes(), 0);
  EXPECT_EQ(engine.timeScale(), 1);
  Seconds(0.4);
  EXPECT_EQ(Probes(), 1);
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_EQ(engine.timeScale(), 0);
  // No further probe on its own; a retry while still offline keeps everything stopped.
  Seconds(30);
  // The interval runs on game time, which the popup has stopped, so waiting cannot bring another
  // probe and a retry is the way out.
  EXPECT_EQ(Probes(), 1);
  w->Retry_Btn_Clicked();
  // Gives the retry's request time to finish and its result to be applied.
  Frames(2);
  EXPECT_EQ(Probes(), 2);
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_EQ(engine.timeScale(), 0);
  // Back online: the retry lifts the popup and the cycle starts again.
  campus::WebClient::SetOffline(false);
  w->Retry_Btn_Clicked();
  Frames(2);
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_EQ(engine.timeScale(), 1);
  Seconds(10.2);
  // One probe at ten seconds, two retries, and one more ten seconds after the retry that
  // succeeded.
  EXPECT_EQ(Probes(), 4);
}

TEST_F(ConnectivityTest, ProbesRunOnGameTimeAndNoticeALostConnectionAtTheNextOne) {
  Watchdog();
  Seconds(10.2);
  EXPECT_EQ(Probes(), 1);
  EXPECT_FALSE(popup->activeSelf());
  // A minute of pause: no probe.
  engine.SetTimeScale(0);
  Seconds(60);
  EXPECT_EQ(Probes(), 1);
  engine.SetTimeScale(1);
  campus::WebClient::SetOffline(true);
  // The pause added no game time, so the clock stands near 19.7 s and the second probe is not due.
  // The next 0.7 s carries it past 20.
  Seconds(9.5);
  EXPECT_FALSE(popup->activeSelf());
  Seconds(0.7);
  EXPECT_EQ(Probes(), 2);
  EXPECT_TRUE(popup->activeSelf());
}

// A successful probe gives play back only where the popup took it: the pause panel's stop, a
// cutscene's slow motion stay as they are.
TEST_F(ConnectivityTest, ASuccessfulProbeLeavesOtherTimeScalesAlone) {
  Watchdog();
  Seconds(9.9);
  engine.SetTimeScale(0.25f);
  // Half a second at quarter speed is 0.125 s of game time: 9.9 becomes about 10.025, just enough
  // for the probe to fall due.
  Seconds(0.5);
  EXPECT_EQ(Probes(), 1);
  EXPECT_FLOAT_EQ(engine.timeScale(), 0.25f);
  EXPECT_FALSE(popup->activeSelf());
}

TEST_F(ConnectivityTest, AnErrorStatusOrASlowAnswerCountsAsOffline) {
  // The first answer fails by its status. The second has status 200 but is held back longer than
  // the 0.05 timeout set below.
  for (webtest::Answer a : {webtest::Answer{503, "busy"}, webtest::Answer{200, "late", "text/plain", 300}}) {
    Internet_Check_Script* w = Watchdog();
    // Replaces the good answer that Watchdog() has just put on the same path.
    server.Set("/probe", a);
    w->probeTimeout = 0.05f;
    // A retry probes at once, which spares the ten-second wait.
    w->Retry_Btn_Clicked();
    Frames(2);
    EXPECT_TRUE(popup->activeSelf());
    // Both passes share one engine, so the old watchdog has to be gone before the next is made,
    // and the time scale its popup set to 0 must be put back.
    engine.Destroy(w->node());
    Frames(1);
    engine.SetTimeScale(1);
  }
}

TEST(NativeUtilities, TheAlertGoesThroughThePluginAndRateUsOpensTheStorePage) {
  campus::Engine engine;
  // The store address is built from this identifier, as the last check shows.
  engine.device.packageIdentifier = "com.test.rate";
  VexoNativeAlert::showAlertBox("No connection");
  ASSERT_EQ(engine.device.nativeAlerts.size(), 1u);
  EXPECT_EQ(engine.device.nativeAlerts[0].plugin, "com.vexo.tamsel.vexonativepopup.VexoNativePopup");
  EXPECT_EQ(engine.device.nativeAlerts[0].message, "No connection");
  VexoNativeRateUs::openNativeRateUs();
  EXPECT_THAT(engine.device.openedUrls, ElementsAre("market://details?id=com.test.rate"));
}

}  // namespace
