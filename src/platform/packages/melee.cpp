/*
 * Answers what a character's attacks and blocks are worth and keeps its lock-on target valid.
 * MeleeManager looks the weapon up again on each query, so switching a weapon node on or off takes
 * effect at once. LockOn picks the nearest valid character when switched on, then rechecks that
 * choice every frame.
 */
#include "platform/packages/melee.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "platform/packages/character_base.h"

namespace campus {

CAMPUS_DEFINE_TYPE(MeleeWeapon) {
  CAMPUS_FIELD(damageValue);
  CAMPUS_FIELD(defenseRate);
  CAMPUS_FIELD(defenseRange);
  CAMPUS_FIELD(defenseId);
  CAMPUS_FIELD(staminaCost);
  CAMPUS_FIELD(range);
  CAMPUS_FIELD(id);
}

CAMPUS_DEFINE_TYPE(MeleeManager) {
  CAMPUS_FIELD(rightWeapon);
  CAMPUS_FIELD(defaultDamage);
  CAMPUS_FIELD(defaultRange);
  CAMPUS_FIELD(defaultStaminaCost);
  CAMPUS_FIELD(defaultDefenseRate);
  CAMPUS_FIELD(defaultDefenseRange);
  CAMPUS_FIELD(hitDamageTags);
  CAMPUS_FIELD(lastAttackId);
  CAMPUS_OP(GetAttackID);
  CAMPUS_OP(GetDamage);
  CAMPUS_OP(GetRange);
  CAMPUS_OP(GetStaminaCost);
  CAMPUS_OP(GetDefenseRate);
  CAMPUS_OP(GetDefenseRange);
  CAMPUS_OP(CanHit);
}

CAMPUS_DEFINE_TYPE(LockOn) {
  CAMPUS_FIELD(tagsToDetect);
  CAMPUS_FIELD(range);
  CAMPUS_FIELD(isLockingOn);
  CAMPUS_FIELD(currentTarget);
  CAMPUS_OP(ToggleLockOn);
  CAMPUS_OP(SetLockOn);
}

// --- MeleeManager

MeleeWeapon* MeleeManager::CurrentWeapon() const {
  // A fixed weapon takes precedence even while inactive: the result is then bare hands, and the
  // children are not searched for another.
  if (MeleeWeapon* w = rightWeapon.Get()) return w->node()->activeInHierarchy() ? w : nullptr;
  return node() ? node()->GetComponentInChildren<MeleeWeapon>(false) : nullptr;
}

int MeleeManager::GetAttackID() const {
  const MeleeWeapon* w = CurrentWeapon();
  return w ? w->id : 0;
}

int MeleeManager::GetDamage() const {
  const MeleeWeapon* w = CurrentWeapon();
  return w ? w->damageValue : defaultDamage;
}

float MeleeManager::GetRange() const {
  const MeleeWeapon* w = CurrentWeapon();
  return w ? w->range : defaultRange;
}

float MeleeManager::GetStaminaCost() const {
  const MeleeWeapon* w = CurrentWeapon();
  return w ? w->staminaCost : defaultStaminaCost;
}

int MeleeManager::GetDefenseRate() const {
  const MeleeWeapon* w = CurrentWeapon();
  return w ? w->defenseRate : defaultDefenseRate;
}

float MeleeManager::GetDefenseRange() const {
  const MeleeWeapon* w = CurrentWeapon();
  return w ? w->defenseRange : defaultDefenseRange;
}

bool MeleeManager::CanHit(const std::string& tag) const {
  return hitDamageTags.empty() || std::find(hitDamageTags.begin(), hitDamageTags.end(), tag) != hitDamageTags.end();
}

// The values must follow the field order of MeleeStats, since they are matched by position.
MeleeStats MeleeManager::Stats() const {
  return {GetDamage(), GetRange(), GetStaminaCost(), GetDefenseRate(), GetDefenseRange()};
}

// --- LockOn

bool LockOn::IsValidTarget(const SceneNode& n) const {
  // The node itself and its descendants are excluded, so a character cannot lock onto its own
  // parts.
  if (!n.activeInHierarchy() || &n == node() || n.IsChildOf(node())) return false;
  if (std::find(tagsToDetect.begin(), tagsToDetect.end(), n.tag) == tagsToDetect.end()) return false;
  // A node without a CharacterBase passes this test; only a dead character is turned away.
  if (const CharacterBase* c = n.GetComponent<CharacterBase>(); c && c->dead()) return false;
  return glm::distance(n.position(), node()->position()) <= range;
}

SceneNode* LockOn::FindTarget() const {
  SceneNode* best = nullptr;
  float bestDistance = 0;
  // Candidates come from the live characters only, so a tagged node without a CharacterBase is not
  // found here even though IsValidTarget could accept it.
  for (CharacterBase* c : CharacterBase::Live()) {
    SceneNode* n = c->node();
    if (!IsValidTarget(*n)) continue;
    float d = glm::distance(n->position(), node()->position());
    // The strict comparison keeps the earlier candidate when two are equally far away.
    if (!best || d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  return best;
}

void LockOn::SetLockOn(bool value) {
  if (!value) {
    isLockingOn = false;
    currentTarget.Reset();
    return;
  }
  SceneNode* t = FindTarget();
  // With nobody in range the lock stays off, so a toggle can leave the state unchanged.
  isLockingOn = t != nullptr;
  currentTarget = t;
}

void LockOn::ToggleLockOn() { SetLockOn(!isLockingOn); }

void LockOn::Frame() {
  if (!isLockingOn) return;
  SceneNode* t = currentTarget.Get();
  // A target that is gone, dead, inactive or out of range ends the lock; it does not jump to the
  // next nearest character.
  if (!t || !IsValidTarget(*t)) SetLockOn(false);
}

}  // namespace campus
