/*
 * Turns contacts with trigger volumes into game events. An entered volume is recognised by its
 * node's tag or, for portals, by its place in the portal lists, and the event goes on to the
 * current mission, the marker, tutorial or race links, or a receiver set in the scene. Links and
 * singletons are looked up at the moment of contact, and a missing one means the contact has no
 * effect there. Drowning and the portal lock end through delayed calls made by method name, so
 * those names must stay registered with CAMPUS_OP.
 */
#include "game/world/trigger_zones.h"

#include <algorithm>

#include "game/core/gameController.h"
#include "game/core/level_completer.h"
#include "game/core/statics_.h"
#include "game/core/links/mission_markers.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "game/core/links/foot_race.h"
#include "game/core/links/tutorial.h"

using campus::Collider;
using campus::Ref;
using campus::SceneNode;

namespace {

void failDrowned() {
  if (gameController* level = gameController::instance->Get()) level->LevelFailed(failiures::drowned);
}

}  // namespace

// --- playerTriggers ----------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(playerTriggers) { CAMPUS_OP(drowned); }

void playerTriggers::Created() {
  node()->SetPosition(statics_::playerlastPosition.get());
  // The stored rotation is never written and stays all zeros, which is no rotation at all:
  // the player keeps no turn until the character bridge places it.
  const glm::quat q = statics_::playerlastRotation.get();
  const bool none = q.x == 0.f && q.y == 0.f && q.z == 0.f && q.w == 0.f;
  // The glm::quat constructor takes w first, so (1, 0, 0, 0) is the identity turn.
  node()->SetRotation(none ? glm::quat(1.f, 0.f, 0.f, 0.f) : q);
}

// The tags exclude one another, so one entry raises at most one event. Only "mission" volumes have
// a counterpart in TriggerExited; the others act on entry alone.
void playerTriggers::TriggerEntered(Collider& other) {
  SceneNode* volume = other.node();
  if (!volume) return;
  const std::string& tag = volume->tag;
  if (tag == "trigger") {
    if (level_completer_multi* completer = level_completer_multi::instance->Get()) {
      if (missionStageController* stages = completer->currentMissionObject.Get()) stages->Triggered(volume);
    }
  } else if (tag == "mission") {
    if (missionMarkersLink* markers = coreLink<missionMarkersLink>::Find()) markers->Triggered(volume);
  } else if (tag == "trigger2") {
    if (tutorialLink* tutorial = coreLink<tutorialLink>::Find()) tutorial->next();
  } else if (tag == "trigger3") {
    if (footRaceLink* race = coreLink<footRaceLink>::Find()) race->circulatePlayer();
  } else if (tag == "water") {
    // Leaving the water does not cancel this call: the level fails as drowned once drownDelay has
    // passed.
    InvokeLater("drowned", drownDelay);
  }
}

void playerTriggers::TriggerExited(Collider& other) {
  SceneNode* volume = other.node();
  if (!volume || volume->tag != "mission") return;
  if (missionMarkersLink* markers = coreLink<missionMarkersLink>::Find()) markers->Untriggered(volume);
}

void playerTriggers::drowned() { failDrowned(); }

// --- portalScript ------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(portalScript) {
  CAMPUS_FIELD(listFirst);
  CAMPUS_FIELD(listSecond);
  CAMPUS_OP(findAnother);
}

void portalScript::Created() {
  // The first portalScript stays the instance; a later one destroys its whole node, along with
  // anything else on it. The return keeps it from replacing the instance below.
  if (instance->Get()) {
    campus::engine().Destroy(node());
    return;
  }
  instance = Ref<portalScript>(this);
  if (listFirst.size() != listSecond.size()) {
    campus::Log::Error("portalScript " + node()->Path() + ": listFirst has " + std::to_string(listFirst.size()) +
                       " portals and listSecond " + std::to_string(listSecond.size()) +
                       "; only the first " + std::to_string(std::min(listFirst.size(), listSecond.size())) +
                       " pairs are portals");
  }
}

// Pairs work both ways: with listFirst {A, B} and listSecond {C, D}, D leads to B and B to D. The
// lowest matching index wins if a portal is listed twice. nullptr means the node is no paired
// portal or its partner is unset.
SceneNode* portalScript::findAnother(SceneNode* portal) const {
  if (!portal) return nullptr;
  const std::size_t pairs = std::min(listFirst.size(), listSecond.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    if (listFirst[i].Get() == portal) return listSecond[i].Get();
    if (listSecond[i].Get() == portal) return listFirst[i].Get();
  }
  return nullptr;
}

// --- portalsPlayer -----------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(portalsPlayer) {
  CAMPUS_FIELD(once);
  CAMPUS_FIELD(delay);
  CAMPUS_FIELD(frontDist);
  CAMPUS_OP(onceFalse);
  CAMPUS_OP(drowned);
}

void portalsPlayer::TriggerEntered(Collider& other) {
  SceneNode* volume = other.node();
  if (!volume) return;
  // A portal sends the player in front of its partner, then locks for `delay` seconds so
  // the arrival portal cannot send it straight back.
  SceneNode* destination = nullptr;
  if (portalScript* portals = portalScript::instance->Get()) destination = portals->findAnother(volume);
  if (destination && !once) {
    // Set before the move, so an entry caused by the arrival already finds the lock. The lock
    // covers all portals, not just this pair.
    once = true;
    // The partner's forward direction decides the landing side: a portal at (10, 0, 5) facing (0,
    // 0, 1) with frontDist 2 puts the player at (10, 0, 7). The player's own turn is kept.
    node()->SetPosition(destination->position() + destination->forward() * frontDist);
    InvokeLater("onceFalse", delay);
  }
  // Water drowns the player after a short delay.
  if (volume->tag == "water") InvokeLater("drowned", playerTriggers::drownDelay);
}

void portalsPlayer::onceFalse() { once = false; }

void portalsPlayer::drowned() { failDrowned(); }

// --- genericTrigger ----------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(genericTrigger) {
  CAMPUS_FIELD(sendCallObject);
  CAMPUS_FIELD(otherTag);
  CAMPUS_FIELD(methodName);
  CAMPUS_FIELD(reciverMust);
  CAMPUS_FIELD(thisObjectAfterCondition);
}

void genericTrigger::TriggerEntered(Collider& other) {
  SceneNode* entering = other.node();
  if (!entering || entering->tag != otherTag) return;
  if (SceneNode* target = sendCallObject.Get()) {
    campus::engine().SendNamedMessage(*target, methodName, {}, reciverMust);
  } else {
    campus::Log::Warning("genericTrigger " + node()->Path() + ": no sendCallObject for " + methodName);
  }
  // Comes after the message and also runs when there is no target. With thisObjectAfterCondition
  // false, the first matching entry switches the trigger's node off.
  node()->SetActive(thisObjectAfterCondition);
}

// --- getTrigger --------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(getTrigger) { CAMPUS_FIELD(rc); }

void getTrigger::TriggerEntered(Collider& other) {
  SceneNode* entering = other.node();
  if (!entering || entering->tag != "Player") return;
  campus::Component* marker = rc.Get();
  if (!marker) return;
  std::string reason;
  // The operation is called by name, so `rc` can be any component that registers nextCheckPoint.
  // An unset `rc` is skipped silently, while a failed call is logged with its reason.
  if (!campus::InvokeOp(marker, "nextCheckPoint", {}, reason)) {
    campus::Log::Error("getTrigger " + node()->Path() + ": rc cannot advance the race: " + reason);
  }
}
