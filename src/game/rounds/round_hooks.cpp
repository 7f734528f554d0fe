/*
 * Connects each hook component to the round event bus from Enabled until Disabled, generating the
 * same pair of methods for every hook.
 */
#include "game/rounds/round_hooks.h"

namespace campus::rounds {

// The listener is the virtual handler, so an override in a derived class is what runs. A derived
// class that overrides Enabled or Disabled must call these too, or its handler is not attached or
// not removed.
#define CAMPUS_DEFINE_ROUND_HOOK(Hook)                                                      \
  void Hook::Enabled() { RoundEvents::Instance().AddListener<&Hook::On##Hook>(this); }     \
  void Hook::Disabled() { RoundEvents::Instance().RemoveListener<&Hook::On##Hook>(this); } \
  CAMPUS_DEFINE_TYPE(Hook) {}

CAMPUS_DEFINE_ROUND_HOOK(FirstRound)
CAMPUS_DEFINE_ROUND_HOOK(LastRound)
CAMPUS_DEFINE_ROUND_HOOK(FinishedRounds)
CAMPUS_DEFINE_ROUND_HOOK(RoundStart)
CAMPUS_DEFINE_ROUND_HOOK(RoundEnd)
CAMPUS_DEFINE_ROUND_HOOK(PreperationStart)
CAMPUS_DEFINE_ROUND_HOOK(PreperationEnd)
CAMPUS_DEFINE_ROUND_HOOK(CheckpointStart)
CAMPUS_DEFINE_ROUND_HOOK(CheckpointEnd)
CAMPUS_DEFINE_ROUND_HOOK(BossCountdownBegun)
CAMPUS_DEFINE_ROUND_HOOK(BossSpawned)
CAMPUS_DEFINE_ROUND_HOOK(BossKilled)
CAMPUS_DEFINE_ROUND_HOOK(BossSpawnRequest)
CAMPUS_DEFINE_ROUND_HOOK(EnemySpawnRequest)
CAMPUS_DEFINE_ROUND_HOOK(ObjectSpawnRequest)
CAMPUS_DEFINE_ROUND_HOOK(DestroyCurrentEnemiesRequest)

#undef CAMPUS_DEFINE_ROUND_HOOK

}  // namespace campus::rounds
