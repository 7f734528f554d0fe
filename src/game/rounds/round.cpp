/*
 * Runs one wave round as a state machine and announces its steps on the event bus. Enter resets
 * state and starts the first checkpoint, OnPreparationOver lifts the hold on Execute, and Execute
 * then runs the clocks while the current checkpoint decides when to request an enemy. After the
 * last checkpoint the round either finishes its course or hands over to a boss routine on the
 * manager, which BossKilled later concludes. The count of remaining enemies gates both a held-back
 * boss and the ending by kills. Spawning and destroying are only requested here, through events.
 */
#include "game/rounds/round.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/engine.h"
#include "game/rounds/round_event_catalogue.h"
#include "game/rounds/round_manager.h"

namespace campus::rounds {

CAMPUS_DEFINE_RECORD(RoundObjectSpawner) {
  CAMPUS_FIELD(Template);
  CAMPUS_FIELD(Weight);
}

CAMPUS_DEFINE_RECORD(RoundCheckpoint) {
  CAMPUS_FIELD(CheckpointTime);
  CAMPUS_FIELD(EnemySpawnChance);
  CAMPUS_FIELD(TimeBetweenEnemySpawns);
  CAMPUS_FIELD(LimitEnemyCount);
  CAMPUS_FIELD(MaxEnemies);
  CAMPUS_FIELD(RoundEnemies);
  CAMPUS_FIELD(_totalWeight);
  CAMPUS_FIELD(_currentTime);
  CAMPUS_FIELD(_currentEnemyCount);
}

CAMPUS_DEFINE_RECORD(Round) {
  CAMPUS_FIELD(Checkpoints);
  CAMPUS_FIELD(HasPreperationTime);
  CAMPUS_FIELD(PreperationTime);
  CAMPUS_FIELD(SpawnObjectsDuringPreperaionTime);
  CAMPUS_FIELD(NumberOfObjectsToSpawn);
  CAMPUS_FIELD(PreperationTimeObjects);
  CAMPUS_FIELD(DestroyPreviousRoundEnemiesOnRoundStart);
  CAMPUS_FIELD(DestroyEnemiesOnRoundEnd);
  CAMPUS_FIELD(RoundHasBoss);
  CAMPUS_FIELD(RoundBossTemplate);
  CAMPUS_FIELD(BossCountdown);
  CAMPUS_FIELD(OnlySpawnBossWhenAllEnemiesKilled);
  CAMPUS_FIELD(DestroyOtherEnemiesWhenBossCountdownBegins);
  CAMPUS_FIELD(DestroyOtherEnemiesWhenBossSpawns);
  CAMPUS_FIELD(RoundProgressType);
  CAMPUS_FIELD(_currentCheckpoint);
  CAMPUS_FIELD(_inPreparation);
  CAMPUS_FIELD(_totalPrepObjectWeight);
  CAMPUS_FIELD(_bossSpawned);
  CAMPUS_FIELD(_bossQueued);
  CAMPUS_FIELD(_roundTime);
  CAMPUS_FIELD(_roundEndTriggered);
  CAMPUS_FIELD(_timeUp);
  CAMPUS_FIELD(_manager);
  CAMPUS_FIELD(_remainingEnemies);
}

namespace {

void Raise(const RoundEvent& event) { RoundEvents::Instance().Raise(event); }

float FrameTime() { return Engine::Current().time.deltaTime; }

/// "mm:ss": whole minutes and the whole seconds of the minute, each at least two digits.
std::string MinutesSeconds(float seconds) {
  // Minutes are not wrapped into hours, and fractions are dropped: 3725 seconds gives "62:05",
  // 59.9 gives "00:59".
  const int minutes = static_cast<int>(std::floor(seconds / 60.f));
  const int rest = static_cast<int>(std::floor(std::fmod(seconds, 60.f)));
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes, rest);
  return text;
}

float SumOfWeights(const std::vector<RoundObjectSpawner>& entries) {
  float sum = 0;
  for (const RoundObjectSpawner& e : entries) sum += e.Weight;
  return sum;
}

}  // namespace

const RoundObjectSpawner* PickByWeight(const std::vector<RoundObjectSpawner>& entries, float totalWeight) {
  if (entries.empty()) return nullptr;
  if (entries.size() == 1) return &entries.front();
  // With weights 1 and 3 and a total of 4, a random value of 0.5 gives r = 2; the first entry
  // leaves 1, the second leaves -2 and is picked. With a total of 8 over the same list, a value of
  // 0.75 gives 6, then 5, then 2, so nothing is picked.
  float r = Engine::Current().device.Value() * totalWeight;
  for (const RoundObjectSpawner& e : entries) {
    r -= e.Weight;
    if (r <= 0) return &e;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// RoundCheckpoint

void RoundCheckpoint::Enter() {
  _currentTime = 0;
  _currentEnemyCount = 0;
  _totalWeight += SumOfWeights(RoundEnemies);
}

void RoundCheckpoint::Execute() {
  _currentTime += FrameTime();
  // A failed chance leaves the clock running, so the attempt repeats every frame until it
  // succeeds.
  const bool due = !RoundEnemies.empty() && _currentTime >= TimeBetweenEnemySpawns &&
                   Engine::Current().device.Value() <= EnemySpawnChance;
  if (!due) return;
  // The clock restarts before the attempt, so a request refused by the limit or by an empty pick
  // still waits a full interval.
  _currentTime = 0;
  SpawnEnemy();
}

void RoundCheckpoint::SpawnEnemy() {
  // The count covers requests made since this checkpoint began, not living enemies: with
  // MaxEnemies 3 the fourth request is refused even if the first three are dead.
  if (LimitEnemyCount && _currentEnemyCount >= MaxEnemies) return;
  const RoundObjectSpawner* entry = PickByWeight(RoundEnemies, _totalWeight);
  if (!entry) return;
  RoundManager* manager = RoundManager::Instance();
  // Without a manager the event carries a null round, so listeners must check it.
  Raise(EnemySpawnRequestEvent(manager ? manager->CurrentRound() : nullptr, entry->Template));
  ++_currentEnemyCount;
}

int RoundCheckpoint::CheckpointTimeInSeconds() const { return static_cast<int>(CheckpointTime); }

int RoundCheckpoint::CheckpointTimeInMinutes() const {
  return static_cast<int>(std::floor(CheckpointTime / 60.f));
}

std::string RoundCheckpoint::CheckpointTimeInMinutesSeconds() const { return MinutesSeconds(CheckpointTime); }

// ---------------------------------------------------------------------------------------------
// Round

bool Round::HasBoss() const { return RoundHasBoss && RoundBossTemplate; }

// Messages are dropped until Enter has set the manager.
void Round::LogRoundMessage(const std::string& message) const {
  if (RoundManager* manager = _manager.Get()) manager->LogRoundMessage(message);
}

void Round::Enter(RoundManager& manager) {
  // Fresh run-time state.
  _inPreparation = true;
  _timeUp = false;
  _bossSpawned = false;
  _bossQueued = false;
  // Must be set before AdvanceCheckpoint: a round with a boss and no checkpoints can start its
  // boss sequence there, and that runs on this manager.
  _manager = Ref<RoundManager>(&manager);
  // Clear the arena of the previous round's enemies if asked.
  if (DestroyPreviousRoundEnemiesOnRoundStart) Raise(DestroyCurrentEnemiesRequestEvent(this));
  // Start checkpoint 0.
  AdvanceCheckpoint();
  // The round lasts as long as its checkpoints together.
  for (const RoundCheckpoint& checkpoint : Checkpoints) _roundTime += checkpoint.CheckpointTime;
  // Announce it.
  Raise(RoundStartEvent(this));
}

void Round::OnPreperationStart() {
  Raise(PreperationStartEvent(this));
  if (SpawnObjectsDuringPreperaionTime) {
    _totalPrepObjectWeight += SumOfWeights(PreperationTimeObjects);
    SpawnPreperationObjects();
  }
  LogRoundMessage("Preperation Stage Begun");
}

void Round::SpawnPreperationObjects() {
  if (!PreperationTimeObjects.empty()) {
    // A draw that selects no entry still uses up its turn, so fewer objects than configured may be
    // requested.
    for (int i = 0; i < NumberOfObjectsToSpawn; ++i)
      if (const RoundObjectSpawner* entry = PickByWeight(PreperationTimeObjects, _totalPrepObjectWeight))
        Raise(ObjectSpawnRequestEvent(this, entry->Template));
  }
  // Cleared so that another preparation start on this round requests no more supplies.
  SpawnObjectsDuringPreperaionTime = false;
}

// Needed for rounds without a preparation stage too: Enter sets _inPreparation for every round,
// and Execute does nothing until it is cleared here.
void Round::OnPreparationOver() {
  _inPreparation = false;
  if (HasPreperationTime) {
    Raise(PreperationEndEvent(this));
    LogRoundMessage("Preperation Stage over");
  }
}

void Round::AdvanceCheckpoint() {
  // Next index; the flag is true when no checkpoint follows.
  ++_currentCheckpoint;
  // With three checkpoints the indexes run 0 to 2, so reaching 3 sets the flag.
  const bool pastLast = _currentCheckpoint >= static_cast<int>(Checkpoints.size());
  // The index has already moved, so listeners asking for the current checkpoint get the new one,
  // or nullptr after the last.
  Raise(CheckpointEndEvent(this, pastLast));
  // Begin that checkpoint.
  if (RoundCheckpoint* checkpoint = CurrentCheckpoint()) {
    // Listeners run before Enter resets the checkpoint's spawn clock and count.
    Raise(CheckpointStartEvent(this));
    checkpoint->Enter();
    return;
  }
  // After the last: the boss now, the round's course over, or the boss held back until
  // the enemies are gone.
  if (HasBoss() && (!OnlySpawnBossWhenAllEnemiesKilled || _remainingEnemies <= 0)) QueueBossSpawn();
  else if (!HasBoss()) TimeUp();
  else _bossQueued = true;
}

void Round::Execute() {
  // Nothing to do while over, after the course, during the boss sequence or preparation.
  if (RoundOver() || _timeUp || _bossSpawned || _inPreparation) return;
  // A held-back boss comes once the enemies are gone.
  if (_bossQueued) {
    // QueueBossSpawn sets _bossSpawned, which stops Execute at its first check from then on, so
    // the sequence is not started again from here.
    if (!OnlySpawnBossWhenAllEnemiesKilled || _remainingEnemies <= 0) QueueBossSpawn();
    return;
  }
  // Run the clocks; a checkpoint whose time is up hands over to the next.
  RoundCheckpoint* checkpoint = CurrentCheckpoint();
  if (!checkpoint) return;
  const float dt = FrameTime();
  // The round clock loses the whole frame even when the checkpoint had less left, so it can run
  // out slightly before the last checkpoint does; the clamp keeps it from going negative.
  _roundTime = std::max(_roundTime - dt, 0.f);
  checkpoint->CheckpointTime -= dt;
  if (checkpoint->CheckpointTime > 0) {
    checkpoint->Execute();
  } else {
    // Overshoot is not carried over: with 0.01 seconds left and a frame of 0.02, the next
    // checkpoint still starts with its full time.
    checkpoint->CheckpointTime = 0;
    LogRoundMessage("Starting new checkpoint");
    AdvanceCheckpoint();
  }
}

void Round::QueueBossSpawn() {
  LogRoundMessage("Spawning boss");
  // The routine gets a RoundRef rather than this pointer because it outlives the call and may span
  // many frames.
  if (RoundManager* manager = _manager.Get()) manager->RoutineCallback(BossSequence(RoundRef::Of(*this)));
  _bossSpawned = true;
}

Routine Round::BossSequence(RoundRef ref) {
  // The round is looked up again after every wait: the configured rounds may be replaced
  // between frames.
  Round* round = ref.Get();
  if (!round) co_return;
  // Clear the arena if asked; announce a countdown.
  if (round->DestroyOtherEnemiesWhenBossCountdownBegins) Raise(DestroyCurrentEnemiesRequestEvent(round));
  if (round->BossCountdown > 0) Raise(BossCountdownBegunEvent(round));
  // One game second per step.
  while (round->BossCountdown > 0) {
    // Lowered before the wait, so a countdown of 3 reads 2 during its first second. A fractional
    // value rounds up in steps: 2.5 goes to 1.5, 0.5 and -0.5, which makes three waits.
    round->BossCountdown -= 1;
    co_await wait(1);
    if (!(round = ref.Get())) co_return;
  }
  // The boss, then clear the arena if asked.
  Raise(BossSpawnRequestEvent(round, round->RoundBossTemplate));
  // Looked up again because a listener to the spawn request may have replaced the rounds.
  if ((round = ref.Get()) && round->DestroyOtherEnemiesWhenBossSpawns) Raise(DestroyCurrentEnemiesRequestEvent(round));
}

void Round::TimeUp() {
  _timeUp = true;
  LogRoundMessage("all checkpoints finished");
}

void Round::BossKilled() {
  // A boss round does not reach TimeUp through AdvanceCheckpoint, so its course ends here. The
  // flag is set before the event, so listeners already see it.
  TimeUp();
  Raise(BossKilledEvent(this));
  LogRoundMessage("all checkpoints finished");
}

bool Round::RoundOver() const {
  switch (RoundProgressType) {
    case ProgressType::TimeUp: return _timeUp;
    case ProgressType::WhenTriggered: return _roundEndTriggered;
    case ProgressType::WaitForTrigger: return _timeUp && _roundEndTriggered;
    case ProgressType::EnemiesKilled:
      // Zero enemies alone is not enough, since the count is also 0 before the first spawn. All
      // checkpoints must have passed, and a boss round also needs _timeUp, otherwise it could end
      // during the countdown before the boss appears.
      return _remainingEnemies == 0 && !_inPreparation &&
             _currentCheckpoint >= static_cast<int>(Checkpoints.size()) && (!HasBoss() || _timeUp);
  }
  return false;
}

void Round::Exit() {
  RoundManager* manager = _manager.Get();
  // A round without a manager reports that no round follows.
  Raise(RoundEndEvent(this, manager && manager->HasNextRound()));
  if (DestroyEnemiesOnRoundEnd) Raise(DestroyCurrentEnemiesRequestEvent(this));
}

RoundCheckpoint* Round::CurrentCheckpoint() {
  // The index is -1 before the first checkpoint and equals the list size after the last; both give
  // nullptr. The test for negatives must come before the cast to size_t below.
  if (_currentCheckpoint < 0 || _currentCheckpoint >= static_cast<int>(Checkpoints.size())) return nullptr;
  return &Checkpoints[static_cast<std::size_t>(_currentCheckpoint)];
}

// The cast lets both overloads share one range check; the other overload modifies nothing.
const RoundCheckpoint* Round::CurrentCheckpoint() const { return const_cast<Round*>(this)->CurrentCheckpoint(); }

int Round::RoundTimeInSeconds() const { return static_cast<int>(_roundTime); }

int Round::RoundTimeInMinutes() const { return static_cast<int>(std::floor(_roundTime / 60.f)); }

std::string Round::RoundTimeInMinutesSeconds() const { return MinutesSeconds(_roundTime); }

float Round::RoundTotalTime() const {
  // Both parts count down, so this is time left: 10 preparation seconds and 75.5 round seconds
  // give 85.5.
  return (HasPreperationTime ? static_cast<float>(PreperationTime) : 0.f) + _roundTime;
}

// ---------------------------------------------------------------------------------------------
// RoundRef

Round* RoundRef::Get() const {
  RoundManager* m = manager.Get();
  // The index is checked against the list as it is now, which may have become shorter. It names a
  // position, so after a reassignment it yields whichever round now stands there.
  if (!m || index < 0 || index >= static_cast<int>(m->Rounds.size())) return nullptr;
  return &m->Rounds[static_cast<std::size_t>(index)];
}

// Finds the round by address, so it must be an element of its manager's Rounds; a copy with equal
// values gives an empty reference, as does a round not yet entered.
RoundRef RoundRef::Of(const Round& round) {
  RoundManager* m = round._manager.Get();
  if (!m) return {};
  for (std::size_t i = 0; i < m->Rounds.size(); ++i)
    if (&m->Rounds[i] == &round) return {Ref<RoundManager>(m), static_cast<int>(i)};
  return {};
}

}  // namespace campus::rounds
