/*
 * Answers spawn requests from the event bus by copying the event's template onto a random tile of
 * Level. Requests are heard only between Enabled and Disabled, and they all go through
 * SpawnObject, which returns nullptr when it can place nothing. Enemies are remembered in
 * `_enemies` so that a destroy request can kill them; bosses and supply objects are not.
 */
#include "game/rounds/spawners.h"

#include "platform/engine/engine.h"
#include "game/rounds/enemies.h"
#include "game/rounds/round_manager.h"

namespace campus::rounds {

CAMPUS_DEFINE_TYPE(Spawner) { CAMPUS_FIELD(Level); }
CAMPUS_DEFINE_TYPE(EnemySpawner) { CAMPUS_FIELD(_enemies); }
CAMPUS_DEFINE_TYPE(ObjectSpawner) {}

namespace {
// Used when Level is empty; SpawnObject answers an empty list with nullptr.
const std::vector<Ref<NodeTransform>> kNoTiles;
}

SceneNode* Spawner::SpawnObject(SceneNode* objectTemplate, const std::vector<Ref<NodeTransform>>& tiles) {
  if (!objectTemplate) return nullptr;
  if (RoundManager* manager = RoundManager::Instance()) manager->LogRoundMessage("Spawning: " + objectTemplate->name);
  if (tiles.empty()) return nullptr;
  // The pick indexes the list directly, so the upper bound must be exclusive: four tiles give 0 to
  // 3.
  const int pick = Engine::Current().device.RangeInt(0, static_cast<int>(tiles.size()));
  const SceneNode* tile = tiles[static_cast<std::size_t>(pick)].Get();
  // A tile that no longer exists cancels the spawn; no other tile is tried.
  if (!tile) return nullptr;
  SceneNode* copy =
      Engine::Current().Instantiate(*objectTemplate, tile->position(), glm::quat(1.f, 0.f, 0.f, 0.f), node());
  // A template is kept switched off in the scene, standing in for an asset; its copies live.
  if (!copy->activeSelf()) copy->SetActive(true);
  return copy;
}

void EnemySpawner::Enabled() {
  RoundEvents& bus = RoundEvents::Instance();
  bus.AddListener<&EnemySpawner::OnSpawnEnemy>(this);
  bus.AddListener<&EnemySpawner::OnSpawnBoss>(this);
  bus.AddListener<&EnemySpawner::OnDestroyObjects>(this);
}

void EnemySpawner::Disabled() {
  RoundEvents& bus = RoundEvents::Instance();
  bus.RemoveListener<&EnemySpawner::OnSpawnEnemy>(this);
  bus.RemoveListener<&EnemySpawner::OnSpawnBoss>(this);
  bus.RemoveListener<&EnemySpawner::OnDestroyObjects>(this);
}

void EnemySpawner::OnSpawnEnemy(const EnemySpawnRequestEvent& e) {
  const Environment* level = Level.Get();
  SceneNode* enemy = SpawnObject(e.ObjectTemplate(), level ? level->EnemySpawnTiles() : kNoTiles);
  // An enemy without EnemyHealth leaves an empty entry, which OnDestroyObjects skips.
  if (enemy) _enemies.emplace_back(enemy->GetComponent<EnemyHealth>());
}

void EnemySpawner::OnSpawnBoss(const BossSpawnRequestEvent& e) {
  const Environment* level = Level.Get();
  SceneNode* boss = SpawnObject(e.ObjectTemplate(), level ? level->EnemySpawnTiles() : kNoTiles);
  if (!boss) return;
  RoundManager* manager = RoundManager::Instance();
  // Raised even without a manager, then with a null round, so listeners must allow for that.
  RoundEvents::Instance().Raise(BossSpawnedEvent(manager ? manager->CurrentRound() : nullptr, Ref<SceneNode>(boss)));
}

void EnemySpawner::OnDestroyObjects(const DestroyCurrentEnemiesRequestEvent&) {
  // Deaths may raise events whose handlers spawn; walk what was there when the request came.
  std::vector<Ref<EnemyHealth>> enemies = std::move(_enemies);
  // Enemies spawned by death handlers go into this emptied list and stay there until the next
  // destroy request.
  _enemies.clear();
  for (const Ref<EnemyHealth>& enemy : enemies)
    if (EnemyHealth* health = enemy.Get()) health->OnDead();
}

void ObjectSpawner::Enabled() { RoundEvents::Instance().AddListener<&ObjectSpawner::OnSpawnObject>(this); }
void ObjectSpawner::Disabled() { RoundEvents::Instance().RemoveListener<&ObjectSpawner::OnSpawnObject>(this); }

void ObjectSpawner::OnSpawnObject(const ObjectSpawnRequestEvent& e) {
  const Environment* level = Level.Get();
  SpawnObject(e.ObjectTemplate(), level ? level->ObjectSpawnTiles() : kNoTiles);
}

}  // namespace campus::rounds
