#pragma once
// Shared fixture of the gameplay-core tests: the service recorder standing in for every linked
// subsystem, and a small gameplay scene made in code.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/gameController.h"
#include "game/core/gameUIController.h"
#include "game/core/level_completer.h"
#include "game/core/missionDescriptions.h"
#include "game/core/playerPrefz.h"
#include "game/core/statics_.h"
#include "game/core/timeController.h"
#include "platform/engine/engine.h"
#include "support/service_recorder.h"

namespace coretest {

constexpr float kFrame = 1.f / 60;

/// Stands in for ads, analytics, cross-promotion, mission markers, dialogue, scene flow, player
/// manager and cutscenes, recording every call in order.
using Recorder = testsupport::ServiceRecorder;

/// Plugs a recorder into every core link but the cutscenes for one test (a test that wants a
/// cutscene controller plugs testsupport::Plugged<cutscenesLink> beside it).
using LinkedServices = testsupport::Plugged<adsLink, analyticsLink, crossPromoLink, missionMarkersLink, dialogueLink,
                                            sceneFlowLink, playerManagerLink>;

/// Unplugs every core link (the subsystems are absent).
inline void UnlinkAll() {
  testsupport::Unplug<adsLink, analyticsLink, crossPromoLink, missionMarkersLink, dialogueLink, sceneFlowLink,
                      playerManagerLink, cutscenesLink>();
}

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
