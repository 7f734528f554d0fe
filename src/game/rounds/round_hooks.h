#pragma once
// Hook components: one per kit event, each listening to the event of its own name while it is
// enabled and doing nothing with it. They are where a game adds its reaction: derive from one
// and override its `On...` handler.

#include "platform/engine/component.h"
#include "game/rounds/round_event_catalogue.h"

namespace campus::rounds {

// A hook listens to `Event` from Enabled to Disabled and hands it to `On##Hook`. The handler
// takes an event, which a scene cannot pass, so it is an override point, not a named operation.
#define CAMPUS_ROUND_HOOK(Hook, Event)      \
  class Hook : public ::campus::Component { \
    CAMPUS_TYPE(Hook, ::campus::Component)  \
                                            \
   public:                                  \
    void Enabled() override;                \
    void Disabled() override;               \
                                            \
   protected:                               \
    virtual void On##Hook(const Event&) {}  \
  };

/// Hook for FirstRoundEvent (`OnFirstRound`).
CAMPUS_ROUND_HOOK(FirstRound, FirstRoundEvent)
/// Hook for LastRoundEvent (`OnLastRound`).
CAMPUS_ROUND_HOOK(LastRound, LastRoundEvent)
/// Hook for FinishedRoundsEvent (`OnFinishedRounds`).
CAMPUS_ROUND_HOOK(FinishedRounds, FinishedRoundsEvent)
/// Hook for RoundStartEvent (`OnRoundStart`).
CAMPUS_ROUND_HOOK(RoundStart, RoundStartEvent)
/// Hook for RoundEndEvent (`OnRoundEnd`).
CAMPUS_ROUND_HOOK(RoundEnd, RoundEndEvent)
/// Hook for PreperationStartEvent (`OnPreperationStart`).
CAMPUS_ROUND_HOOK(PreperationStart, PreperationStartEvent)
/// Hook for PreperationEndEvent (`OnPreperationEnd`).
CAMPUS_ROUND_HOOK(PreperationEnd, PreperationEndEvent)
/// Hook for CheckpointStartEvent (`OnCheckpointStart`).
CAMPUS_ROUND_HOOK(CheckpointStart, CheckpointStartEvent)
/// Hook for CheckpointEndEvent (`OnCheckpointEnd`).
CAMPUS_ROUND_HOOK(CheckpointEnd, CheckpointEndEvent)
/// Hook for BossCountdownBegunEvent (`OnBossCountdownBegun`).
CAMPUS_ROUND_HOOK(BossCountdownBegun, BossCountdownBegunEvent)
/// Hook for BossSpawnedEvent (`OnBossSpawned`).
CAMPUS_ROUND_HOOK(BossSpawned, BossSpawnedEvent)
/// Hook for BossKilledEvent (`OnBossKilled`).
CAMPUS_ROUND_HOOK(BossKilled, BossKilledEvent)
/// Hook for BossSpawnRequestEvent (`OnBossSpawnRequest`).
CAMPUS_ROUND_HOOK(BossSpawnRequest, BossSpawnRequestEvent)
/// Hook for EnemySpawnRequestEvent (`OnEnemySpawnRequest`).
CAMPUS_ROUND_HOOK(EnemySpawnRequest, EnemySpawnRequestEvent)
/// Hook for ObjectSpawnRequestEvent (`OnObjectSpawnRequest`).
CAMPUS_ROUND_HOOK(ObjectSpawnRequest, ObjectSpawnRequestEvent)
/// Hook for DestroyCurrentEnemiesRequestEvent (`OnDestroyCurrentEnemiesRequest`).
CAMPUS_ROUND_HOOK(DestroyCurrentEnemiesRequest, DestroyCurrentEnemiesRequestEvent)

#undef CAMPUS_ROUND_HOOK

}  // namespace campus::rounds
