/*
 * Ties scene nodes to the current round. Enemies and bosses look up the manager when created,
 * remember their round when enabled and report to that same round when disabled, even if the
 * manager has moved on. The trigger volume asks for the current round at the moment of contact.
 */
#include "game/rounds/round_markers.h"

#include "game/rounds/round_event_catalogue.h"
#include "game/rounds/round_manager.h"

namespace campus::rounds {

CAMPUS_DEFINE_TYPE(RoundEnemy) { CAMPUS_FIELD(_manager); }
CAMPUS_DEFINE_TYPE(RoundBoss) { CAMPUS_FIELD(_manager); }
CAMPUS_DEFINE_TYPE(TriggerRoundEnd) {}

void RoundEnemy::Created() { _manager = Ref<RoundManager>(RoundManager::Instance()); }

void RoundEnemy::Enabled() {
  RoundManager* manager = _manager.Get();
  Round* round = manager ? manager->CurrentRound() : nullptr;
  if (!round) return;
  round->RegisterEnemySpawned();
  countedIn_ = RoundRef::Of(*round);
}

void RoundEnemy::Disabled() {
  if (Round* round = countedIn_.Get()) round->RegisterEnemyKilled();
  // Cleared so that one registration is taken off only once.
  countedIn_ = {};
}

void RoundBoss::Created() { _manager = Ref<RoundManager>(RoundManager::Instance()); }

void RoundBoss::Enabled() {
  RoundManager* manager = _manager.Get();
  Round* round = manager ? manager->CurrentRound() : nullptr;
  if (!round) return;
  // Set before the event, so a listener that switches the boss off still gets the kill reported.
  bossOf_ = RoundRef::Of(*round);
  RoundEvents::Instance().Raise(BossSpawnedEvent(round, Ref<SceneNode>(node())));
}

void RoundBoss::Disabled() {
  Round* round = bossOf_.Get();
  // Cleared before BossKilled, so a nested Disabled cannot report the kill twice.
  bossOf_ = {};
  if (round) round->BossKilled();
}

void TriggerRoundEnd::TriggerEntered2D(Collider2D& other) {
  if (!other.node() || !other.node()->CompareTag("Player")) return;
  RoundManager* manager = RoundManager::Instance();
  if (Round* round = manager ? manager->CurrentRound() : nullptr) round->TriggerRoundEnd();
}

}  // namespace campus::rounds
