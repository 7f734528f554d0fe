/*
 * Runs the player character on two clocks: Frame counts down the attack and jump timers and drains
 * or refills stamina, while PhysicsStep turns moveInput into movement. Sprint, Jump, Block and the
 * attacks check the state and set flags or timers, which Frame later clears. Stamina links them:
 * spending it restarts the recovery delay, and running out ends sprinting and blocking.
 */
#include "platform/packages/third_person.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/engine.h"
#include "platform/packages/melee.h"
#include "platform/packages/motion.h"

namespace campus {

CAMPUS_DEFINE_TYPE(ThirdPersonController) {
  CAMPUS_FIELD(maxStamina);
  CAMPUS_FIELD(stamina);
  CAMPUS_FIELD(staminaRecovery);
  CAMPUS_FIELD(staminaRecoveryDelay);
  CAMPUS_FIELD(sprintStamina);
  CAMPUS_FIELD(jumpStamina);
  CAMPUS_FIELD(walkSpeed);
  CAMPUS_FIELD(sprintSpeed);
  CAMPUS_FIELD(attackRecovery);
  CAMPUS_FIELD(attackAngle);
  CAMPUS_FIELD(jumpDuration);
  CAMPUS_FIELD(respawnOnDeath);
  CAMPUS_FIELD(respawnPoint);
  CAMPUS_FIELD(respawnDelay);
  CAMPUS_FIELD(isSprinting);
  CAMPUS_FIELD(isBlocking);
  CAMPUS_FIELD(isGrounded);
  CAMPUS_FIELD(isAttacking);
  CAMPUS_FIELD(moveInput);
  CAMPUS_FIELD(cameraYaw);
  CAMPUS_FIELD(attackCount);
  CAMPUS_OP(Sprint);
  CAMPUS_OP(Jump);
  CAMPUS_OP(Block);
  CAMPUS_OP(WeakAttack);
  CAMPUS_OP(StrongAttack);
  CAMPUS_OP(CanAttack);
  CAMPUS_OP(Respawn);
}

void ThirdPersonController::UseStamina(float amount) {
  // Stopping at zero lets an attack start with less stamina than it costs, since CanAttack asks
  // only for some to be left.
  stamina = std::max(0.f, stamina - amount);
  sinceStaminaUse_ = 0;
}

void ThirdPersonController::Sprint(bool value) {
  isSprinting = value && !isDead && stamina > 0;
}

void ThirdPersonController::Jump() {
  if (isDead || !isGrounded || stamina < jumpStamina) return;
  UseStamina(jumpStamina);
  // Being airborne is only this flag; no height changes here, and Frame sets it back once
  // jumpTimer_ runs out.
  isGrounded = false;
  jumpTimer_ = jumpDuration;
}

void ThirdPersonController::Block(bool value) { isBlocking = value && !isDead && stamina > 0; }

bool ThirdPersonController::CanAttack() const { return !isDead && attackTimer_ <= 0 && stamina > 0; }

void ThirdPersonController::WeakAttack() { Attack(1.f); }

void ThirdPersonController::StrongAttack() { Attack(1.5f); }

void ThirdPersonController::Attack(float scale) {
  if (!CanAttack() || !node()) return;
  MeleeManager* melee = node()->GetComponent<MeleeManager>();
  const MeleeStats stats = MeleeManager::StatsOf(melee);
  // Halves round away from zero: a strong attack with 15 damage gives 22.5, so 23.
  const int damage = static_cast<int>(std::lround(static_cast<float>(stats.damage) * scale));
  UseStamina(stats.staminaCost * scale);
  attackTimer_ = attackRecovery;
  isAttacking = true;
  ++attackCount;
  if (melee) melee->lastAttackId = melee->GetAttackID();

  // Victims are gathered before any is hurt, so whatever TakeDamage sets off cannot disturb the
  // walk over Live(). The Refs are checked again below in case an earlier hit removed a later
  // victim.
  std::vector<Ref<CharacterBase>> victims;
  for (CharacterBase* c : CharacterBase::Live()) {
    SceneNode* n = c->node();
    if (c == this || c->dead() || n == node() || n->IsChildOf(node())) continue;
    if (melee && !melee->CanHit(n->tag)) continue;
    if (!detail::InFront(*node(), n->position(), stats.range, attackAngle)) continue;
    victims.emplace_back(c);
  }
  for (auto& v : victims)
    if (CharacterBase* c = v.Get()) c->TakeDamage(damage, node());
}

int ThirdPersonController::IncomingDamage(int amount, SceneNode* attacker) {
  if (!isBlocking || !attacker || !node()) return amount;
  const MeleeStats stats = MeleeManager::StatsOf(node()->GetComponent<MeleeManager>());
  // A block covers the arc in front; it takes the weapon's defence rate off the damage.
  if (!detail::InFront(*node(), attacker->position(), std::numeric_limits<float>::max(), stats.defenseRange))
    return amount;
  const int rate = std::clamp(stats.defenseRate, 0, 100);
  // The division drops the fraction of the reduction, so the defender bears it: 15 damage at rate
  // 50 loses 7 and leaves 8.
  return amount - amount * rate / 100;
}

void ThirdPersonController::Frame() {
  CharacterBase::Frame();
  const float dt = EngineTime().deltaTime;
  if (attackTimer_ > 0) {
    attackTimer_ -= dt;
    if (attackTimer_ <= 0) isAttacking = false;
  }
  if (jumpTimer_ > 0) {
    jumpTimer_ -= dt;
    if (jumpTimer_ <= 0) isGrounded = true;
  }
  if (isSprinting && !isDead) {
    // Spending every frame also keeps the recovery delay at zero, so it starts counting only after
    // the sprint ends.
    UseStamina(sprintStamina * dt);
    if (stamina <= 0) isSprinting = false;
  } else {
    sinceStaminaUse_ += dt;
    // Blocking holds back the refill but not the delay count, so stamina may return as soon as the
    // block drops.
    if (sinceStaminaUse_ >= staminaRecoveryDelay && !isBlocking)
      stamina = std::min(maxStamina, stamina + staminaRecovery * dt);
  }
  if (isBlocking && stamina <= 0) isBlocking = false;
}

void ThirdPersonController::PhysicsStep() {
  if (isDead || !node()) return;
  glm::vec2 in = moveInput;
  float len = glm::length(in);
  if (len < 1e-3f) return;
  // Only longer input is shortened: (1, 1) would otherwise walk about 1.41 times too fast, while a
  // half-pushed stick keeps half speed.
  if (len > 1) in /= len;
  // Movement relative to the camera heading; the character faces where it goes.
  const glm::quat yaw = glm::angleAxis(glm::radians(cameraYaw), glm::vec3(0, 1, 0));
  const glm::vec3 dir = yaw * glm::vec3(in.x, 0, in.y);
  const float speed = isSprinting ? sprintSpeed : walkSpeed;
  const glm::vec3 from = node()->position();
  detail::FaceTowards(*node(), from + dir);
  node()->SetPosition(detail::MoveBlocked(*node(), from + dir * speed * EngineTime().fixedDeltaTime));
}

void ThirdPersonController::AfterDeath() {
  // The base class's own handling is skipped when a respawn is due.
  if (respawnOnDeath) InvokeLater("Respawn", respawnDelay);
  else CharacterBase::AfterDeath();
}

void ThirdPersonController::Respawn() {
  isDead = false;
  currentHealth = static_cast<float>(maxHealth);
  stamina = maxStamina;
  isSprinting = isBlocking = isAttacking = false;
  isGrounded = true;
  // Clearing the timers lets the character attack at once, and stops an old jump from running on
  // into the new life.
  attackTimer_ = jumpTimer_ = 0;
  if (SceneNode* p = respawnPoint.Get(); p && node()) {
    node()->SetPosition(p->position());
    node()->SetRotation(p->rotation());
  }
}

}  // namespace campus
