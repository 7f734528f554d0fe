#pragma once
// The round manager plays the configured rounds one after another; the director starts it.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/statics.h"
#include "game/rounds/environment.h"
#include "game/rounds/round.h"

namespace campus::rounds {

/// Plays `Rounds` in order: enters each, runs its preparation countdown, steps it every frame
/// until it is over, and raises the first, last and finished events around them.
class RoundManager : public Component {
  CAMPUS_TYPE(RoundManager, Component)

 public:
  bool ShowDebugMessages = false;
  std::vector<Round> Rounds;
  int _currentRound = -1;
  bool _roundsFinished = true;
  bool _roundStarting = true;
  static inline Static<Ref<RoundManager>> _instance{};

  /// The manager, found in the scene on first use; logs "Round system not intialised" when
  /// the one found has no rounds (or there is none).
  static RoundManager* Instance();

  void Begin();
  void StartNextRound();
  /// The current round, or nullptr before the first.
  Round* CurrentRound();
  int CurrentRoundIndex() const { return _currentRound; }
  /// The current round is the last.
  bool LastRound() const;
  /// A round follows the current one.
  bool HasNextRound() const;
  bool RoundsInitialised() const { return !Rounds.empty(); }
  void OnRoundsFinished() { _roundsFinished = true; }
  /// Writes a progress message to the log when `ShowDebugMessages` is set.
  void LogRoundMessage(const std::string& message);
  /// Runs a round's routine on the manager's behalf. (It takes a routine, which a scene cannot
  /// pass, so it is not a named operation.)
  void RoutineCallback(Routine routine);

  void Frame() override;

 private:
  Round* RoundAt(int index);
  void StartPreperation(int index);
  Routine PreperationCountdown(int index);
};

/// Starts the rounds when it starts.
class Director : public Component {
  CAMPUS_TYPE(Director, Component)

 public:
  /// The floor generator of the arena; only held.
  Ref<Environment> EnvironmentGenerator;

  void Started() override;
};

}  // namespace campus::rounds
