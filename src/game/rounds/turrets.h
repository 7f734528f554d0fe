#pragma once
// Turrets of the wave combat kit: they collect the enemies inside their sight circle, turn
// towards the nearest, and fire pooled projectiles at it. `Turret` is the base; a
// `DamageTurret` gives its projectiles damage; the `MachineGun` drives its firing animation.

#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/component.h"
#include "platform/engine/node.h"
#include "platform/engine/statics.h"

namespace campus {
class AnimatorHandle;
class CircleCollider2D;
}  // namespace campus

namespace campus::rounds {

/// Base of every turret: sight circle, targets, the projectile pool, aiming and firing.
///
/// The pool: `POOL_AMOUNT` projectiles are made when the turret is created; a shot takes the
/// first idle one (a new one only when all are in flight) and a returning projectile is idle
/// again, so shooting allocates nothing once the pool is warm.
class Turret : public Component {
  CAMPUS_TYPE(Turret, Component)

 public:
  float ShootSpeed = 2;
  float TurnSpeed = 1;
  float SightRadius = 5;
  float ProjectileLauchSpeed = 200;
  Ref<SceneNode> BulletTemplate;
  bool PoolProjectiles = true;
  static inline Static<int> POOL_AMOUNT{20};
  Ref<NodeTransform> projSpawnLoc;
  std::vector<Ref<NodeTransform>> targets;
  Ref<NodeTransform> currentTarget;
  std::vector<Ref<SceneNode>> pooledBullets;

  void Created() override;

  /// Makes `POOL_AMOUNT` projectiles and pools them.
  void LoadProjectiles();
  /// Makes the projectile idle: switched off, a child of this turret, at the end of the pool.
  void PoolObject(SceneNode* bullet);
  /// A projectile to fire, switched on and detached from the turret.
  SceneNode* GetBullet();
  /// A new live projectile, prepared (with this turret as owner when setOwner).
  SceneNode* CreateNewBullet(bool setOwner);
  /// Fires a projectile from the muzzle along the turret's right axis.
  virtual void Fire();
  /// Aims at the nearest enemy in sight (dropping those that are gone).
  virtual void GetTarget();
  /// There is no target to shoot at.
  virtual bool TargetDestroyed();
  /// Prepares a projectile for this turret; the base turret gives it nothing.
  virtual void UpdateProjectile(SceneNode* bullet, bool setOwner);
  void RotateTowardsTarget();
  /// A ray along `direction`, `SightRadius` long, meets an enemy (which becomes the target).
  bool ClearPathToEnemy(const glm::vec2& direction);
  bool NoTargets() const { return targets.empty(); }
  void RegisterTarget(NodeTransform* target);
  /// Drops an enemy that left the sight circle; the current target too, when it was that enemy.
  void DeregisterTarget(NodeTransform* target);

  void TriggerEntered2D(Collider2D& other) override;
  void TriggerExited2D(Collider2D& other) override;

 protected:
  /// The turret's set-up when it is created: sight circle, muzzle, pool.
  virtual void Setup();
  CircleCollider2D* sightCircle_ = nullptr;
};

/// A turret whose projectiles carry `ProjectileDamage`.
class DamageTurret : public Turret {
  CAMPUS_TYPE(DamageTurret, Turret)

 public:
  int ProjectileDamage = 2;

  void UpdateProjectile(SceneNode* bullet, bool setOwner) override;
};

/// A damage turret whose firing animation (bool parameter "firing", playing at `ShootSpeed`)
/// calls `Fire` while it has a clear shot at an enemy.
class MachineGun : public DamageTurret {
  CAMPUS_TYPE(MachineGun, DamageTurret)

 public:
  void Frame() override;

 protected:
  void Setup() override;

 private:
  AnimatorHandle* animator();
  void SetFiring(bool firing);
};

}  // namespace campus::rounds
