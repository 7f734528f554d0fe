/*
 * Swaps the race set and the on-foot world by switching both groups of objects and then firing
 * their events. carScene and afterCarScene mirror each other; continueWin hides the race root and
 * camera, brings the world back and leaves the pass to win1 after winDelay.
 */
#include "game/races/carRaceMissionFlowScript.h"

#include "game/core/gameController.h"

using campus::Ref;
using campus::SceneNode;

CAMPUS_DEFINE_TYPE(carRaceMissionFlowScript) {
  CAMPUS_FIELD(S_CarSceneThings);
  CAMPUS_FIELD(S_AfterCarSceneThings);
  CAMPUS_FIELD(carSceneG);
  CAMPUS_FIELD(vehicleCamGO);
  CAMPUS_OP(carScene);
  CAMPUS_OP(afterCarScene);
  CAMPUS_OP(RaceObject);
  CAMPUS_OP(continueWin);
  CAMPUS_OP(win1);
}


void carRaceMissionFlowScript::Created() { instance = Ref<carRaceMissionFlowScript>(this); }

void carRaceMissionFlowScript::carScene() {
  // The world is switched off before the race set is switched on.
  S_AfterCarSceneThings.SetAll(false);
  S_CarSceneThings.SetAll(true);
  // Copies: a call may change the lists it came from.
  const campus::SceneEvent off = S_AfterCarSceneThings.eventThingsOFF;
  const campus::SceneEvent on = S_CarSceneThings.eventThingsON;
  // Both events wait until both sets are switched, so their handlers meet the finished arrangement
  // and can still override parts of it.
  off.Invoke();
  on.Invoke();
}

void carRaceMissionFlowScript::afterCarScene() {
  S_AfterCarSceneThings.SetAll(true);
  S_CarSceneThings.SetAll(false);
  const campus::SceneEvent on = S_AfterCarSceneThings.eventThingsON;
  const campus::SceneEvent off = S_CarSceneThings.eventThingsOFF;
  on.Invoke();
  off.Invoke();
}

void carRaceMissionFlowScript::RaceObject(bool state) {
  campus::SetActive(carSceneG, state);
  campus::SetActive(vehicleCamGO, state);
}

void carRaceMissionFlowScript::continueWin() {
  campus::SetActive(carSceneG, false);
  campus::SetActive(vehicleCamGO, false);
  afterCarScene();
  InvokeLater("win1", winDelay);
}

void carRaceMissionFlowScript::win1() {
  // Without a live level controller the win is not reported.
  if (gameController* level = gameController::instance->Get()) level->LevelPassed_openWorld();
}
