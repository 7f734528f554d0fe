/*
 * Runs a character's health from damage to hiding. ChangeHealth, TakeDamage and Kill pass damage
 * to ApplyDamage, which calls CheckDeath, and that calls Die once health is 0 or less. Frame makes
 * the same check, and isDead keeps Die from running twice. Enabled and Disabled maintain the
 * shared list that Live reads.
 */
#include "platform/packages/character_base.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/ragdoll.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"

namespace campus {

CAMPUS_DEFINE_TYPE(CharacterBase) {
  CAMPUS_FIELD(maxHealth);
  CAMPUS_FIELD(currentHealth);
  CAMPUS_FIELD(isDead);
  CAMPUS_FIELD(lastAttacker);
  CAMPUS_FIELD(onDead);
  CAMPUS_FIELD(onReceiveDamage);
  CAMPUS_OP(ChangeHealth);
  CAMPUS_OP(ReceiveDamage);
  CAMPUS_OP(dead);
  CAMPUS_OP(Kill);
  CAMPUS_OP(hideIt);
}

HookList<CharacterBase&>& CharacterBase::DeathHooks() {
  static HookList<CharacterBase&> hooks;
  return hooks;
}

HookList<CharacterBase&, int>& CharacterBase::DamageHooks() {
  static HookList<CharacterBase&, int> hooks;
  return hooks;
}

HookId CharacterBase::AddDeathHook(std::function<void(CharacterBase&)> hook) { return DeathHooks().Add(std::move(hook)); }
HookId CharacterBase::AddDamageHook(std::function<void(CharacterBase&, int)> hook) {
  return DamageHooks().Add(std::move(hook));
}
void CharacterBase::RemoveDeathHook(HookId id) { DeathHooks().Remove(id); }
void CharacterBase::RemoveDamageHook(HookId id) { DamageHooks().Remove(id); }

std::vector<CharacterBase*> CharacterBase::Live() {
  std::vector<CharacterBase*> out;
  out.reserve(live_->size());
  for (const Ref<CharacterBase>& r : *live_)
    if (CharacterBase* c = r.Get()) out.push_back(c);
  return out;
}

void CharacterBase::Created() {
  SceneNode* n = node();
  if (!n->GetComponent<Rigidbody>()) {
    auto* body = n->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
  }
  bool solid = false;
  // Triggers don't count as solid, so a node with only trigger colliders still gets the capsule.
  for (Collider* c : n->GetComponents<Collider>()) solid = solid || !c->isTrigger;
  if (!solid) {
    auto* capsule = n->AddComponent<CapsuleCollider>();
    capsule->radius = kCharacterRadius;
    capsule->height = kCharacterHeight;
    // Raising the centre by half the height, 0.9, makes the 1.8 capsule start at the node's origin
    // instead of straddling it.
    capsule->center = {0, kCharacterHeight / 2, 0};
  }
}

void CharacterBase::Enabled() {
  std::erase_if(*live_, [](const Ref<CharacterBase>& r) { return !r; });
  live_->emplace_back(this);
}

void CharacterBase::Disabled() {
  std::erase_if(*live_, [this](const Ref<CharacterBase>& r) { return !r || r.Get() == this; });
}

void CharacterBase::Frame() {
  // Health written directly (by a scene binding or a scenario) takes the death path too.
  CheckDeath();
}

void CharacterBase::ChangeHealth(int amount) {
  if (isDead) return;
  if (amount > 0) {
    // Health already above maxHealth is left alone, since the min below would lower it. With a
    // maximum of 100, 95 plus 10 gives 100, while 120 stays 120.
    if (currentHealth < static_cast<float>(maxHealth))
      currentHealth = std::min(currentHealth + static_cast<float>(amount), static_cast<float>(maxHealth));
    return;
  }
  // This path skips IncomingDamage, so blocking does not reduce it, and the null attacker clears
  // lastAttacker.
  if (amount < 0) ApplyDamage(-amount, nullptr);
  else CheckDeath();
}

void CharacterBase::TakeDamage(int amount, SceneNode* attacker) {
  if (isDead || amount <= 0) return;
  // IncomingDamage may return 0, in which case ApplyDamage changes nothing and fires no event.
  ApplyDamage(IncomingDamage(amount, attacker), attacker);
}

void CharacterBase::Kill() {
  if (isDead) return;
  // Rounded up so that health surely reaches 0: 12.3 takes 13 points. The minimum of 1 keeps
  // ApplyDamage from refusing when health is already 0 or less.
  const int points = std::max(1, static_cast<int>(std::ceil(currentHealth)));
  ApplyDamage(points, nullptr);
}

void CharacterBase::ApplyDamage(int amount, SceneNode* attacker) {
  if (isDead || amount <= 0) return;
  // Listeners may destroy this component, so self is tested after each callback before members are
  // touched again.
  Ref<CharacterBase> self(this);
  currentHealth -= static_cast<float>(amount);
  lastAttacker = attacker;
  onReceiveDamage.Invoke();
  if (!self) return;
  Damaged(amount, attacker);
  if (!self) return;
  // On a killing blow the death hooks therefore run before the damage hooks.
  CheckDeath();
  if (!self) return;
  DamageHooks().Call(*this, amount);
}

void CharacterBase::CheckDeath() {
  if (!isDead && currentHealth <= 0) Die();
}

void CharacterBase::Die() {
  Ref<CharacterBase> self(this);
  // Set before any callback, so damage dealt from inside onDead returns early instead of starting
  // a second death.
  isDead = true;
  if (auto* ragdoll = GetComponent<Ragdoll>()) ragdoll->ActivateRagdoll();
  onDead.Invoke();
  if (!self) return;
  AfterDeath();
  DeathHooks().Call(*this);
}

void CharacterBase::AfterDeath() { InvokeLater("hideIt", kCharacterHideDelay); }

void CharacterBase::hideIt() {
  SceneNode* n = node();
  if (!n) return;
  Ref<SceneNode> nodeRef(n);
  n->SetActive(false);
  // The faction component belongs to the game, above this package: reach it by type name.
  const TypeInfo* faction = TypeRegistry::Find("factionScript");
  if (!faction || !nodeRef) return;
  for (auto& c : n->components()) {
    if (!c->GetType().IsA(*faction)) continue;
    std::string reason;
    if (!InvokeOp(c.get(), "died", Arg(), reason)) Log::Error("hideIt: factionScript.died failed: " + reason);
    // Only the first match is told, and leaving here avoids walking on through components the call
    // may have changed.
    return;
  }
}

}  // namespace campus
