#include "game/core/gameController.h"

#include "game/core/characterProfile.h"
#include "game/core/gameUIController.h"
#include "game/core/level_completer.h"
#include "game/core/links/ads.h"
#include "game/core/links/analytics.h"
#include "game/core/links/dialogue.h"
#include "game/core/links/mission_markers.h"
#include "game/core/missionDescriptions.h"
#include "game/core/playerPrefz.h"
#include "game/core/service_calls.h"
#include "game/core/statics_.h"
#include "game/core/timeController.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

using campus::Log;
using campus::Ref;
using campus::SceneNode;

CAMPUS_DEFINE_RECORD(gameController::levelData) {
  CAMPUS_FIELD(time);
  CAMPUS_FIELD(description);
}

CAMPUS_DEFINE_RECORD(gameController::levelsD) { CAMPUS_FIELD(lData); }

CAMPUS_DEFINE_TYPE(gameController) {
  CAMPUS_FIELD(MODE_LEVELS);
  CAMPUS_FIELD(currentLevel);
  CAMPUS_FIELD(enemyKilled);
  CAMPUS_FIELD(enemyTotal);
  CAMPUS_FIELD(currentPlayer);
  CAMPUS_FIELD(bgSound);
  CAMPUS_FIELD(soundVol);
  CAMPUS_FIELD(soundsList);
  CAMPUS_FIELD(finalSoundAS);
  CAMPUS_FIELD(buttonSound);
  CAMPUS_FIELD(failedPanel);
  CAMPUS_FIELD(pauseBtn);
  CAMPUS_FIELD(miniMap);
  CAMPUS_FIELD(LD);
  CAMPUS_OP(LevelPassed);
  CAMPUS_OP(LevelPassed_openWorld);
  CAMPUS_OP(LevelFailed);
  CAMPUS_OP(LevelFailed_openWorld);
  CAMPUS_OP(resumeGameAfterMission);
  CAMPUS_OP(resumeGameAfterMissionFailed);
  CAMPUS_OP(all_static_zero);
  CAMPUS_OP(playButtonSound);
  CAMPUS_OP(soundLow);
  CAMPUS_OP(recoverSound);
  CAMPUS_OP(setEnemyTotal);
  CAMPUS_OP(oneEnemyDown);
  CAMPUS_OP(delayLevelComplete);
  CAMPUS_OP(invokePass);
  CAMPUS_OP(setPosition);
  CAMPUS_OP(playFSound);
}

namespace {

using services::logEvent;
using services::hideBanner;

gameUIController* hud() { return gameUIController::instance->Get(); }
void rearmMission() {
  if (auto* markers = coreLink<missionMarkersLink>::Find()) markers->rearmMarkers();
  if (auto* dialogue = coreLink<dialogueLink>::Find()) dialogue->initialize_for_next_level();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Scene load and start

void gameController::Created() {
  // A pass left on its complete panel (the game went back to the menu, or quit) counts as
  // continued before the current mission is read.
  playerPrefz::resumePassedMission();
  // A current mission of 0 or below becomes 1 before anything reads it.
  if (playerPrefz::getCurrentLevel(MODE_LEVELS) <= 0) playerPrefz::setCurrentLevel(MODE_LEVELS, 1);
  // Singleton: a duplicate removes itself and does nothing more.
  if (instance.get()) {
    campus::engine().Destroy(node());
    return;
  }
  instance = Ref<gameController>(this);
  // A fresh level: not over, no kills counted yet.
  all_static_zero();
  // The stored mission.
  currentLevel = playerPrefz::getCurrentLevel(MODE_LEVELS);
  // Missions run 1 to 15; the wrap of a sixteenth is written to the store.
  if (currentLevel > lastMission) {
    playerPrefz::setCurrentLevel(MODE_LEVELS, 1);
    currentLevel = playerPrefz::getCurrentLevel(MODE_LEVELS);
  }
  // The level's time limit from the level data.
  primeTimer();
}

void gameController::primeTimer() {
  const int mode = MODE_LEVELS - 1;
  const int level = currentLevel - 1;
  if (mode >= 0 && mode < static_cast<int>(LD.size())) {
    const auto& levels = LD[static_cast<std::size_t>(mode)].lData;
    if (level >= 0 && level < static_cast<int>(levels.size())) {
      timeController::time = static_cast<float>(levels[static_cast<std::size_t>(level)].time);
      return;
    }
  }
  Log::Warning("gameController: no level table entry for mode " + std::to_string(MODE_LEVELS) + " level " +
               std::to_string(currentLevel) + "; the countdown starts from " +
               std::to_string(static_cast<int>(defaultLevelTime)) + " s");
  timeController::time = defaultLevelTime;
}

void gameController::Started() { StartRoutine(startUp()); }

campus::Routine gameController::startUp() {
  co_await campus::wait(0.01);
  co_await campus::wait(0.8);
  currentPlayer = statics_::currentPlayer.get();
}

// ---------------------------------------------------------------------------------------------
// Endings

void gameController::openNextMission() {
  if (currentLevel >= playerPrefz::getOpenLevels()) playerPrefz::setOpenLevels(currentLevel + 1);
}

void gameController::LevelPassed() {
  if (GamePlayOver) return;
  if (campus::SoundEmitter* music = bgSound.Get()) music->Stop();
  playFSound(1);
  GamePlayOver = true;
  // The pass's writes are saved together: never the mission opened without its reward.
  campus::StoreBatch outcome(campus::Store());
  openNextMission();
  const int reward = levelReward(currentLevel);
  playerPrefz::addCash(reward);
  if (gameUIController* ui = hud()) {
    campus::SetText(ui->RewardText, std::to_string(reward) + "$");
    ui->win();
  }
}

void gameController::LevelPassed_openWorld() {
  if (GamePlayOver) return;
  GamePlayOver = true;
  pressOnlyOneTime = true;
  playFSound(1);  // the background music keeps playing
  // The pass is saved as one step: the mission opened, the reward and charm paid and the pass
  // remembered until Continue, so that a quit or a crash on the complete panel neither replays
  // the mission nor pays it twice.
  campus::StoreBatch outcome(campus::Store());
  openNextMission();

  gameUIController* ui = hud();
  const int mission = playerPrefz::getCurrentLevel(1);
  const missionDescriptions* catalogue = missionDescriptions::instance->Get();
  const missionDescriptions::desc* entry = catalogue ? catalogue->entryOf(mission) : nullptr;
  if (catalogue && !entry)
    Log::Warning("missionDescriptions: no entry for mission " + std::to_string(mission) +
                 "; paying the level reward instead");
  if (entry) {
    playerPrefz::addCash(entry->reward);
    if (ui) {
      campus::SetText(ui->RewardText, std::to_string(entry->reward));
      campus::SetText(ui->MissionEndText, entry->title);
    }
  } else {
    const int reward = levelReward(currentLevel);
    playerPrefz::addCash(reward);
    if (ui) campus::SetText(ui->RewardText, std::to_string(reward) + "$");
  }

  if (mission > 1) characterProfile::increase_charm();  // the first mission gives no charm
  campus::Store().SetInt(progressKeys::passedMission, mission);
  if (ui) ui->win();
  missionMarkersLink::currentlyInMission = false;
}

void gameController::LevelFailed(failiures condition) {
  // No GamePlayOver test: a failure after a pass (drowning) still shows the panel.
  campus::SetActive(pauseBtn, false);
  campus::engine().SetTimeScale(0);
  gameUIController* ui = hud();
  if (ui) ui->hideControls();
  campus::SetActive(miniMap, false);
  campus::SetActive(failedPanel, true);
  hideBanner();
  missionMarkersLink::currentlyInMission = false;
  if (campus::SoundEmitter* music = bgSound.Get()) music->Stop();
  playFSound(0);
  GamePlayOver = true;
  if (!ui) return;
  ui->screen = gameUIController::screenStates::Failed;
  switch (condition) {
    case failiures::timeFail: ui->timeFail(); break;
    case failiures::drowned: ui->drownFail(); break;
    case failiures::healthFail: ui->healthFail(); break;
    default: break;  // the panel without a reason
  }
}

void gameController::LevelFailed_openWorld() {
  if (GamePlayOver) return;
  campus::StoreBatch outcome(campus::Store());  // the failure's writes are saved as one step
  missionMarkersLink::currentlyInMission = false;
  GamePlayOver = true;
  pressOnlyOneTime = true;
  playFSound(0);
  if (auto* markers = coreLink<missionMarkersLink>::Find()) markers->missionFailed_f();
}

void gameController::resumeGameAfterMission() {
  if (!pressOnlyOneTime) return;
  pressOnlyOneTime = false;
  const int mission = playerPrefz::getCurrentLevel(MODE_LEVELS);
  logEvent("Mission_" + std::to_string(mission) + "_Complete");
  {
    campus::StoreBatch batch(campus::Store());
    playerPrefz::setCurrentLevel(MODE_LEVELS, mission + 1);
    campus::Store().DeleteKey(progressKeys::passedMission);
  }
  // Follow the new mission: the next pass in this scene must open the mission after it, not
  // compare the open-missions count against the mission read when the scene was loaded.
  currentLevel = mission + 1;
  rearmMission();
}

void gameController::resumeGameAfterMissionFailed() {
  if (!pressOnlyOneTime) return;
  pressOnlyOneTime = false;
  campus::StoreBatch outcome(campus::Store());
  if (level_completer_multi* completer = level_completer_multi::instance->Get()) completer->safeEnd();
  logEvent("Mission_" + std::to_string(playerPrefz::getCurrentLevel(MODE_LEVELS)) + "_Failed");
  rearmMission();
}

void gameController::all_static_zero() {
  GamePlayOver = false;
  enemyKilled = 0;
  enemyTotal = 100;
}

void gameController::delayGameOver(float time1, failiures conditon) { StartRoutine(gameOverAfter(time1, conditon)); }

campus::Routine gameController::gameOverAfter(float time1, failiures conditon) {
  co_await campus::wait(time1);
  LevelFailed(conditon);
}

void gameController::playerDeathReported(bool respawnConfigured) {
  if (respawnConfigured) return;
  if (gameController* level = instance->Get()) level->delayGameOver(deathFailDelay, failiures::healthFail);
}

// ---------------------------------------------------------------------------------------------
// Scene-bindable operations

void gameController::playButtonSound() {
  if (!statics_::sound) return;
  if (campus::SoundEmitter* click = buttonSound.Get()) click->Play();
}

void gameController::soundLow() {
  if (campus::SoundEmitter* music = bgSound.Get()) music->volume = soundVol * 0.25f;
  InvokeLater("recoverSound", 2);
}

void gameController::recoverSound() {
  if (campus::SoundEmitter* music = bgSound.Get()) music->volume = soundVol;
}

void gameController::setEnemyTotal(int num) { enemyTotal = num; }

void gameController::oneEnemyDown() { ++enemyKilled; }

void gameController::delayLevelComplete(float time1) { InvokeLater("LevelPassed", time1); }

void gameController::invokePass() {
  campus::engine().SendNamedMessage(*node(), "LevelPassed");
  if (SceneNode* player = currentPlayer.Get()) campus::engine().SendNamedMessage(*player, "LevelPassed");
}

void gameController::setPosition(SceneNode* trans) {
  SceneNode* player = currentPlayer.Get();
  if (!player || !trans) return;
  player->SetPosition(trans->position());
  player->SetRotation(trans->rotation());
}

void gameController::playFSound(int x) {
  campus::SoundEmitter* emitter = finalSoundAS.Get();
  if (!emitter) return;
  if (x < 0 || x >= static_cast<int>(soundsList.size())) return;  // no such jingle
  emitter->clip = soundsList[static_cast<std::size_t>(x)];
  // Before the player is known the jingle plays where the emitter stands.
  if (SceneNode* player = currentPlayer.Get()) emitter->node()->SetPosition(player->position());
  emitter->Play();
}
