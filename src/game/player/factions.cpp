/*
 * Holds the faction behaviour of characters: an alarm that makes nearby members aggressive, a
 * death reported once to analytics, and delayed removal of a node. It also alerts a group of
 * guards and puts a mask on a character's head. Alarms end in the AI controller's aggressive
 * setting, which factionScript also reads at start to decide whose deaths are reported.
 */
#include "game/player/factions.h"

#include "game/core/links/analytics.h"
#include "game/core/links/masks.h"
#include "game/core/links/mission_markers.h"
#include "game/core/playerPrefz.h"
#include "game/core/service_calls.h"
#include "game/player/ai_additions.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/ai.h"

using campus::AIController;
using campus::Ref;
using campus::SceneNode;

CAMPUS_DEFINE_TYPE(factionScript) {
  CAMPUS_FIELD(typeTeam_);
  CAMPUS_FIELD(gender_);
  CAMPUS_FIELD(radiusNearby);
  CAMPUS_FIELD(layer);
  CAMPUS_FIELD(ignoreMissionFighter);
  CAMPUS_FIELD(isDie);
  CAMPUS_FIELD(temp);
  CAMPUS_OP(callMyNearbyBrothers);
  CAMPUS_OP(died);
  CAMPUS_OP(DestoryEnemy);
  CAMPUS_OP(Delay);
  CAMPUS_OP(killEventName);
}

CAMPUS_DEFINE_TYPE(guardingSystem) {
  CAMPUS_FIELD(ATTACK);
  CAMPUS_FIELD(allGuards);
  CAMPUS_OP(alertAllGuards);
}

CAMPUS_DEFINE_TYPE(enemySettingScript) {
  CAMPUS_FIELD(_animator);
  CAMPUS_FIELD(useRandomMask);
  CAMPUS_OP(Start1);
  CAMPUS_OP(placeMask);
}

namespace {

// The null pointer only carries the enum type, to select the matching name table. A value without
// a name comes out as its number, for example "7".
template <class E>
std::string nameOf(E v) {
  const std::string* name = CampusEnumNames(static_cast<E*>(nullptr)).NameOf(static_cast<long long>(v));
  return name ? *name : std::to_string(static_cast<long long>(v));
}

}  // namespace

void factionScript::Started() {
  // Characters that attack on sight are fighters, not faction members whose deaths count.
  if (ignoreMissionFighter) return;
  // Tested once at start, so an AI that an alarm makes aggressive later still has its death
  // reported.
  if (AIController* ai = GetComponent<AIController>(); ai && aiAdditions::zFunc_getAgressive(*ai)) {
    ignoreMissionFighter = true;
  }
}

void factionScript::callMyNearbyBrothers() {
  // A member with several colliders can appear more than once; that only repeats
  // SetAgressive(true).
  const std::vector<campus::Collider*> nearby =
      campus::Physics::OverlapSphere(node()->position(), static_cast<float>(radiusNearby), layer);
  // Colliders can vanish while members react; hold them weakly.
  std::vector<Ref<campus::Collider>> found(nearby.begin(), nearby.end());
  for (const Ref<campus::Collider>& ref : found) {
    campus::Collider* collider = ref.Get();
    if (!collider) continue;
    factionScript* other = collider->GetComponent<factionScript>();
    if (!other) continue;
    AIController* ai = other->GetComponent<AIController>();
    if (!ai) continue;
    if (other->typeTeam_ == typeTeam_) aiAdditions::zFunc(*ai);
    // The villain's alarm turns everybody with a faction against the player.
    if (typeTeam_ == teams::villain) aiAdditions::zFunc(*ai);
  }
}

// In mission 3 the name begins with "killed_mission_3_", outside missions with "killed_public_";
// team and gender follow, joined by an underscore.
std::string factionScript::killEventName() const {
  const std::string who = nameOf(typeTeam_) + "_" + nameOf(gender_);
  if (missionMarkersLink::currentlyInMission.get()) {
    return "killed_mission_" + std::to_string(playerPrefz::getCurrentLevel(1)) + "_" + who;
  }
  return "killed_public_" + who;
}

void factionScript::died() {
  if (isDie) return;
  // Set before the fighter check, so the flag marks unreported deaths too, and a repeated call
  // cannot log a second event.
  isDie = true;
  if (ignoreMissionFighter) return;
  services::logEvent(killEventName());
}

// temp holds one node, so another call before Delay runs replaces the node to remove. The string
// has to match the registered operation name.
void factionScript::DestoryEnemy(SceneNode* enemyObj) {
  temp = enemyObj;
  InvokeLater("Delay", removeDelay);
}

// The node may already be gone when the delay ends; then nothing is destroyed.
void factionScript::Delay() {
  if (SceneNode* n = temp.Get()) campus::engine().Destroy(n);
}

// ATTACK is set even without a guard group. Only direct children of the group are alerted.
void guardingSystem::alertAllGuards() {
  ATTACK = true;
  campus::Log::Info("123");
  SceneNode* group = allGuards.Get();
  if (!group) return;
  for (const auto& guard : group->children()) {
    if (AIController* ai = guard->GetComponent<AIController>()) ai->SetAgressive(true);
  }
}

void enemySettingScript::Start1() {
  // Must come before placeMask, which takes the head bone from this reference.
  _animator = GetComponent<campus::AnimatorHandle>();
  if (useRandomMask && _animator.Get()) placeMask();
}

void enemySettingScript::placeMask() {
  campus::AnimatorHandle* animator = _animator.Get();
  SceneNode* head = animator ? animator->GetBoneTransform("Head") : nullptr;
  if (!head) {
    campus::Log::Info("not found");
    return;
  }
  maskListLink* masks = coreLink<maskListLink>::Find();
  SceneNode* mask = masks ? masks->getAMask() : nullptr;
  if (!mask) return;
  // Parent first: the zero position and rotation below are relative to the head bone and put the
  // mask at its origin.
  mask->SetParent(head, false);
  mask->SetLocalPosition({0, 0, 0});
  mask->SetLocalEulerAngles({0, 0, 0});
}
