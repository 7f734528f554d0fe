/*
 * Carries damage from a body part up to the character's health: a CollisionMessage looks up its
 * Ragdoll, which looks up its CharacterBase. Both keep the link they find and search again on use
 * while it is empty.
 */
#include "platform/packages/ragdoll.h"

#include "platform/packages/character_base.h"

namespace campus {

CAMPUS_DEFINE_TYPE(Ragdoll) {
  CAMPUS_FIELD(character);
  CAMPUS_FIELD(ragdolled);
  CAMPUS_OP(ActivateRagdoll);
}

CAMPUS_DEFINE_TYPE(CollisionMessage) {
  CAMPUS_FIELD(ragdoll);
  CAMPUS_OP(SendDamage);
}

CharacterBase* Ragdoll::GetCharacter() {
  if (!character && node()) character = node()->GetComponentInParent<CharacterBase>(true);
  return character.Get();
}

void Ragdoll::ActivateRagdoll() { ragdolled = true; }

void Ragdoll::Created() { GetCharacter(); }

Ragdoll* CollisionMessage::GetRagdoll() {
  if (!ragdoll && node()) ragdoll = node()->GetComponentInParent<Ragdoll>(true);
  return ragdoll.Get();
}

CharacterBase* CollisionMessage::GetCharacter() {
  Ragdoll* r = GetRagdoll();
  return r ? r->GetCharacter() : nullptr;
}

void CollisionMessage::SendDamage(int amount) {
  // No attacker is named, and ThirdPersonController::IncomingDamage takes nothing off for a block
  // without one.
  if (CharacterBase* c = GetCharacter()) c->TakeDamage(amount, nullptr);
}

void CollisionMessage::Created() { GetRagdoll(); }

}  // namespace campus
