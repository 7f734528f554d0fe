#pragma once
// The player's character: locomotion, stamina, sprint, jump, block and melee attacks that hurt
// the characters in reach in front, with an optional respawn after death.

#include <glm/vec2.hpp>

#include "platform/packages/character_base.h"

namespace campus {

class MeleeManager;

/// The third-person player character. Moves headless by `moveInput` (x: right, y: forward,
/// relative to `cameraYaw`) at walk or sprint speed, facing where it goes.
class ThirdPersonController : public CharacterBase {
  CAMPUS_TYPE(ThirdPersonController, CharacterBase)

 public:
  float maxStamina = 200;
  float stamina = 200;
  /// Stamina regained per second once `staminaRecoveryDelay` seconds passed since the last use.
  float staminaRecovery = 40;
  float staminaRecoveryDelay = 1;
  /// Stamina used per second of sprinting, and per jump.
  float sprintStamina = 30;
  float jumpStamina = 30;
  float walkSpeed = 2.5f;
  float sprintSpeed = 5;
  /// Seconds between two attacks.
  float attackRecovery = 0.6f;
  /// Full width in degrees of the cone in front that an attack reaches.
  float attackAngle = 90;
  /// Seconds a jump keeps the character off the ground.
  float jumpDuration = 0.6f;

  bool respawnOnDeath = false;
  Ref<SceneNode> respawnPoint;
  float respawnDelay = 4;

  bool isSprinting = false;
  bool isBlocking = false;
  bool isGrounded = true;
  bool isAttacking = false;
  /// Movement request, each axis in [-1, 1]; set by the input component.
  glm::vec2 moveInput{0.f};
  /// Heading of the camera in degrees about the vertical axis; movement is relative to it.
  float cameraYaw = 0;
  /// Attacks started since creation.
  int attackCount = 0;

  void Sprint(bool value);
  void Jump();
  void Block(bool value);
  /// A weak attack: hurts every character in reach in front with the held weapon's damage.
  void WeakAttack();
  /// A strong attack: the same reach, one and a half times damage and stamina.
  void StrongAttack();
  /// Whether an attack may start now (alive, recovered from the last one, stamina left).
  bool CanAttack() const;
  /// Back to full health and stamina, alive, at `respawnPoint` when set.
  void Respawn();

  void Frame() override;
  void PhysicsStep() override;

 protected:
  void AfterDeath() override;
  int IncomingDamage(int amount, SceneNode* attacker) override;

 private:
  void Attack(float scale);
  void UseStamina(float amount);

  float attackTimer_ = 0;
  float jumpTimer_ = 0;
  float sinceStaminaUse_ = 1e9f;
};

}  // namespace campus
