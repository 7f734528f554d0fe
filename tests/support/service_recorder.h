#pragma once
// One stand-in for every service a game subsystem reaches through game/core/links: ads,
// analytics, cross-promotion, mission markers, dialogue, scene flow, the player manager and
// character bridge, and cutscenes. It records each call in order so a test can check what the
// subsystem under test asked of the others; Plugged makes it the provider of the chosen links
// for one scope.

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/links/ads.h"
#include "game/core/links/analytics.h"
#include "game/core/links/cross_promo.h"
#include "game/core/links/cutscenes.h"
#include "game/core/links/dialogue.h"
#include "game/core/links/mission_markers.h"
#include "game/core/links/player_character.h"
#include "game/core/links/player_manager.h"
#include "game/core/links/scene_flow.h"

namespace testsupport {

/// Records the calls made on the linked services: analytics events in `events`, everything else
/// in `calls` as "name" or "name:argument".
class ServiceRecorder : public adsLink,
                        public analyticsLink,
                        public crossPromoLink,
                        public missionMarkersLink,
                        public dialogueLink,
                        public sceneFlowLink,
                        public playerManagerLink,
                        public playerLocationLink,
                        public playerWeaponsLink,
                        public cutscenesLink {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> events;
  /// Whether the last cross-promotion call showed the icons, and the last banner call the banner.
  bool iconsShown = false;
  bool bannerShown = true;
  /// The state a rewarded video reports back; empty: the callback is never called.
  std::string rewardedState = "incentivized_result_complete";

  // Ads.
  void hideBanner() override {
    note("hideBanner");
    bannerShown = false;
  }
  void showBanner() override {
    note("showBanner");
    bannerShown = true;
  }
  void ShowInterstitial(const std::string& placement) override { note("interstitial:" + placement); }
  void ShowRewardedVideo(const std::string& placement, OnRewardedComplete callback) override {
    note("rewarded:" + placement);
    if (!rewardedState.empty()) callback(rewardedState, "Vexo_rewardedReceiveReward");
  }
  // Analytics.
  void LogEvent(const std::string& name) override { events.push_back(name); }
  // Cross-promotion.
  void HideIcons() override {
    note("HideIcons");
    iconsShown = false;
  }
  void ShowIcons(crossPromoScreen s) override {
    note(std::string("ShowIcons:") + screenName(s));
    iconsShown = true;
  }
  // Mission markers.
  void rearmMarkers() override { note("rearmMarkers"); }
  void missionFailed_f() override { note("missionFailed_f"); }
  void Mission_Direct_Play(int n) override { note("Mission_Direct_Play:" + std::to_string(n)); }
  void Triggered(campus::SceneNode*) override { note("markerTriggered"); }
  void Untriggered(campus::SceneNode*) override { note("markerUntriggered"); }
  // Dialogue: a controller without a dialogue box.
  void initialize_for_next_level() override { note("initialize_for_next_level"); }
  campus::SceneNode* TalkButton() override { return nullptr; }
  campus::SceneNode* SkipButton() override { return nullptr; }
  campus::SceneNode* TalkLabel() override { return nullptr; }
  campus::SceneNode* PlayerNode() override { return nullptr; }
  // Scene flow.
  void restartGameButton() override { note("restartGameButton"); }
  void mainMenuButton() override { note("mainMenuButton"); }
  // Player manager and character bridge.
  void playerDamgToggle(bool val) override { note(std::string("playerDamgToggle:") + (val ? "true" : "false")); }
  void funcSaveLoc() override { note("funcSaveLoc"); }
  void refreshWeapons() override { note("refreshWeapons"); }
  void equipWeapon() override { note("equipWeapon"); }
  void init_weapons() override { note("init_weapons"); }

  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  int countEvent(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
  void clear() {
    calls.clear();
    events.clear();
  }

  static const char* screenName(crossPromoScreen s) {
    switch (s) {
      case crossPromoScreen::MainMenu: return "MainMenu";
      case crossPromoScreen::Loading: return "Loading";
      case crossPromoScreen::GamePlay: return "GamePlay";
      case crossPromoScreen::ItemSelection: return "ItemSelection";
    }
    return "other";
  }

 private:
  void note(const std::string& c) { calls.push_back(c); }
};

/// Unplugs the links of Apis: their subsystems are absent until something provides them again.
template <class... Apis>
void Unplug() {
  (coreLink<Apis>::Provide(nullptr), ...);
}

/// Makes a recorder the provider of each of Apis for one scope and unplugs them at its end.
/// Links not named keep whatever provides them.
template <class... Apis>
class Plugged {
 public:
  explicit Plugged(ServiceRecorder* r) { (coreLink<Apis>::Provide([r] { return static_cast<Apis*>(r); }), ...); }
  ~Plugged() { Unplug<Apis...>(); }
  Plugged(const Plugged&) = delete;
  Plugged& operator=(const Plugged&) = delete;
};

}  // namespace testsupport
