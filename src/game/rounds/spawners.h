#pragma once
// The spawners put what the rounds request on the floor: enemies and bosses on random tiles of
// the border band, supply objects on random inner tiles.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/node.h"
#include "game/rounds/environment.h"
#include "game/rounds/round_event_catalogue.h"

namespace campus::rounds {

class EnemyHealth;

/// Base of the spawners: copies a template onto a random tile of a list of `Level`.
class Spawner : public Component {
  CAMPUS_TYPE(Spawner, Component)

 public:
  Ref<Environment> Level;

  /// A copy of the template on a random one of the tiles, as a child of this node; nullptr
  /// without a template or tiles.
  SceneNode* SpawnObject(SceneNode* objectTemplate, const std::vector<Ref<NodeTransform>>& tiles);
};

/// Spawns requested enemies and bosses on the border band and wipes out the enemies it made
/// when asked to.
class EnemySpawner : public Spawner {
  CAMPUS_TYPE(EnemySpawner, Spawner)

 public:
  /// The enemies this spawner created (bosses excluded), until a destroy request.
  std::vector<Ref<EnemyHealth>> _enemies;

  void Enabled() override;
  void Disabled() override;

  void OnSpawnEnemy(const EnemySpawnRequestEvent& e);
  void OnSpawnBoss(const BossSpawnRequestEvent& e);
  void OnDestroyObjects(const DestroyCurrentEnemiesRequestEvent& e);
};

/// Spawns requested supply objects on the inner tiles.
class ObjectSpawner : public Spawner {
  CAMPUS_TYPE(ObjectSpawner, Spawner)

 public:
  void Enabled() override;
  void Disabled() override;

  void OnSpawnObject(const ObjectSpawnRequestEvent& e);
};

}  // namespace campus::rounds
