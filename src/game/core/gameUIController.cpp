#include "game/core/gameUIController.h"

#include "game/core/gameController.h"
#include "game/core/links/ads.h"
#include "game/core/links/analytics.h"
#include "game/core/links/cross_promo.h"
#include "game/core/links/cutscenes.h"
#include "game/core/links/player_manager.h"
#include "game/core/links/scene_flow.h"
#include "game/core/service_calls.h"
#include "game/core/statics_.h"
#include "game/core/timeController.h"
#include "platform/engine/engine.h"

using campus::Ref;
using campus::SceneNode;

CAMPUS_DEFINE_TYPE(gameUIController) {
  CAMPUS_FIELD(timeText);
  CAMPUS_FIELD(GP_things);
  CAMPUS_FIELD(PauseMenu_things);
  CAMPUS_FIELD(panels);
  CAMPUS_FIELD(orderPause);
  CAMPUS_FIELD(orderPass);
  CAMPUS_FIELD(objectivePanel);
  CAMPUS_FIELD(objectiveText);
  CAMPUS_FIELD(miniMap);
  CAMPUS_FIELD(pauseBtn);
  CAMPUS_FIELD(startFromObjective);
  CAMPUS_FIELD(fireButton);
  CAMPUS_FIELD(autoFireButton);
  CAMPUS_FIELD(autoFire1);
  CAMPUS_FIELD(autoFire2);
  CAMPUS_FIELD(PausePanel);
  CAMPUS_FIELD(miniScript);
  CAMPUS_FIELD(TextFailMessage);
  CAMPUS_FIELD(RewardText);
  CAMPUS_FIELD(MissionEndText);
  CAMPUS_FIELD(actionButton);
  CAMPUS_FIELD(screen);
  CAMPUS_OP(win);
  CAMPUS_OP(timeFail);
  CAMPUS_OP(healthFail);
  CAMPUS_OP(drownFail);
  CAMPUS_OP(hideControls);
  CAMPUS_OP(showControls);
  CAMPUS_OP(actionHideShow);
  CAMPUS_OP(mainMenuButton);
  CAMPUS_OP(pauseB_After);
  CAMPUS_OP(hideShowPanels);
  CAMPUS_OP(setTextFailMessage);
  CAMPUS_OP(autoFireF2);
  CAMPUS_OP(timeScl0);
  CAMPUS_OP(OK);
  CAMPUS_OP(pauseButton);
  CAMPUS_OP(resumeButton);
  CAMPUS_OP(resumeButtonPausePanel);
  CAMPUS_OP(MapButton);
  CAMPUS_OP(MainMenuButton);
  CAMPUS_OP(confirmationToMain_yes);
  CAMPUS_OP(confirmationToMain_no);
  CAMPUS_OP(restartButton);
  CAMPUS_OP(nextLevelButton);
  CAMPUS_OP(openWorld_missionComplete);
  CAMPUS_OP(openWorld_missionFailed);
  CAMPUS_OP(openWorld_missionFailed_andToMain);
  CAMPUS_OP(autoFireFunction);
  CAMPUS_OP(skipButton);
  CAMPUS_OP(showActionButton);
  CAMPUS_OP(hideControls_DIALS);
  CAMPUS_OP(showControls_DIALS);
  CAMPUS_OP(setObjectiveText);
  CAMPUS_OP(setRewardText);
  CAMPUS_OP(setMissionEndText);
}

namespace {

using services::logEvent;
using services::hideBanner;
using services::showBanner;
using services::interstitial;
using services::hideIcons;

void setTimeScale(float s) { campus::engine().SetTimeScale(s); }

// Service calls, each skipped while its service is absent.
void showGamePlayIcons() { services::showIcons(crossPromoScreen::GamePlay); }
void playerDamageable(bool val) {
  if (auto* manager = coreLink<playerManagerLink>::Find()) manager->playerDamgToggle(val);
}
sceneFlowLink* sceneFlow() { return coreLink<sceneFlowLink>::Find(); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifecycle

void gameUIController::Created() {
  if (instance.get()) {
    campus::engine().Destroy(node());
    return;
  }
  instance = Ref<gameUIController>(this);
  if (startFromObjective) {
    // Not 0: the world holds almost still behind the objective panel.
    setTimeScale(objectiveTimeScale);
    campus::SetActive(objectivePanel, true);
    hideControls();
    screen = screenStates::Objective;
  } else {
    setTimeScale(1);
    campus::SetActive(objectivePanel, false);
    showControls();
    screen = screenStates::Playing;
  }
}

void gameUIController::Started() { autoFireF2(statics_::AUTO_FIRE); }

void gameUIController::Frame() { campus::SetText(timeText, std::to_string(timeController::timeI.get())); }

// ---------------------------------------------------------------------------------------------
// Controls, panels and messages

void gameUIController::showGameplayControls(bool visible) { campus::SetActive(GP_things, visible); }

void gameUIController::hideControls() {
  showGameplayControls(false);
  hideIcons();
}

void gameUIController::showControls() {
  showGameplayControls(true);
  campus::SetActive(pauseBtn, true);
}

void gameUIController::hideControls_DIALS() { showGameplayControls(false); }
void gameUIController::showControls_DIALS() { showGameplayControls(true); }

void gameUIController::actionHideShow(bool b) { campus::SetActive(actionButton, b); }
void gameUIController::showActionButton() { campus::SetActive(actionButton, true); }

void gameUIController::hideShowPanels(int num) {
  hideBanner();
  SceneNode* parent = panels.Get();
  if (!parent) return;
  // Take the children as they stand: a panel's own activation must not change the walk.
  std::vector<Ref<SceneNode>> children;
  for (const auto& child : parent->children()) children.emplace_back(child.get());
  for (int i = 0; i < static_cast<int>(children.size()); ++i) {
    if (i == num) {
      campus::SetActive(children[static_cast<std::size_t>(i)], true);
      showGamePlayIcons();
    } else {
      campus::SetActive(children[static_cast<std::size_t>(i)], false);
      if (num == 1) hideIcons();
    }
  }
}

void gameUIController::win() {
  hideShowPanels(orderPass);
  if (SceneNode* parent = panels.Get())
    if (SceneNode* complete = parent->GetChild(1)) complete->SetActive(true);  // fixed index 1
  hideControls();
  showGamePlayIcons();
  hideBanner();
  screen = screenStates::Complete;
}

void gameUIController::setTextFailMessage(const std::string& msg) {
  if (!TextFailMessage) TextFailMessage = campus::engine().FindByName("TextFailedMessage");
  SceneNode* target = TextFailMessage.Get();
  if (!target) return;
  if (auto* label = target->GetComponent<campus::TextLabel>()) label->SetText(msg);
}

void gameUIController::failureMessage(const std::string& msg) {
  setTextFailMessage(msg);
  hideControls();
  showGamePlayIcons();
}

void gameUIController::timeFail() { failureMessage("Time is over !"); }
void gameUIController::healthFail() { failureMessage("Player is dead !"); }
void gameUIController::drownFail() { failureMessage("Player is drowned !"); }

void gameUIController::setObjectiveText(const std::string& obj) { campus::SetText(objectiveText, obj); }
void gameUIController::setRewardText(const std::string& msg) { campus::SetText(RewardText, msg); }
void gameUIController::setMissionEndText(const std::string& msg) { campus::SetText(MissionEndText, msg); }

// ---------------------------------------------------------------------------------------------
// Minimap views

void gameUIController::minimapSmall() {
  if (campus::MinimapView* view = miniScript.Get()) view->ShowSmall();
}

void gameUIController::minimapFullScreen() {
  if (campus::MinimapView* view = miniScript.Get()) view->ShowFullScreen();
}

void gameUIController::pauseB_After() { minimapSmall(); }

// ---------------------------------------------------------------------------------------------
// Objective, pause, resume and map

void gameUIController::OK() {
  campus::SetActive(objectivePanel, false);
  setTimeScale(1);
  resumeButton();
}

void gameUIController::pauseButton() {
  logEvent("Pause_btn_click");
  campus::SetActive(pauseBtn, false);
  setTimeScale(0);
  hideControls();
  campus::SetActive(miniMap, false);
  campus::SetActive(PausePanel, true);
  hideBanner();
  interstitial("Pause");
  showGamePlayIcons();
  screen = screenStates::Paused;
}

void gameUIController::resumeButton() {
  // A resume within the map's first half second must not be followed by its slow-down.
  CancelInvoke("timeScl0");
  setTimeScale(1);
  playerDamageable(true);
  minimapSmall();
  campus::SetActive(PauseMenu_things, false);
  showControls();
  hideShowPanels(noPanel);
  campus::SetActive(PausePanel, false);
  campus::SetActive(miniMap, true);
  showBanner();
  hideIcons();
  screen = screenStates::Playing;
}

void gameUIController::resumeButtonPausePanel() {
  CancelInvoke("timeScl0");
  campus::SetActive(PausePanel, false);
  showBanner();
  setTimeScale(1);
  campus::SetActive(pauseBtn, true);
  playerDamageable(true);
  minimapSmall();
  campus::SetActive(PauseMenu_things, false);
  campus::SetActive(miniMap, true);
  showControls();
  hideShowPanels(noPanel);
  hideIcons();
  screen = screenStates::Playing;
}

void gameUIController::MapButton() {
  playerDamageable(false);
  minimapFullScreen();
  hideShowPanels(orderPause + noPanel);  // matches no panel: hides them all
  hideControls();
  campus::SetActive(PauseMenu_things, true);
  InvokeLater("timeScl0", mapSlowDownDelay);
  hideIcons();
  logEvent("Map_btn_click");
  screen = screenStates::Map;
}

void gameUIController::timeScl0() { setTimeScale(mapTimeScale); }

// ---------------------------------------------------------------------------------------------
// Main menu, restart, next

void gameUIController::mainMenuButton() {
  if (screen != screenStates::ConfirmMainMenu) screenBeforeConfirm_ = screen;
  hideShowPanels(confirmationPanel);
  screen = screenStates::ConfirmMainMenu;
}

void gameUIController::MainMenuButton() { mainMenuButton(); }

void gameUIController::confirmationToMain_no() {
  hideShowPanels(noPanel);
  if (screen == screenStates::ConfirmMainMenu) screen = screenBeforeConfirm_;
}

void gameUIController::confirmationToMain_yes() {
  minimapSmall();
  campus::SetActive(PausePanel, false);
  showBanner();
  interstitial("HomeBtn");
  if (auto* flow = sceneFlow()) flow->mainMenuButton();
  hideIcons();
}

void gameUIController::restartButton() {
  interstitial("RetryBtn");
  hideIcons();
  showBanner();
  if (auto* flow = sceneFlow()) flow->restartGameButton();
  logEvent("Restart_btn_click");
}

void gameUIController::nextLevelButton() {
  interstitial("Level_Start");
  campus::Engine& e = campus::engine();
  e.UnloadUnusedAssets();
  e.CollectGarbage();
  // A linear pass does not advance the mission: the reloaded level starts from the stored one.
  if (e.activeSceneIndex() >= 0) e.LoadScene(e.activeSceneIndex());
  hideIcons();
  logEvent("Next_btn_click");
}

// ---------------------------------------------------------------------------------------------
// Open-world continue buttons

void gameUIController::openWorld_missionComplete() {
  setTimeScale(1);
  hideShowPanels(10);
  showControls();
  resumeButton();
  showBanner();
  campus::SetActive(pauseBtn, true);
  if (gameController* level = gameController::instance->Get()) level->resumeGameAfterMission();
  interstitial("Level_Start");
  logEvent("Next_btn_click");
}

void gameUIController::openWorld_missionFailed() {
  setTimeScale(1);
  hideShowPanels(10);
  showControls();
  resumeButton();
  if (gameController* level = gameController::instance->Get()) level->resumeGameAfterMissionFailed();
}

void gameUIController::openWorld_missionFailed_andToMain() {
  openWorld_missionFailed();
  if (auto* flow = sceneFlow()) flow->mainMenuButton();
}

// ---------------------------------------------------------------------------------------------
// Auto-fire and cutscene skip

void gameUIController::autoFireF2(bool bVal) {
  statics_::AUTO_FIRE = bVal;
  campus::SetActive(fireButton, !bVal);
  if (SceneNode* toggle = autoFireButton.Get())
    if (auto* image = toggle->GetComponent<campus::ImageWidget>()) image->sprite = bVal ? autoFire1 : autoFire2;
}

void gameUIController::autoFireFunction() { autoFireF2(!statics_::AUTO_FIRE.get()); }

void gameUIController::skipButton() {
  if (coreLink<cutscenesLink>::Find()) setTimeScale(skipTimeScale);
}
