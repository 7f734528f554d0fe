/*
 * Tracks enemies inside a sight circle, turns towards one and shoots bullets that may come from a
 * pool. The trigger callbacks maintain `targets`, GetTarget picks the nearest into
 * `currentTarget`, and MachineGun's Frame turns, checks the line of fire and sets the animator's
 * "firing" flag. Frame does not call Fire, which is registered as a named operation. Bullets leave
 * the pool at the front and return to the back through PoolObject.
 */
#include "game/rounds/turrets.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_2d.h"
#include "platform/world/animator.h"
#include "game/rounds/kit_support.h"
#include "game/rounds/projectiles.h"

namespace campus::rounds {

CAMPUS_DEFINE_TYPE(Turret) {
  CAMPUS_FIELD(ShootSpeed);
  CAMPUS_FIELD(TurnSpeed);
  CAMPUS_FIELD(SightRadius);
  CAMPUS_FIELD(ProjectileLauchSpeed);
  CAMPUS_FIELD(BulletTemplate);
  CAMPUS_FIELD(PoolProjectiles);
  CAMPUS_FIELD(projSpawnLoc);
  CAMPUS_FIELD(targets);
  CAMPUS_FIELD(currentTarget);
  CAMPUS_FIELD(pooledBullets);
  CAMPUS_OP(LoadProjectiles);
  CAMPUS_OP(PoolObject);
  CAMPUS_OP(GetBullet);
  CAMPUS_OP(CreateNewBullet);
  CAMPUS_OP(Fire);
  CAMPUS_OP(GetTarget);
  CAMPUS_OP(TargetDestroyed);
  CAMPUS_OP(RotateTowardsTarget);
  CAMPUS_OP(NoTargets);
  CAMPUS_OP(RegisterTarget);
  CAMPUS_OP(DeregisterTarget);
}

CAMPUS_DEFINE_TYPE(DamageTurret) { CAMPUS_FIELD(ProjectileDamage); }
CAMPUS_DEFINE_TYPE(MachineGun) {}

namespace {

glm::vec2 XY(const glm::vec3& v) { return {v.x, v.y}; }

}  // namespace

void Turret::Created() { Setup(); }

void Turret::Setup() {
  // The sight circle: with several circles the first trigger among them, else the only one.
  std::vector<CircleCollider2D*> circles = node()->GetComponents<CircleCollider2D>();
  sightCircle_ = nullptr;
  if (circles.size() == 1) {
    sightCircle_ = circles.front();
  } else {
    for (CircleCollider2D* c : circles)
      if (c->isTrigger) {
        sightCircle_ = c;
        break;
      }
  }
  if (sightCircle_) sightCircle_->radius = SightRadius;
  targets.clear();
  targets.reserve(32);  // room for a crowd in sight, so tracking it does not allocate
  // Picked before LoadProjectiles, which parents pooled bullets to this node: on a turret without
  // children, the first bullet would otherwise be taken for the muzzle.
  projSpawnLoc = Ref<NodeTransform>(node()->childCount() > 0 ? node()->GetChild(0) : nullptr);
  if (PoolProjectiles) LoadProjectiles();
}

void Turret::LoadProjectiles() {
  const SceneNode* bulletTemplate = BulletTemplate.Get();
  if (!bulletTemplate) return;
  // A negative amount cast to size_t would ask for a huge reservation, hence the clamp.
  pooledBullets.reserve(pooledBullets.size() + static_cast<std::size_t>(std::max(0, POOL_AMOUNT.get())));
  for (int i = 0; i < POOL_AMOUNT.get(); ++i) {
    SceneNode* copy = InstantiateLive(*bulletTemplate, node()->position(), node()->rotation());
    UpdateProjectile(copy, true);
    PoolObject(copy);
  }
}

void Turret::PoolObject(SceneNode* bullet) {
  if (!bullet) return;
  bullet->SetActive(false);
  bullet->SetParent(node());
  pooledBullets.emplace_back(bullet);
}

SceneNode* Turret::GetBullet() {
  if (!PoolProjectiles) return CreateNewBullet(false);
  // Projectiles destroyed while pooled (with their scene, say) are skipped.
  while (!pooledBullets.empty() && !pooledBullets.front()) pooledBullets.erase(pooledBullets.begin());
  // The pool grows on demand: the new bullet gets an owner, as the preloaded ones do, unlike one
  // made with pooling off.
  if (pooledBullets.empty()) return CreateNewBullet(true);
  SceneNode* bullet = pooledBullets.front().Get();
  pooledBullets.erase(pooledBullets.begin());
  // Detached from the turret, so a bullet in flight does not turn with it.
  bullet->SetParent(nullptr);
  bullet->SetActive(true);
  return bullet;
}

SceneNode* Turret::CreateNewBullet(bool setOwner) {
  const SceneNode* bulletTemplate = BulletTemplate.Get();
  if (!bulletTemplate) return nullptr;
  SceneNode* copy = InstantiateLive(*bulletTemplate, bulletTemplate->position(), bulletTemplate->rotation());
  copy->SetActive(true);
  UpdateProjectile(copy, setOwner);
  return copy;
}

void Turret::Fire() {
  SceneNode* bullet = GetBullet();
  if (!bullet) return;
  const SceneNode& muzzle = projSpawnLoc ? *projSpawnLoc.Get() : *node();
  bullet->SetPosition(muzzle.position());
  bullet->SetRotation(muzzle.rotation());
  if (Rigidbody2D* body = bullet->GetComponent<Rigidbody2D>()) {
    // A pooled projectile comes back with the speed of its last flight; each shot starts still.
    body->velocity = glm::vec2(0.f);
    body->angularVelocity = 0.f;
    // The force follows the turret's own right axis, not the muzzle's: facing +x with
    // ProjectileLauchSpeed 500 it is (500, 0).
    body->AddForce(XY(node()->right()) * ProjectileLauchSpeed);
  }
}

void Turret::UpdateProjectile(SceneNode*, bool) {}

void Turret::GetTarget() {
  // The loop below uses the references unchecked, so destroyed targets have to go first.
  targets.erase(std::remove_if(targets.begin(), targets.end(), [](const Ref<NodeTransform>& t) { return !t; }),
                targets.end());
  const glm::vec3 here = node()->position();
  NodeTransform* nearest = nullptr;
  float best = 0;
  for (const Ref<NodeTransform>& t : targets) {
    const glm::vec3 d = t.Get()->position() - here;
    // Squared distance ranks the same without a root: offsets (3, 4, 0) and (0, 6, 0) give 25 and
    // 36, so the first wins. On a tie the earlier entry stays.
    const float d2 = glm::dot(d, d);
    if (!nearest || d2 < best) {
      nearest = t.Get();
      best = d2;
    }
  }
  currentTarget = Ref<NodeTransform>(nearest);
}

bool Turret::TargetDestroyed() {
  const NodeTransform* target = currentTarget.Get();
  // An empty reference counts as destroyed too, which is how Frame comes to pick its first target.
  return !target || !target->activeInHierarchy();
}

void Turret::RotateTowardsTarget() {
  const NodeTransform* target = currentTarget.Get();
  if (!target) return;
  const glm::vec2 towards = XY(target->position() - node()->position());
  // normalize divides by the length, so a target exactly on the turret would give NaN.
  if (glm::dot(towards, towards) <= 0) return;
  const glm::vec2 d = glm::normalize(towards);
  const float angle = glm::degrees(std::atan2(d.y, d.x));
  // Share of the remaining turn made this frame: a FrameTime of 0.02 at TurnSpeed 5 gives 0.1, so
  // 90 degrees left shrink to 81. The clamp keeps a long frame from overshooting.
  const float t = std::clamp(FrameTime() * TurnSpeed, 0.f, 1.f);
  node()->SetRotation(glm::slerp(node()->rotation(), RotationAboutZ(angle), t));
}

bool Turret::ClearPathToEnemy(const glm::vec2& direction) {
  const int layer = Engine::Current().LayerFromName("Enemy");
  // A negative layer cannot be shifted into a mask. Layer 8 would give 1 << 8 = 256, and colliders
  // on other layers are ignored.
  if (layer < 0) return false;
  std::optional<RaycastHit2D> hit = Physics2D::Raycast(XY(node()->position()), direction, SightRadius, 1 << layer);
  if (!hit || !hit->collider || !hit->collider->node()) return false;
  // The enemy the ray meets becomes the target, even if another one is nearer.
  currentTarget = Ref<NodeTransform>(hit->collider->node());
  return true;
}

void Turret::RegisterTarget(NodeTransform* target) {
  // Duplicates are kept: a node entering with two colliders has two entries, and each exit removes
  // one.
  if (target) targets.emplace_back(target);
}

void Turret::DeregisterTarget(NodeTransform* target) {
  auto it = std::find_if(targets.begin(), targets.end(), [&](const Ref<NodeTransform>& t) { return t.Get() == target; });
  if (it != targets.end()) targets.erase(it);
  // The aimed-at enemy left the sight circle: the turret looks for the nearest one still in sight
  // instead of following it out of range while others stand in front of it.
  if (target && currentTarget.Get() == target) currentTarget = Ref<NodeTransform>();
}

void Turret::TriggerEntered2D(Collider2D& other) {
  if (other.node() && other.node()->CompareTag("Enemy")) RegisterTarget(other.node());
}

void Turret::TriggerExited2D(Collider2D& other) {
  if (other.node() && other.node()->CompareTag("Enemy")) DeregisterTarget(other.node());
}

// Runs when a bullet is created, not when it is taken from the pool, so a later change of
// ProjectileDamage is not passed on to bullets already pooled.
void DamageTurret::UpdateProjectile(SceneNode* bullet, bool setOwner) {
  Projectile* projectile = bullet ? bullet->GetComponent<Projectile>() : nullptr;
  if (!projectile) return;
  if (setOwner) projectile->Owner(this);
  projectile->DamageAmount(ProjectileDamage);
  projectile->OwnerID = node()->Id();
}

AnimatorHandle* MachineGun::animator() { return GetComponent<AnimatorHandle>(); }

void MachineGun::Setup() {
  if (AnimatorHandle* a = animator()) a->speed = ShootSpeed;
  DamageTurret::Setup();
}

void MachineGun::SetFiring(bool firing) {
  AnimatorHandle* a = animator();
  if (a && a->HasParameter("firing")) a->SetBool("firing", firing);
}

void MachineGun::Frame() {
  if (NoTargets()) {
    // Nothing in sight any more: stop shooting into the empty room.
    SetFiring(false);
    return;
  }
  if (TargetDestroyed()) {
    SetFiring(false);
    GetTarget();
    return;
  }
  RotateTowardsTarget();
  // Checked after turning and along the barrel rather than towards the target, so firing starts
  // once an enemy is in line.
  SetFiring(ClearPathToEnemy(XY(node()->right())));
}

}  // namespace campus::rounds
