#pragma once
// One round of the wave combat kit and its parts: timed checkpoints that request enemies,
// weighted spawn entries, an optional preparation stage and boss, and how the round ends.
// Configuration comes from the scene; the underscored fields are the round's run-time state.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/node.h"
#include "platform/engine/reflect.h"
#include "platform/engine/routine.h"

namespace campus::rounds {

class RoundManager;
struct RoundRef;

/// How a round ends: when its own course is over, when a round-end trigger is touched, both,
/// or when all its enemies are dead.
CAMPUS_ENUM(ProgressType, TimeUp = 0, WhenTriggered = 1, WaitForTrigger = 2, EnemiesKilled = 3)

/// A weighted spawn entry: what to spawn and how likely it is picked among its list.
struct RoundObjectSpawner {
  CAMPUS_RECORD(RoundObjectSpawner)
  Ref<SceneNode> Template;
  float Weight = 0;
};

/// Picks an entry by weight against `totalWeight` with the engine's random source: with one
/// entry that entry; otherwise the first entry at which a uniform draw in [0, total] minus the
/// weights so far reaches 0. nullptr when there are no entries or the draw selects none (the
/// totals only grow, so a draw can land past the sum of the weights).
const RoundObjectSpawner* PickByWeight(const std::vector<RoundObjectSpawner>& entries, float totalWeight);

/// A timed stage of a round that requests enemies at a rate and chance.
struct RoundCheckpoint {
  CAMPUS_RECORD(RoundCheckpoint)
  float CheckpointTime = 10;  // seconds left; counted down in place
  float EnemySpawnChance = 1;
  float TimeBetweenEnemySpawns = 0.5f;
  bool LimitEnemyCount = false;
  int MaxEnemies = 0;
  std::vector<RoundObjectSpawner> RoundEnemies;
  float _totalWeight = 0;  // added to whenever the checkpoint begins
  float _currentTime = 0;  // seconds since the last spawn
  int _currentEnemyCount = 0;

  /// The checkpoint begins: spawn clock and count reset, its weights added to the total.
  void Enter();
  /// One frame: requests an enemy when one is due.
  void Execute();

  int CheckpointTimeInSeconds() const;
  int CheckpointTimeInMinutes() const;
  /// "mm:ss" of the time left, e.g. 01:15 for 75.5 seconds.
  std::string CheckpointTimeInMinutesSeconds() const;

 private:
  void SpawnEnemy();
};

/// One round: an optional preparation stage, checkpoints in order, an optional boss. Its
/// manager enters it, runs `Execute` every frame until `RoundOver`, then exits it. Everything
/// it does outside itself goes out as events on the kit's bus.
struct Round {
  CAMPUS_RECORD(Round)
  std::vector<RoundCheckpoint> Checkpoints;
  bool HasPreperationTime = true;
  int PreperationTime = 10;  // seconds; counted down in place
  bool SpawnObjectsDuringPreperaionTime = true;
  int NumberOfObjectsToSpawn = 0;
  std::vector<RoundObjectSpawner> PreperationTimeObjects;
  bool DestroyPreviousRoundEnemiesOnRoundStart = false;
  bool DestroyEnemiesOnRoundEnd = false;
  bool RoundHasBoss = false;
  Ref<SceneNode> RoundBossTemplate;
  float BossCountdown = 0;  // whole seconds; counted down in place
  bool OnlySpawnBossWhenAllEnemiesKilled = false;
  bool DestroyOtherEnemiesWhenBossCountdownBegins = false;
  bool DestroyOtherEnemiesWhenBossSpawns = false;
  ProgressType RoundProgressType = ProgressType::TimeUp;
  int _currentCheckpoint = -1;
  bool _inPreparation = true;
  float _totalPrepObjectWeight = 0;  // added to at every preparation start
  bool _bossSpawned = false;
  bool _bossQueued = false;
  float _roundTime = 0;  // seconds left: the checkpoint times summed at entry
  bool _roundEndTriggered = false;
  bool _timeUp = false;  // the round's own course is over
  Ref<RoundManager> _manager;
  int _remainingEnemies = 0;

  void Enter(RoundManager& manager);
  void Execute();
  void Exit();
  bool RoundOver() const;

  /// Start of the preparation stage (rounds with one): event, supplies, log.
  void OnPreperationStart();
  /// End of the preparation stage.
  void OnPreparationOver();

  void TriggerRoundEnd() { _roundEndTriggered = true; }
  void BossKilled();
  void TimeUp();
  void RegisterEnemySpawned() { ++_remainingEnemies; }
  void RegisterEnemyKilled() { --_remainingEnemies; }
  /// Starts the boss sequence: the countdown and then the boss request, run as a routine on
  /// the manager.
  void QueueBossSpawn();

  /// The checkpoint running now, or nullptr before the first and after the last.
  RoundCheckpoint* CurrentCheckpoint();
  const RoundCheckpoint* CurrentCheckpoint() const;
  bool InPreperation() const { return _inPreparation; }
  float RoundTime() const { return _roundTime; }
  int RoundTimeInSeconds() const;
  int RoundTimeInMinutes() const;
  /// "mm:ss" of the time left, e.g. 01:15 for 75.5 seconds.
  std::string RoundTimeInMinutesSeconds() const;
  /// Preparation seconds (for a round with a preparation stage) plus the round time left.
  float RoundTotalTime() const;
  RoundManager* Manager() const { return _manager.Get(); }
  int RemainingEnemies() const { return _remainingEnemies; }

 private:
  /// A boss counts only when its template is set.
  bool HasBoss() const;
  void AdvanceCheckpoint();
  void SpawnPreperationObjects();
  void LogRoundMessage(const std::string& message) const;
  static Routine BossSequence(RoundRef round);
};

/// Names one round of a manager across frames, where a plain pointer could dangle (the
/// manager's rounds may be reassigned). Reads as none once the manager or the round is gone.
struct RoundRef {
  Ref<RoundManager> manager;
  int index = -1;

  Round* Get() const;
  explicit operator bool() const { return Get() != nullptr; }
  /// The round entered by its manager; none for a round that no manager holds.
  static RoundRef Of(const Round& round);
};

}  // namespace campus::rounds
