#pragma once
// Shared pieces of the economy tests: a recorder standing in for analytics, ads, rewarded videos,
// cross-promotion and the character bridge's weapons, and small helpers to build UI nodes in code.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/links/ads.h"
#include "game/core/links/analytics.h"
#include "game/core/links/cross_promo.h"
#include "game/core/links/player_character.h"
#include "game/core/playerPrefz.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

namespace economytest {

constexpr float kFrame = 1.f / 60;

inline void RunFrames(campus::Engine& e, int frames) {
  for (int i = 0; i < frames; ++i) e.Tick(kFrame);
}

/// Records what the economy asks of the other subsystems.
class Recorder : public analyticsLink,
                 public adsLink,
                 public crossPromoLink,
                 public playerWeaponsLink {
 public:
  std::vector<std::string> events;
  std::vector<std::string> calls;
  /// The state a rewarded video reports back; empty: the callback is never called.
  std::string rewardedState = "incentivized_result_complete";

  void LogEvent(const std::string& name) override { events.push_back(name); }
  void hideBanner() override { calls.push_back("hideBanner"); }
  void showBanner() override { calls.push_back("showBanner"); }
  void ShowInterstitial(const std::string& placement) override { calls.push_back("interstitial:" + placement); }
  void ShowRewardedVideo(const std::string& placement, OnRewardedComplete callback) override {
    calls.push_back("rewarded:" + placement);
    if (!rewardedState.empty()) callback(rewardedState, "Vexo_rewardedReceiveReward");
  }
  void HideIcons() override { calls.push_back("HideIcons"); }
  void ShowIcons(crossPromoScreen s) override { calls.push_back("ShowIcons:" + std::to_string(static_cast<int>(s))); }
  void refreshWeapons() override { calls.push_back("refreshWeapons"); }
  void equipWeapon() override { calls.push_back("equipWeapon"); }
  void init_weapons() override { calls.push_back("init_weapons"); }

  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  int countEvent(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

/// Plugs the recorder into the links for one test; unplugs them all at the end.
class Linked {
 public:
  explicit Linked(Recorder* r, bool weapons = true) {
    coreLink<analyticsLink>::Provide([r] { return static_cast<analyticsLink*>(r); });
    coreLink<adsLink>::Provide([r] { return static_cast<adsLink*>(r); });
    coreLink<crossPromoLink>::Provide([r] { return static_cast<crossPromoLink*>(r); });
    if (weapons) coreLink<playerWeaponsLink>::Provide([r] { return static_cast<playerWeaponsLink*>(r); });
  }
  ~Linked() {
    coreLink<analyticsLink>::Provide({});
    coreLink<adsLink>::Provide({});
    coreLink<crossPromoLink>::Provide({});
    coreLink<playerWeaponsLink>::Provide({});
  }
  Linked(const Linked&) = delete;
};

inline campus::SceneNode* Child(campus::SceneNode* parent, const std::string& name, bool active = true) {
  campus::SceneNode* n = parent->CreateChild(name);
  n->SetActive(active);
  return n;
}

inline campus::TextLabel* Label(campus::SceneNode* parent, const std::string& name) {
  return Child(parent, name)->AddComponent<campus::TextLabel>();
}

inline campus::ImageWidget* Image(campus::SceneNode* parent, const std::string& name) {
  return Child(parent, name)->AddComponent<campus::ImageWidget>();
}

inline bool Shown(const campus::SceneNode* n) { return n && n->activeSelf(); }

}  // namespace economytest
