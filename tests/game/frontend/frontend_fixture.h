#pragma once
// Shared fixture of the front-end tests: the service recorder standing in for ads, analytics,
// cross-promotion and the player manager, a probe component for scene events, and a two-scene
// game built in code (build index 0 the loading screen, 1 the main scene with menu and world).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/statics_.h"
#include "game/frontend/mainMenu.h"
#include "game/frontend/mainSceneFlow.h"
#include "game/frontend/missionSelection_UI.h"
#include "game/frontend/nextSceneLoad.h"
#include "game/frontend/ui_new_pause.h"
#include "platform/engine/engine.h"
#include "support/service_recorder.h"

namespace fronttest {

constexpr float kFrame = 1.f / 60;

/// Stands in for the ad manager, analytics, cross-promotion and the player manager.
using Recorder = testsupport::ServiceRecorder;

/// Plugs a recorder into those links for one test and unplugs them afterwards.
using Linked = testsupport::Plugged<adsLink, analyticsLink, crossPromoLink, playerLocationLink>;

/// Notes the calls scene events make on it, and what the store held when it was created.
class eventProbe : public campus::Component {
  CAMPUS_TYPE(eventProbe, campus::Component)

 public:
  static inline campus::Static<std::vector<std::string>> notes{};
  /// OPENLEVELS and "initOnce" presence at creation.
  int openLevelsAtCreation = -1;
  bool initialisedAtCreation = false;
  void Note(std::string what) { notes->push_back(what); }
  void Created() override;
};

/// Stands in for the character customization: counts ActiveCutome calls.
class customProbe : public campus::Component {
  CAMPUS_TYPE(customProbe, campus::Component)

 public:
  int activations = 0;
  void ActiveCutome() { ++activations; }
};

/// The main scene's parts. Pointers stay valid until the next load; the game refreshes them.
struct MainScene {
  mainSceneFlow* flow = nullptr;
  campus::SceneNode* loadingPanel = nullptr;
  campus::SceneNode* environment = nullptr;
  campus::SceneNode* menuRoot = nullptr;
  campus::SceneNode* world = nullptr;
  campus::SceneNode* marker = nullptr;  // a world node tests hide to see whether a load happened
  eventProbe* probe = nullptr;
  mainMenu* menu = nullptr;
  campus::SceneNode* menuLoading = nullptr;
  campus::SceneNode* exitPanel = nullptr;
  campus::SceneNode* moreGamesPanel = nullptr;
  campus::ImageWidget* musicImage = nullptr;
  campus::ImageWidget* soundImage = nullptr;
  campus::SoundEmitter* click = nullptr;
  campus::SoundMixer* master = nullptr;
  campus::SoundMixer* controller = nullptr;
  cameraTransitionsMainMenu* shots = nullptr;
  missionSelection_UI* missions = nullptr;
  campus::SceneNode* missionList = nullptr;
  std::vector<campus::SceneNode*> rows;
  campus::TextLabel* missionTitle = nullptr;
  campus::TextLabel* missionDetail = nullptr;
  campus::TextLabel* missionCash = nullptr;
  ui_new_pause* pause = nullptr;
  campus::SceneNode* pausePanel = nullptr;
  campus::SceneNode* finger = nullptr;
  campus::SceneNode* backdrop = nullptr;
  campus::TextLabel* pauseCash = nullptr;
  std::vector<campus::SceneNode*> subPanels;
  campus::SceneNode* subPanelsParent = nullptr;
};

/// How the game is built.
struct GameOptions {
  float delayToLoad = 0.5f;
  int rows = 5;
  /// Catalogue titles of missions 1, 2, ...
  std::vector<std::string> titles{"Bully Hunt", "Library Run", "Night Watch", "Race Day", "Final Exam"};
};

/// Build index 0: the loading screen; 1: the main scene (refreshing `out` at every load).
/// Loads index 0 at once.
void UseGame(campus::Engine& e, MainScene& out, GameOptions options = {});

/// Runs frames until `seconds` of real time have passed.
void RunFor(campus::Engine& e, double seconds);

}  // namespace fronttest
