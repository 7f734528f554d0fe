#pragma once
// The character package's health: every character (player or AI) has health, takes damage, and
// dies once, after which its node is hidden 4 seconds later.

#include <functional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/scene_event.h"
#include "platform/engine/statics.h"
#include "platform/packages/hooks.h"

namespace campus {

/// Health of any character. Health reaching 0 or less while alive is the death path: the
/// character is marked dead, `onDead` fires, the death hooks run, and "hideIt" is called 4 game
/// seconds later, which hides the node and reports the death to a "factionScript" on it.
/// A character is a body trigger volumes see: when created it gives its node a kinematic
/// Rigidbody and a CapsuleCollider unless the node has a body and a solid collider already.
class CharacterBase : public Component {
  CAMPUS_TYPE(CharacterBase, Component)

 public:
  int maxHealth = 100;
  float currentHealth = 100;
  bool isDead = false;
  /// Who last damaged this character (empty for damage without an attacker).
  Ref<SceneNode> lastAttacker;
  /// Fired once at death, with the character's node available from the component.
  SceneEvent onDead;
  /// Fired on every damage, after health has changed.
  SceneEvent onReceiveDamage;

  /// Changes health by `amount` (negative: damage), capped at maxHealth. A dead character's
  /// health no longer changes.
  void ChangeHealth(int amount);
  /// Damage of `amount` points (> 0) dealt by `attacker` (may be null).
  void TakeDamage(int amount, SceneNode* attacker);
  /// TakeDamage without an attacker, for scenes and scenarios.
  void ReceiveDamage(int amount) { TakeDamage(amount, nullptr); }
  bool dead() const { return isDead; }
  /// Brings health to 0 (the death path).
  void Kill();
  /// The delayed death step: hides the node, then calls `died` of its "factionScript", if any.
  void hideIt();

  /// Called after the package's own handling of every death / every damage of any character;
  /// the damage hook gets the points of health taken (> 0). Program wiring: register once.
  static HookId AddDeathHook(std::function<void(CharacterBase&)> hook);
  static HookId AddDamageHook(std::function<void(CharacterBase&, int amount)> hook);
  static void RemoveDeathHook(HookId id);
  static void RemoveDamageHook(HookId id);

  /// Every enabled character on an active node, in the order they were enabled.
  static std::vector<CharacterBase*> Live();

  void Created() override;
  void Enabled() override;
  void Disabled() override;
  void Frame() override;

 protected:
  /// What happens after the common death steps; the default schedules "hideIt".
  virtual void AfterDeath();
  /// Adjusts incoming damage (blocking); returns the points actually taken.
  virtual int IncomingDamage(int amount, SceneNode* attacker) {
    (void)attacker;
    return amount;
  }
  /// Reacts to damage taken (AI provocation).
  virtual void Damaged(int amount, SceneNode* attacker) {
    (void)amount;
    (void)attacker;
  }

 private:
  void ApplyDamage(int amount, SceneNode* attacker);
  void CheckDeath();
  void Die();

  static HookList<CharacterBase&>& DeathHooks();
  static HookList<CharacterBase&, int>& DamageHooks();
  static inline Static<std::vector<Ref<CharacterBase>>> live_{};
};

/// Seconds between a character's death and "hideIt".
inline constexpr double kCharacterHideDelay = 4.0;
/// The capsule a character gets when its node has no solid collider.
inline constexpr float kCharacterRadius = 0.3f;
inline constexpr float kCharacterHeight = 1.8f;

}  // namespace campus
