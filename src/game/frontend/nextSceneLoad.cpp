#include "game/frontend/nextSceneLoad.h"

#include "game/core/playerPrefz.h"
#include "game/core/service_calls.h"
#include "game/core/statics_.h"
#include "platform/engine/engine.h"

CAMPUS_DEFINE_TYPE(nextSceneLoad) { CAMPUS_FIELD(delay_to_load); }

void nextSceneLoad::Created() {
  // Before anything in the next scene reads the store.
  playerPrefz::onceInADevice();
  playerPrefz::resumePassedMission();
  // The main scene opens on its menu.
  statics_::bd_mainMenuFirst = true;
  // The frame rate the game runs at, without waiting for the display.
  campus::Time& time = campus::EngineTime();
  time.targetFrameRate = targetFrameRate;
  time.vSyncCount = 0;
  // The cross-promotion icons of the loading screen.
  services::showIcons(crossPromoScreen::Loading);
}

void nextSceneLoad::Started() { StartRoutine(loadNext()); }

campus::Routine nextSceneLoad::loadNext() {
  // Without a delay the next scene comes at the end of the first frame (a wait, even of 0,
  // would hold it to the next one).
  if (delay_to_load > 0) co_await campus::wait(static_cast<double>(delay_to_load));
  campus::Engine& e = campus::engine();
  e.LoadScene(e.activeSceneIndex() + 1);
}
