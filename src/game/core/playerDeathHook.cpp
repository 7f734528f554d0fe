// Wires the character package's death reports to the level controller: the player's death
// without a respawn fails the level a few seconds later.

#include "game/core/gameController.h"
#include "platform/packages/character_base.h"
#include "platform/packages/third_person.h"

namespace {
void registerPlayerDeathHook() {
  campus::CharacterBase::AddDeathHook([](campus::CharacterBase& who) {
    auto* player = dynamic_cast<campus::ThirdPersonController*>(&who);
    if (!player) return;  // an AI character's death is no failure of the level
    gameController::playerDeathReported(player->respawnOnDeath);
  });
}

const bool playerDeathHookRegistered = (registerPlayerDeathHook(), true);
}  // namespace
