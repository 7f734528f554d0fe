#pragma once
// Melee combat parts of the character package: weapons with their statistics, the manager that
// knows which weapon a character holds, and lock-on targeting.

#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace campus {

/// A melee weapon's statistics. A weapon counts as held while its node is active.
class MeleeWeapon : public Component {
  CAMPUS_TYPE(MeleeWeapon, Component)

 public:
  int damageValue = 10;
  /// Percent of an attack's damage a block with this weapon stops.
  int defenseRate = 50;
  /// Width in degrees of the arc in front of the holder that a block covers.
  float defenseRange = 90;
  int defenseId = 0;
  float staminaCost = 20;
  /// Reach in world units.
  float range = 1.5f;
  int id = 0;
};

/// What an attack or a block of a character does with what it holds.
struct MeleeStats {
  int damage = 5;
  float range = 1.2f;
  float staminaCost = 10;
  int defenseRate = 20;
  float defenseRange = 90;
};

/// Finds the weapon a character holds and answers its attack statistics; bare hands when none.
class MeleeManager : public Component {
  CAMPUS_TYPE(MeleeManager, Component)

 public:
  /// A fixed weapon; when empty, the first active MeleeWeapon on this node or below.
  Ref<MeleeWeapon> rightWeapon;
  int defaultDamage = 5;
  float defaultRange = 1.2f;
  float defaultStaminaCost = 10;
  int defaultDefenseRate = 20;
  float defaultDefenseRange = 90;
  /// Tags of what this character's attacks may hurt; empty: any character.
  std::vector<std::string> hitDamageTags;
  /// Attack id of the last attack started.
  int lastAttackId = 0;

  /// The weapon held now (active in the hierarchy), or null for bare hands.
  MeleeWeapon* CurrentWeapon() const;
  int GetAttackID() const;
  int GetDamage() const;
  float GetRange() const;
  float GetStaminaCost() const;
  int GetDefenseRate() const;
  float GetDefenseRange() const;
  /// Whether an attack may hurt a node with this tag.
  bool CanHit(const std::string& tag) const;

  /// The statistics of the held weapon, or of bare hands.
  MeleeStats Stats() const;
  /// The statistics of `manager`, or bare-hand defaults when the character has none.
  static MeleeStats StatsOf(const MeleeManager* manager) { return manager ? manager->Stats() : MeleeStats{}; }
};

/// Lock-on targeting: toggles onto the nearest node whose tag is listed, within range.
class LockOn : public Component {
  CAMPUS_TYPE(LockOn, Component)

 public:
  std::vector<std::string> tagsToDetect{"Enemy"};
  float range = 15;
  bool isLockingOn = false;
  Ref<SceneNode> currentTarget;

  void ToggleLockOn();
  void SetLockOn(bool value);
  /// Whether a node may be locked onto now (listed tag, alive, active, in range).
  bool IsValidTarget(const SceneNode& n) const;

  void Frame() override;

 private:
  SceneNode* FindTarget() const;
};

}  // namespace campus
