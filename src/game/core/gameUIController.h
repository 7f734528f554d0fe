#pragma once
// gameUIController: the HUD of a gameplay scene: touch controls, pause button, minimap, timer
// text, objective panel, pause panel and map view, result panels, failure message, auto-fire
// toggle and context action button. Its buttons lead back into the level controller, the main
// scene flow and the services (ads, analytics, cross-promotion), each skipped when absent.

#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"
#include "platform/packages/minimap.h"


/// The HUD of the loaded gameplay scene (a later duplicate destroys its own node).
class gameUIController : public campus::Component {
  CAMPUS_TYPE(gameUIController, campus::Component)

 public:
  /// What the HUD is showing; each state has its timeScale (see docs/core.md).
  CAMPUS_NESTED_ENUM(screenStates, Objective, Playing, Paused, Map, Complete, Failed, ConfirmMainMenu)

  static constexpr float objectiveTimeScale = 0.00001f;
  static constexpr float mapTimeScale = 0.035f;
  static constexpr float skipTimeScale = 1.5f;
  /// Game seconds between opening the map and the slow-down behind it.
  static constexpr float mapSlowDownDelay = 0.5f;
  /// Panel index of the go-to-main-menu confirmation; 10 and 100 match no panel.
  static constexpr int confirmationPanel = 3;
  static constexpr int noPanel = 100;

  static inline campus::Static<campus::Ref<gameUIController>> instance{};

  campus::Ref<campus::TextLabel> timeText;
  std::vector<campus::Ref<campus::SceneNode>> GP_things;
  std::vector<campus::Ref<campus::SceneNode>> PauseMenu_things;
  /// Parent of the result panels; child i is panel i.
  campus::Ref<campus::SceneNode> panels;
  int orderPause = 0;
  int orderPass = 1;
  campus::Ref<campus::SceneNode> objectivePanel;
  campus::Ref<campus::TextLabel> objectiveText;
  campus::Ref<campus::SceneNode> miniMap;
  campus::Ref<campus::SceneNode> pauseBtn;
  bool startFromObjective = false;
  campus::Ref<campus::SceneNode> fireButton;
  campus::Ref<campus::SceneNode> autoFireButton;
  campus::Ref<campus::SpriteAsset> autoFire1;  // shown while auto-fire is on
  campus::Ref<campus::SpriteAsset> autoFire2;  // shown while it is off
  campus::Ref<campus::SceneNode> PausePanel;
  campus::Ref<campus::MinimapView> miniScript;
  campus::Ref<campus::SceneNode> TextFailMessage;
  campus::Ref<campus::TextLabel> RewardText;
  campus::Ref<campus::TextLabel> MissionEndText;
  campus::Ref<campus::SceneNode> actionButton;
  screenStates screen = screenStates::Playing;

  void Created() override;
  void Started() override;
  void Frame() override;

  // Called by other parts of the game.
  void win();
  void timeFail();
  void healthFail();
  void drownFail();
  void hideControls();
  void showControls();
  void actionHideShow(bool b);
  void mainMenuButton();
  void pauseB_After();
  void hideShowPanels(int num);
  void setTextFailMessage(const std::string& msg);
  void autoFireF2(bool bVal);
  void timeScl0();

  // Buttons and scene events.
  void OK();
  void pauseButton();
  void resumeButton();
  void resumeButtonPausePanel();
  void MapButton();
  void MainMenuButton();
  void confirmationToMain_yes();
  void confirmationToMain_no();
  void restartButton();
  void nextLevelButton();
  void openWorld_missionComplete();
  void openWorld_missionFailed();
  void openWorld_missionFailed_andToMain();
  void autoFireFunction();
  void skipButton();
  void showActionButton();
  void hideControls_DIALS();
  void showControls_DIALS();
  void setObjectiveText(const std::string& obj);
  void setRewardText(const std::string& msg);
  void setMissionEndText(const std::string& msg);

 private:
  void failureMessage(const std::string& msg);
  void minimapSmall();
  void minimapFullScreen();
  void showGameplayControls(bool visible);

  screenStates screenBeforeConfirm_ = screenStates::Playing;
};
