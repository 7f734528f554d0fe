/*
 * Times a turret's shots and settles their hits. A projectile's node starts inactive, and its
 * flight clock restarts whenever it is enabled. Either the clock in Frame or an enemy hit then
 * leads to ReturnProjectile, which pools the node with a live turret or destroys it.
 */
#include "game/rounds/projectiles.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "game/rounds/enemies.h"
#include "game/rounds/kit_support.h"
#include "game/rounds/turrets.h"

namespace campus::rounds {

CAMPUS_DEFINE_TYPE(Projectile) {
  CAMPUS_FIELD(MaxTimeAlive);
  CAMPUS_FIELD(DestroyOnEnemyImpact);
  CAMPUS_FIELD(damageAmount);
  CAMPUS_FIELD(owner);
  CAMPUS_FIELD(OwnerID);
  CAMPUS_FIELD(currentTimeAlive);
  CAMPUS_OP(ReturnProjectile);
  CAMPUS_OP(TurretActive);
  CAMPUS_OP(DamageAmount);
  CAMPUS_OP(Owner);
}

CAMPUS_DEFINE_TYPE(StandardGunProjectile) {
  CAMPUS_FIELD(AnimationOnImpactTemplates);
  CAMPUS_FIELD(PlayAnimationOnWallHit);
}

void Projectile::Created() { node()->SetActive(false); }

// Pooled nodes are reused, so without this reset a projectile that timed out would expire again on
// its first frame.
void Projectile::Enabled() { currentTimeAlive = 0; }

void Projectile::Frame() {
  currentTimeAlive += FrameTime();
  if (currentTimeAlive >= MaxTimeAlive) ReturnProjectile();
}

bool Projectile::TurretActive() const {
  const Turret* t = owner.Get();
  return t && t->node() && t->node()->activeInHierarchy();
}

void Projectile::ReturnProjectile() {
  if (TurretActive()) owner.Get()->PoolObject(node());
  else Engine::Current().Destroy(node());
}

void Projectile::ApplyDamage(Collider2D& other) {
  EnemyHealth* health = other.node() ? other.node()->GetComponent<EnemyHealth>() : nullptr;
  if (health) health->OnHit(damageAmount);
}

void Projectile::Owner(Turret* turret) { owner = Ref<Turret>(turret); }

void StandardGunProjectile::TriggerEntered2D(Collider2D& other) {
  // A projectile that already went back to its pool in this step hits nothing more.
  if (!node()->activeInHierarchy()) return;
  if (!other.node() || !other.node()->CompareTag("Enemy")) return;
  if (!AnimationOnImpactTemplates.empty()) {
    Engine& engine = Engine::Current();
    const int pick = engine.device.RangeInt(0, static_cast<int>(AnimationOnImpactTemplates.size()));
    if (const SceneNode* effect = AnimationOnImpactTemplates[static_cast<std::size_t>(pick)].Get()) {
      const glm::vec3 up = node()->up();
      // The angle is that of the up vector measured from the x axis: up (0, 1) gives 90 degrees,
      // up (1, 0) gives 0.
      InstantiateLive(*effect, node()->position(), RotationAboutZ(glm::degrees(std::atan2(up.y, up.x))));
    }
  }
  // Damage comes before the return, which may destroy this node.
  ApplyDamage(other);
  if (DestroyOnEnemyImpact) ReturnProjectile();
}

}  // namespace campus::rounds
