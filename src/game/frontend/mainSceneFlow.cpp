#include "game/frontend/mainSceneFlow.h"

#include <string>

#include "game/core/gameUIController.h"
#include "game/core/statics_.h"
#include "game/core/links/cross_promo.h"
#include "game/core/service_calls.h"
#include "game/core/links/player_manager.h"
#include "game/core/links/scene_flow.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using campus::Ref;
using campus::SceneNode;

namespace {

const bool linked = [] {
  coreLink<sceneFlowLink>::Provide([]() -> sceneFlowLink* { return mainSceneFlow::instance->Get(); });
  coreLink<loadingPanelLink>::Provide([]() -> loadingPanelLink* { return mainSceneFlow::instance->Get(); });
  return true;
}();

}  // namespace

CAMPUS_DEFINE_TYPE(mainSceneFlow) {
  CAMPUS_FIELD(Cutome_Player);
  CAMPUS_FIELD(environment);
  CAMPUS_FIELD(lp);
  CAMPUS_FIELD(S_MAINMENU);
  CAMPUS_FIELD(S_GAMEPLAY);
  CAMPUS_OP(startProcedure);
  CAMPUS_OP(closeLoadingPanel);
  CAMPUS_OP(restartGameButton);
  CAMPUS_OP(mainMenuButton);
  CAMPUS_OP(restartGameButton_MissionTryAgain);
  CAMPUS_OP(ToSplash);
  CAMPUS_OP(commonBeforeRestart);
}

void mainSceneFlow::Created() {
  // The environment comes on.
  if (SceneNode* env = environment.Get()) env->SetActive(true);
  // Time runs again (a pause before the reload may have stopped it).
  campus::engine().SetTimeScale(1);
  // This flow becomes the one others reach.
  instance = Ref<mainSceneFlow>(this);
  // The loading panel goes.
  closeLoadingPanel(true);
  // Menu or play, as the flags left by the last reload choose.
  startProcedure();
}

void mainSceneFlow::Started() { StartRoutine(hidePanelSoon()); }

campus::Routine mainSceneFlow::hidePanelSoon() {
  co_await campus::wait(panelHideDelay);
  closeLoadingPanel(false);
}

SceneNode* mainSceneFlow::loadingPanel() {
  if (!lp && node()->childCount() > 0) lp = Ref<SceneNode>(node()->GetChild(0));
  return lp.Get();
}

void mainSceneFlow::closeLoadingPanel(bool val) {
  if (SceneNode* panel = loadingPanel()) panel->SetActive(val);
}

void mainSceneFlow::startProcedure() {
  if (statics_::bd_mainMenuFirst) {
    showMenu();
    services::showIcons(crossPromoScreen::MainMenu);
    return;
  }
  statics_::playGameBoolz = true;
  showWorld();
  services::hideIcons();
}

void mainSceneFlow::showMenu() {
  campus::SetActive(S_GAMEPLAY.arrayThings, false);
  campus::SetActive(S_MAINMENU.arrayThings, true);
  S_GAMEPLAY.eventThingsOFF.Invoke();
  S_MAINMENU.eventThingsON.Invoke();
}

void mainSceneFlow::showWorld() {
  if (campus::Component* custom = Cutome_Player.Get()) {
    std::string reason;
    if (!campus::InvokeOp(custom, "ActiveCutome", {}, reason))
      campus::Log::Error("mainSceneFlow: Cutome_Player on " + custom->node()->Path() + ": " + reason);
  }
  campus::SetActive(S_GAMEPLAY.arrayThings, true);
  campus::SetActive(S_MAINMENU.arrayThings, false);
  S_GAMEPLAY.eventThingsON.Invoke();
  S_MAINMENU.eventThingsOFF.Invoke();
}

void mainSceneFlow::commonBeforeRestart() {
  if (playerLocationLink* player = coreLink<playerLocationLink>::Find()) player->funcSaveLoc();
  if (gameUIController* hud = gameUIController::instance->Get()) hud->pauseB_After();
}

void mainSceneFlow::restartGameButton() { reload(reloadKind::playAgain); }

void mainSceneFlow::mainMenuButton() { reload(reloadKind::toMenu); }

void mainSceneFlow::restartGameButton_MissionTryAgain() { reload(reloadKind::retry); }

void mainSceneFlow::reload(reloadKind kind) {
  // What every reload does first: the shared clean-up, then the loading panel.
  commonBeforeRestart();
  closeLoadingPanel(true);
  // The flags the reloaded scene chooses by.
  if (kind == reloadKind::toMenu) {
    statics_::playGameBoolz = false;
    statics_::bd_mainMenuFirst = true;
  } else if (kind == reloadKind::retry) {
    statics_::playGameBoolz = false;
    statics_::bd_mainMenuFirst = false;
  }
  // Free what the scene held, then load it again.
  campus::Engine& e = campus::engine();
  e.UnloadUnusedAssets();
  e.CollectGarbage();
  e.LoadScene(e.activeSceneIndex());
  // The cross-promotion icons for the screen the reload leads to.
  if (kind == reloadKind::playAgain) services::hideIcons();
  else if (kind == reloadKind::retry) services::showIcons(crossPromoScreen::MainMenu);
}

void mainSceneFlow::ToSplash() {
  campus::Engine& e = campus::engine();
  e.UnloadUnusedAssets();
  e.CollectGarbage();
  e.LoadScene(loadingSceneIndex);
}
