/*
 * Steps through the configured rounds by index. Begin resets the index and calls StartNextRound,
 * which exits the current round, enters the next and starts its preparation. Frame then waits for
 * `_roundStarting` to clear, executes the round until it reports being over, and calls
 * StartNextRound again. The two flags gate Frame: it does nothing before Begin, during preparation
 * or after the last round.
 */
#include "game/rounds/round_manager.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "game/rounds/round_event_catalogue.h"

namespace campus::rounds {

CAMPUS_DEFINE_TYPE(RoundManager) {
  CAMPUS_FIELD(ShowDebugMessages);
  CAMPUS_FIELD(Rounds);
  CAMPUS_FIELD(_currentRound);
  CAMPUS_FIELD(_roundsFinished);
  CAMPUS_FIELD(_roundStarting);
  CAMPUS_OP(Begin);
  CAMPUS_OP(StartNextRound);
  CAMPUS_OP(CurrentRound);
  CAMPUS_OP(CurrentRoundIndex);
  CAMPUS_OP(LastRound);
  CAMPUS_OP(HasNextRound);
  CAMPUS_OP(RoundsInitialised);
  CAMPUS_OP(OnRoundsFinished);
  CAMPUS_OP(LogRoundMessage);
}

CAMPUS_DEFINE_TYPE(Director) { CAMPUS_FIELD(EnvironmentGenerator); }

RoundManager* RoundManager::Instance() {
  // The reference is kept between calls; while it is empty, each call searches the scene again and
  // logs again if that finds nothing.
  Ref<RoundManager>& instance = _instance.get();
  if (!instance) {
    RoundManager* found = Engine::Current().FindObjectOfType<RoundManager>();
    instance = Ref<RoundManager>(found);
    if (!found || found->Rounds.empty()) Log::Error("Round system not intialised");
  }
  return instance.Get();
}

Round* RoundManager::RoundAt(int index) {
  if (index < 0 || index >= static_cast<int>(Rounds.size())) return nullptr;
  return &Rounds[static_cast<std::size_t>(index)];
}

Round* RoundManager::CurrentRound() { return RoundAt(_currentRound); }

bool RoundManager::LastRound() const { return _currentRound == static_cast<int>(Rounds.size()) - 1; }

bool RoundManager::HasNextRound() const { return _currentRound + 1 < static_cast<int>(Rounds.size()); }

void RoundManager::LogRoundMessage(const std::string& message) {
  if (ShowDebugMessages) Log::Info(message);
}

void RoundManager::RoutineCallback(Routine routine) { StartRoutine(std::move(routine)); }

void RoundManager::Begin() {
  if (Rounds.empty()) return;
  // At -1 CurrentRound gives nullptr, so StartNextRound exits nothing and enters round 0.
  _currentRound = -1;
  _roundsFinished = false;
  StartNextRound();
  // Raised once round 0 has been entered; with a single round, LastRoundEvent therefore comes
  // before this one.
  RoundEvents::Instance().Raise(FirstRoundEvent(CurrentRound()));
}

void RoundManager::StartNextRound() {
  // Leave the current round.
  if (Round* current = CurrentRound()) current->Exit();
  // Enter the next one and start its preparation.
  if (HasNextRound()) {
    ++_currentRound;
    if (LastRound()) RoundEvents::Instance().Raise(LastRoundEvent(CurrentRound()));
    LogRoundMessage("Starting new round");
    // Set before StartPreperation, which clears it at once for a round without preparation time;
    // set afterwards, it would keep holding Frame back.
    _roundStarting = true;
    CurrentRound()->Enter(*this);
    StartPreperation(_currentRound);
    return;
  }
  // None left.
  LogRoundMessage("Finished all rounds");
  // The index stays on the last round, so the event still carries it.
  RoundEvents::Instance().Raise(FinishedRoundsEvent(CurrentRound()));
  _roundsFinished = true;
}

void RoundManager::StartPreperation(int index) {
  Round* round = RoundAt(index);
  if (!round) return;
  if (!round->HasPreperationTime) {
    round->OnPreparationOver();
    _roundStarting = false;
    return;
  }
  RoutineCallback(PreperationCountdown(index));
}

Routine RoundManager::PreperationCountdown(int index) {
  // The round is looked up again after every wait: the configured rounds may be replaced
  // between frames.
  Round* round = RoundAt(index);
  if (!round) co_return;
  round->OnPreperationStart();
  // Counts down before waiting, so a PreperationTime of 3 takes three waits (2, 1, 0), and 0 still
  // takes one.
  do {
    if (!(round = RoundAt(index))) co_return;
    round->PreperationTime -= 1;
    co_await wait(1);
    if (!(round = RoundAt(index))) co_return;
  } while (round->PreperationTime > 0);
  round->OnPreparationOver();
  _roundStarting = false;
}

void RoundManager::Frame() {
  if (_roundsFinished || _roundStarting) return;
  Round* round = CurrentRound();
  if (!round) return;
  if (round->RoundOver()) StartNextRound();
  else round->Execute();
}

void Director::Started() {
  if (RoundManager* manager = RoundManager::Instance()) manager->Begin();
}

}  // namespace campus::rounds
