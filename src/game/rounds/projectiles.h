#pragma once
// Projectiles of the wave combat kit: fired by a turret, they live `MaxTimeAlive` seconds or
// until they hit an enemy, then go back to their turret's pool.

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/node.h"

namespace campus::rounds {

class Turret;

/// A projectile: its damage, its owner, and its time in flight.
class Projectile : public Component {
  CAMPUS_TYPE(Projectile, Component)

 public:
  float MaxTimeAlive = 2;
  bool DestroyOnEnemyImpact = true;
  int damageAmount = 0;
  Ref<Turret> owner;
  std::uint64_t OwnerID = 0;
  float currentTimeAlive = 0;

  void Created() override;
  void Enabled() override;
  void Frame() override;

  /// Back to the owner's pool when the owner is live, else destroyed.
  void ReturnProjectile();
  /// The other collider's enemy loses `damageAmount` (and dies at 0 or below).
  void ApplyDamage(Collider2D& other);
  /// The owner exists and is active in the scene.
  bool TurretActive() const;
  void DamageAmount(int amount) { damageAmount = amount; }
  void Owner(Turret* turret);
};

/// The machine gun's round: hits enemies with an impact effect.
class StandardGunProjectile : public Projectile {
  CAMPUS_TYPE(StandardGunProjectile, Projectile)

 public:
  std::vector<Ref<SceneNode>> AnimationOnImpactTemplates;
  bool PlayAnimationOnWallHit = false;

  void TriggerEntered2D(Collider2D& other) override;
};

}  // namespace campus::rounds
