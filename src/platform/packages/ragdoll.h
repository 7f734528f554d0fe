#pragma once
// Ragdolls: a character's body parts lead to its ragdoll, and the ragdoll to the character, so
// what touches a body part (a spike trap) can reach the character's health.

#include "platform/engine/component.h"

namespace campus {

class CharacterBase;

/// The ragdoll of a character; goes limp when the character dies.
class Ragdoll : public Component {
  CAMPUS_TYPE(Ragdoll, Component)

 public:
  /// The character this ragdoll belongs to; when empty, the nearest one on this node or above.
  Ref<CharacterBase> character;
  bool ragdolled = false;

  CharacterBase* GetCharacter();
  void ActivateRagdoll();

  void Created() override;
};

/// On a body part (with its physics body): leads to the character's ragdoll.
class CollisionMessage : public Component {
  CAMPUS_TYPE(CollisionMessage, Component)

 public:
  /// When empty, the nearest ragdoll on this node or above.
  Ref<Ragdoll> ragdoll;

  Ragdoll* GetRagdoll();
  /// The character behind the ragdoll, or null.
  CharacterBase* GetCharacter();
  /// Damage to the character through this body part.
  void SendDamage(int amount);

  void Created() override;
};

}  // namespace campus
