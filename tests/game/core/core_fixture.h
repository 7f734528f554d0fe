#pragma once
// Shared fixture of the gameplay-core tests: a recorder standing in for every linked subsystem
// and a builder of small gameplay scenes made in code.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/core/gameController.h"
#include "game/core/gameUIController.h"
#include "game/core/level_completer.h"
#include "game/core/missionDescriptions.h"
#include "game/core/playerPrefz.h"
#include "game/core/links/ads.h"
#include "game/core/links/analytics.h"
#include "game/core/links/cross_promo.h"
#include "game/core/links/cutscenes.h"
#include "game/core/links/dialogue.h"
#include "game/core/links/mission_markers.h"
#include "game/core/links/player_manager.h"
#include "game/core/links/scene_flow.h"
#include "game/core/statics_.h"
#include "game/core/timeController.h"
#include "platform/engine/engine.h"

namespace coretest {

constexpr float kFrame = 1.f / 60;

/// Stands in for ads, analytics, cross-promotion, mission markers, dialogue, scene flow, player
/// manager and cutscenes, recording every call in order.
class Recorder : public adsLink,
                 public analyticsLink,
                 public crossPromoLink,
                 public missionMarkersLink,
                 public dialogueLink,
                 public sceneFlowLink,
                 public playerManagerLink,
                 public cutscenesLink {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> events;
  bool iconsShown = false;
  bool bannerShown = true;

  void hideBanner() override {
    note("hideBanner");
    bannerShown = false;
  }
  void showBanner() override {
    note("showBanner");
    bannerShown = true;
  }
  void ShowInterstitial(const std::string& placement) override { note("interstitial:" + placement); }
  void LogEvent(const std::string& name) override { events.push_back(name); }
  void HideIcons() override {
    note("HideIcons");
    iconsShown = false;
  }
  void ShowIcons(crossPromoScreen s) override {
    note("ShowIcons:" + std::to_string(static_cast<int>(s)));
    iconsShown = true;
  }
  void rearmMarkers() override { note("rearmMarkers"); }
  void missionFailed_f() override { note("missionFailed_f"); }
  void Mission_Direct_Play(int n) override { note("Mission_Direct_Play:" + std::to_string(n)); }
  void Triggered(campus::SceneNode*) override { note("markerTriggered"); }
  void Untriggered(campus::SceneNode*) override { note("markerUntriggered"); }
  void initialize_for_next_level() override { note("initialize_for_next_level"); }
  campus::SceneNode* TalkButton() override { return nullptr; }
  campus::SceneNode* SkipButton() override { return nullptr; }
  campus::SceneNode* TalkLabel() override { return nullptr; }
  campus::SceneNode* PlayerNode() override { return nullptr; }
  void restartGameButton() override { note("restartGameButton"); }
  void mainMenuButton() override { note("mainMenuButton"); }
  void playerDamgToggle(bool val) override { note(std::string("playerDamgToggle:") + (val ? "true" : "false")); }

  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  int countEvent(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
  void clear() {
    calls.clear();
    events.clear();
  }

 private:
  void note(const std::string& c) { calls.push_back(c); }
};

/// Plugs a recorder into every core link (or unplugs them all) for one test.
class LinkedServices {
 public:
  explicit LinkedServices(Recorder* r, bool withCutscenes = false) {
    coreLink<adsLink>::Provide([r] { return static_cast<adsLink*>(r); });
    coreLink<analyticsLink>::Provide([r] { return static_cast<analyticsLink*>(r); });
    coreLink<crossPromoLink>::Provide([r] { return static_cast<crossPromoLink*>(r); });
    coreLink<missionMarkersLink>::Provide([r] { return static_cast<missionMarkersLink*>(r); });
    coreLink<dialogueLink>::Provide([r] { return static_cast<dialogueLink*>(r); });
    coreLink<sceneFlowLink>::Provide([r] { return static_cast<sceneFlowLink*>(r); });
    coreLink<playerManagerLink>::Provide([r] { return static_cast<playerManagerLink*>(r); });
    if (withCutscenes) coreLink<cutscenesLink>::Provide([r] { return static_cast<cutscenesLink*>(r); });
  }
  ~LinkedServices();
  LinkedServices(const LinkedServices&) = delete;
};

/// Unplugs every core link (the subsystems are absent).
void UnlinkAll();

/// A mission stage controller that records what the completer asks of it.
class RecordingStages : public missionStageController {
  CAMPUS_TYPE(RecordingStages, missionStageController)

 public:
  int starts = 0, cleanups = 0, target = 3;
  std::vector<campus::SceneNode*> triggers;
  void Start1() override { ++starts; }
  void Triggered(campus::SceneNode* t) override { triggers.push_back(t); }
  void saferMethod() override { ++cleanups; }
  int stageKillTarget() const override { return target; }
};

/// What a built gameplay scene contains. Pointers stay valid until the scene is reloaded.
struct GameScene {
  gameController* level = nullptr;
  gameUIController* hud = nullptr;
  timeController* timer = nullptr;
  missionDescriptions* catalogue = nullptr;
  campus::SceneNode* player = nullptr;
  campus::SceneNode* failedPanel = nullptr;
  campus::SceneNode* pauseBtn = nullptr;
  campus::SceneNode* miniMap = nullptr;
  campus::SceneNode* pausePanel = nullptr;
  campus::SceneNode* objectivePanel = nullptr;
  campus::SceneNode* fireButton = nullptr;
  campus::SceneNode* autoFireButton = nullptr;
  campus::SceneNode* timerUI = nullptr;
  std::vector<campus::SceneNode*> panels;
  std::vector<campus::SceneNode*> controls;
  std::vector<campus::SceneNode*> mapThings;
  campus::TextLabel* failText = nullptr;
  campus::TextLabel* rewardText = nullptr;
  campus::TextLabel* missionEndText = nullptr;
  campus::TextLabel* timeText = nullptr;
  campus::SoundEmitter* music = nullptr;
  campus::SoundEmitter* jingles = nullptr;
  campus::SoundEmitter* click = nullptr;
  campus::MinimapView* minimapView = nullptr;

  std::string failMessage() const { return failText ? failText->text : "<no label>"; }
};

/// How to build the scene.
struct SceneOptions {
  bool hud = true;
  bool timer = true;
  int panelCount = 4;
  bool startFromObjective = false;
  /// Level times of mode 1 (level n at index n - 1); empty: no level table at all.
  std::vector<int> levelTimes = std::vector<int>(15, 60);
  /// Catalogue entries {reward, title}; empty: no catalogue in the scene.
  std::vector<std::pair<int, std::string>> catalogue{};
  /// Called with the detached roots before they are attached (extra nodes, completers).
  std::function<void(campus::Engine&, std::vector<std::unique_ptr<campus::SceneNode>>&, GameScene&)> extra{};
};

/// Builds the gameplay scene into the engine as one scene load.
GameScene BuildGameScene(campus::Engine& e, const SceneOptions& options = {});

/// Makes build index 0 the scene above, so LoadScene and Relaunch rebuild it; `out` is refreshed
/// at every load.
void UseGameSceneProvider(campus::Engine& e, GameScene& out, SceneOptions options = {});

/// Runs frames until `seconds` of real time have passed.
void RunFor(campus::Engine& e, double seconds, float frame = kFrame);

}  // namespace coretest
