#pragma once
// Every event the wave combat kit raises on its bus. Each names the round it concerns; that
// round pointer is valid while the event is delivered (keep a RoundRef to follow it later).

#include "platform/engine/node.h"
#include "platform/engine/object.h"
#include "game/rounds/round_events.h"

namespace campus::rounds {

struct Round;

/// The first round has been entered (raised once by `Begin`).
class FirstRoundEvent : public RoundEvent {
 public:
  explicit FirstRoundEvent(rounds::Round* round) : round_(round) {}
  rounds::Round* CurrentRound() const { return round_; }

 private:
  rounds::Round* round_;
};

/// The round being started is the last one.
class LastRoundEvent : public RoundEvent {
 public:
  explicit LastRoundEvent(rounds::Round* round) : round_(round) {}
  rounds::Round* CurrentRound() const { return round_; }

 private:
  rounds::Round* round_;
};

/// No round is left; carries the last round played.
class FinishedRoundsEvent : public RoundEvent {
 public:
  explicit FinishedRoundsEvent(rounds::Round* lastRound) : lastRound_(lastRound) {}
  rounds::Round* LastRound() const { return lastRound_; }

 private:
  rounds::Round* lastRound_;
};

/// A round has been entered.
class RoundStartEvent : public RoundEvent {
 public:
  explicit RoundStartEvent(rounds::Round* round) : round_(round) {}
  rounds::Round* Round() const { return round_; }

 private:
  rounds::Round* round_;
};

/// A round is being left; says whether another round follows.
class RoundEndEvent : public RoundEvent {
 public:
  RoundEndEvent(rounds::Round* round, bool hasNextRound) : round_(round), hasNextRound_(hasNextRound) {}
  rounds::Round* CurrentRound() const { return round_; }
  bool HasNextRound() const { return hasNextRound_; }

 private:
  rounds::Round* round_;
  bool hasNextRound_;
};

/// The preparation stage of a round begins.
class PreperationStartEvent : public RoundEvent {
 public:
  explicit PreperationStartEvent(rounds::Round* round) : round_(round) {}
  rounds::Round* CurrentRound() const { return round_; }

 private:
  rounds::Round* round_;
};

/// The preparation stage of a round is over.
class PreperationEndEvent : public RoundEvent {
 public:
  explicit PreperationEndEvent(rounds::Round* round) : round_(round) {}
  rounds::Round* CurrentRound() const { return round_; }

 private:
  rounds::Round* round_;
};

/// A checkpoint of the round begins.
class CheckpointStartEvent : public RoundEvent {
 public:
  explicit CheckpointStartEvent(rounds::Round* round) : round_(round) {}
  rounds::Round* CurrentRound() const { return round_; }

 private:
  rounds::Round* round_;
};

/// The round's checkpoint index advanced (at round entry too).
///
/// `HasNextCheckpoint` is, despite its name, true when the new index is at or past the end of
/// the checkpoint list, i.e. exactly when no checkpoint follows. Nothing in the kit reads it; it
/// keeps that meaning so a game built on the kit sees the value it was made for.
class CheckpointEndEvent : public RoundEvent {
 public:
  CheckpointEndEvent(rounds::Round* round, bool hasNextCheckpoint) : round_(round), hasNextCheckpoint_(hasNextCheckpoint) {}
  rounds::Round* CurrentRound() const { return round_; }
  bool HasNextCheckpoint() const { return hasNextCheckpoint_; }

 private:
  rounds::Round* round_;
  bool hasNextCheckpoint_;
};

/// The boss countdown of a round starts (only when there is a countdown).
class BossCountdownBegunEvent : public RoundEvent {
 public:
  explicit BossCountdownBegunEvent(rounds::Round* round) : round_(round) {}
  rounds::Round* CurrentRound() const { return round_; }

 private:
  rounds::Round* round_;
};

/// Asks for a supply object to be spawned from `ObjectTemplate`.
class ObjectSpawnRequestEvent : public RoundEvent {
 public:
  ObjectSpawnRequestEvent(rounds::Round* round, Ref<SceneNode> objectTemplate) : round_(round), template_(objectTemplate) {}
  rounds::Round* CurrentRound() const { return round_; }
  /// The template to copy, or nullptr when it no longer exists.
  SceneNode* ObjectTemplate() const { return template_.Get(); }

 private:
  rounds::Round* round_;
  Ref<SceneNode> template_;
};

/// Asks for an enemy to be spawned from `ObjectTemplate`.
class EnemySpawnRequestEvent : public ObjectSpawnRequestEvent {
 public:
  using ObjectSpawnRequestEvent::ObjectSpawnRequestEvent;
};

/// Asks for the round's boss to be spawned from `ObjectTemplate`.
class BossSpawnRequestEvent : public EnemySpawnRequestEvent {
 public:
  using EnemySpawnRequestEvent::EnemySpawnRequestEvent;
};

/// A boss node has appeared.
class BossSpawnedEvent : public RoundEvent {
 public:
  BossSpawnedEvent(rounds::Round* round, Ref<SceneNode> boss) : round_(round), boss_(boss) {}
  rounds::Round* CurrentRound() const { return round_; }
  /// The boss node, or nullptr when it no longer exists.
  SceneNode* Boss() const { return boss_.Get(); }

 private:
  rounds::Round* round_;
  Ref<SceneNode> boss_;
};

/// The round's boss is dead.
class BossKilledEvent : public RoundEvent {
 public:
  explicit BossKilledEvent(rounds::Round* round) : round_(round) {}
  rounds::Round* CurrentRound() const { return round_; }

 private:
  rounds::Round* round_;
};

/// Asks for every live enemy to be destroyed.
class DestroyCurrentEnemiesRequestEvent : public RoundEvent {
 public:
  explicit DestroyCurrentEnemiesRequestEvent(rounds::Round* round) : round_(round) {}
  rounds::Round* CurrentRound() const { return round_; }

 private:
  rounds::Round* round_;
};

}  // namespace campus::rounds
