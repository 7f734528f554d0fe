#pragma once
// The third-person character package: health and death (CharacterBase), the player
// (ThirdPersonController, MeleeInput), melee combat (MeleeManager, MeleeWeapon, LockOn), items
// (ItemManager), AI characters (AIController, AIDetectionSphere, WaypointArea) and ragdolls
// (Ragdoll, CollisionMessage).

#include "platform/packages/ai.h"
#include "platform/packages/character_base.h"
#include "platform/packages/items.h"
#include "platform/packages/melee.h"
#include "platform/packages/melee_input.h"
#include "platform/packages/ragdoll.h"
#include "platform/packages/third_person.h"
