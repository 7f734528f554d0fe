#pragma once
// gameController: the level controller, hub of a gameplay scene. It reads and clamps the current
// mission at load, primes the countdown, and is the one place where a level or open-world
// mission ends: it decides the outcome once, pays the reward, opens the next mission, plays the
// closing jingle and hands the result to the HUD.

#include <string>
#include <vector>

#include "game/core/links/player_character.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"

/// Why a level failed; the HUD shows a reason for three of them.
CAMPUS_ENUM(failiures, nothingJustFail = 0, timeFail = 1, healthFail = 2, crashFail = 3, drowned = 4)

/// The level controller of the loaded gameplay scene (a later duplicate destroys its own node).
class gameController : public campus::Component, public playerCharacterUser {
  CAMPUS_TYPE(gameController, campus::Component)

 public:
  /// One level of the level table.
  struct levelData {
    CAMPUS_RECORD(levelData)
    int time = 0;  // seconds allowed
    std::string description;
  };
  /// The levels of one mode, level n at index n - 1.
  struct levelsD {
    CAMPUS_RECORD(levelsD)
    std::vector<levelData> lData;
  };

  /// Missions run 1 to this; a higher stored mission wraps to 1 at the next load.
  static constexpr int lastMission = 15;
  /// Countdown primed when the level table has no entry for the loaded level (the countdown's
  /// own initial value).
  static constexpr float defaultLevelTime = 100.f;
  /// Delay between the player's death and the failure panel, in game seconds.
  static constexpr float deathFailDelay = 5.f;

  static inline campus::Static<campus::Ref<gameController>> instance{};
  /// The current level or mission has ended; every ending but LevelFailed refuses to run again.
  static inline campus::Static<bool> GamePlayOver{false};
  /// Set by the open-world endings and consumed by the first resume call.
  static inline campus::Static<bool> pressOnlyOneTime{false};

  int MODE_LEVELS = 1;
  int currentLevel = 0;
  int enemyKilled = 0;
  int enemyTotal = 100;
  campus::Ref<campus::SceneNode> currentPlayer;
  /// Follows the character the customization made the player.
  void usePlayerCharacter(campus::SceneNode* character) override {
    currentPlayer = campus::Ref<campus::SceneNode>(character);
  }
  campus::Ref<campus::SoundEmitter> bgSound;
  float soundVol = 1;
  /// Closing jingles: 0 failure, 1 success.
  std::vector<campus::Ref<campus::SoundClip>> soundsList;
  campus::Ref<campus::SoundEmitter> finalSoundAS;
  campus::Ref<campus::SoundEmitter> buttonSound;
  campus::Ref<campus::SceneNode> failedPanel;
  campus::Ref<campus::SceneNode> pauseBtn;
  campus::Ref<campus::SceneNode> miniMap;
  /// Level table, one entry per mode (mode m at index m - 1).
  std::vector<levelsD> LD;

  void Created() override;
  void Started() override;

  // Endings.
  void LevelPassed();
  void LevelPassed_openWorld();
  void LevelFailed(failiures condition);
  void LevelFailed_openWorld();
  void resumeGameAfterMission();
  void resumeGameAfterMissionFailed();
  void all_static_zero();
  /// After `time1` game seconds, LevelFailed(conditon).
  void delayGameOver(float time1, failiures conditon);

  // Scene-bindable operations.
  void playButtonSound();
  void soundLow();
  void recoverSound();
  void setEnemyTotal(int num);
  void oneEnemyDown();
  void delayLevelComplete(float time1);
  void invokePass();
  void setPosition(campus::SceneNode* trans);
  void playFSound(int x);

  /// The character package reported the player's death: without a respawn the level fails
  /// five game seconds later; with one the package respawns the player and nothing follows.
  static void playerDeathReported(bool respawnConfigured);

  /// The formula reward of a level: level × 50 + 100.
  static int levelReward(int level) { return level * 50 + 100; }

 private:
  campus::Routine startUp();
  campus::Routine gameOverAfter(float time1, failiures conditon);
  void primeTimer();
  void openNextMission();
};
