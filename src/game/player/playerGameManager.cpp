/*
 * Brings the player into play, then keeps its weapon, its melee statistics and its saved place in
 * line with the stored progress. The startUp routine waits for the scene, registers the current
 * character, places it and refreshes the weapon; on quitting, the place is written that a later
 * start reads back. refreshWeapons decides whether a melee weapon shows at all, and currentWeapon
 * then picks the model and fills in the numbers. Other systems reach the live manager through the
 * core links provided here, all of which go by the shared `instance`.
 */
#include "game/player/playerGameManager.h"

#include <cmath>
#include <vector>

#include "game/core/playerPrefz.h"
#include "game/core/statics_.h"
#include "game/core/links/mission_markers.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/items.h"
#include "platform/packages/melee.h"
#include "platform/packages/vehicle.h"
#include "game/core/links/inventory_things.h"
#include "game/core/links/player_manager.h"
#include "game/core/links/scene_flow.h"

using campus::Log;
using campus::Ref;
using campus::Routine;
using campus::SceneNode;

namespace {

// The core's door to the manager: its damage toggle is class-level, so a small adapter answers
// for the live instance.
class damageToggleAdapter final : public playerManagerLink {
 public:
  void playerDamgToggle(bool val) override { playerGameManager::playerDamgToggle(val); }
};
damageToggleAdapter damageToggle;

// Registered during static initialization, before any manager exists. Each provider therefore
// looks `instance` up when it is asked and answers null while there is no live manager, so callers
// have to test the result.
const bool linked = [] {
  coreLink<playerManagerLink>::Provide(
      []() -> playerManagerLink* { return playerGameManager::instance->Get() ? &damageToggle : nullptr; });
  coreLink<playerLocationLink>::Provide([]() -> playerLocationLink* { return playerGameManager::instance->Get(); });
  coreLink<playerWeaponsLink>::Provide([]() -> playerWeaponsLink* { return playerGameManager::instance->Get(); });
  return true;
}();

campus::KeyValueStore& store() { return campus::Store(); }

}  // namespace

CAMPUS_DEFINE_RECORD(weaponData) {
  CAMPUS_FIELD(id);
  CAMPUS_FIELD(amount);
  CAMPUS_FIELD(autoEquip);
}

// --- currentWeapon ---------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(currentWeapon) {
  CAMPUS_FIELD(opt);
  CAMPUS_FIELD(optInt);
  CAMPUS_OP(startStep);
  CAMPUS_OP(showCurrent);
  CAMPUS_OP(someEdits);
}

void currentWeapon::Started() { startStep(); }

void currentWeapon::startStep() {
  // A weapon set by the scene becomes the stored choice.
  if (opt) playerPrefz::setWeapon(optInt);
  // Only the chosen weapon's model shows.
  showCurrent(playerPrefz::getWeapon());
  // The melee weapon takes the chosen weapon's damage, defence and stamina cost.
  someEdits();
}

// With x = 4 only the child at index 2 stays active, since 2 + 2 = 4. A number below 2, or one
// past the last child, matches nothing and leaves every model hidden.
void currentWeapon::showCurrent(int x) {
  // Taken as they stand: showing a model may run code that changes the children.
  std::vector<Ref<SceneNode>> models;
  for (const auto& child : node()->children()) models.emplace_back(child.get());
  for (std::size_t i = 0; i < models.size(); ++i)
    if (SceneNode* model = models[i].Get()) model->SetActive(x == static_cast<int>(i) + 2);
}

void currentWeapon::someEdits() {
  campus::MeleeWeapon* weapon = node()->GetComponentInParent<campus::MeleeWeapon>(true);
  if (!weapon) return;
  // A stored damage of 3 gives 3 * 2 + 10 = 16, and a stored damage of 0 still gives 10. The
  // stamina cost below is scaled by 15, so a stored 2 costs 30.
  weapon->damageValue = statics_::_currentWeaponDamage.get() * 2 + 10;
  weapon->defenseRate = defenseRate;
  weapon->defenseRange = defenseRange;
  weapon->defenseId = defenseId;
  weapon->staminaCost = static_cast<float>(statics_::_currentWeaponStaminaCost.get() * 15);
}

// --- playerGameManager -----------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(playerGameManager) {
  CAMPUS_FIELD(currentPlayer);
  CAMPUS_FIELD(pit);
  CAMPUS_FIELD(transLocations);
  CAMPUS_FIELD(miniMapIcons);
  CAMPUS_FIELD(miniMap2);
  CAMPUS_FIELD(b_attack1);
  CAMPUS_FIELD(b_attack2);
  CAMPUS_FIELD(s_attack1);
  CAMPUS_FIELD(s_attack2);
  CAMPUS_FIELD(s_attack1_sword);
  CAMPUS_FIELD(s_attack2_sword);
  CAMPUS_FIELD(weaponList);
  CAMPUS_FIELD(cW);
  CAMPUS_FIELD(weaponPhys);
  CAMPUS_OP(refreshWeapons);
  CAMPUS_OP(enablefunctionWeapon);
  CAMPUS_OP(equipWeapon);
  CAMPUS_OP(mapEnable);
  CAMPUS_OP(setMyPlayer);
  CAMPUS_OP(pSetter);
  CAMPUS_OP(changeSprites);
  CAMPUS_OP(init_weapons);
  CAMPUS_OP(funcSaveLoc);
  CAMPUS_OP(funcLoadLoc);
  CAMPUS_OP(playerToggleCanBeDamaged);
  CAMPUS_STATIC_OP(playerDamgToggle);
}

// Set at creation rather than in Started, so the links can already answer while startUp is still
// waiting.
void playerGameManager::Created() { instance = Ref<playerGameManager>(this); }

void playerGameManager::Started() { StartRoutine(startUp()); }

void playerGameManager::AppQuitting() { funcSaveLoc(); }

Routine playerGameManager::startUp() {
  // Play has begun and the mission controller is there.
  co_await campus::waitUntil([] { return statics_::playGameBoolz.get(); });
  // Mission 1 is started through this link further down. It is looked up again there instead of
  // being kept, because the delay in between gives it time to go away.
  co_await campus::waitUntil([] { return coreLink<missionMarkersLink>::Find() != nullptr; });
  // Let the scene settle before placing the player.
  co_await campus::wait(placeDelay);
  // The loading panel goes.
  if (loadingPanelLink* flow = coreLink<loadingPanelLink>::Find()) flow->closeLoadingPanel(false);
  // This character becomes the current player.
  setMyPlayer();
  // A fresh game starts mission 1 at once; a later one returns to the saved place.
  if (playerPrefz::getCurrentLevel(1) == 1) {
    // The player is moved before the mission starts, so the mission begins with it at the start
    // location. If that location is missing, pSetter only logs and the mission starts all the
    // same.
    pSetter(0);
    if (missionMarkersLink* missions = coreLink<missionMarkersLink>::Find()) missions->Mission_Direct_Play(1);
  } else {
    // The minimap parts are switched on only on this path; a fresh game goes into its mission
    // without this call. With no saved place, funcLoadLoc leaves the player where it stands.
    mapEnable();
    funcLoadLoc();
  }
  // The stored weapon in hand.
  refreshWeapons();
  // Outside the desktop editor the cars take touch controls.
  if (campus::engine().device.platform != campus::RuntimePlatform::Editor)
    campus::VehicleGlobal::controllerType = campus::VehicleGlobal::kMobileControls;
}

void playerGameManager::refreshWeapons() {
  // The inventory shows the stored weapon.
  if (auto* inventory = dynamic_cast<inventoryThingsLink*>(pit.Get())) inventory->startStep();
  // Weapon numbers 2 to 6 are melee weapon models.
  const int weapon = playerPrefz::getWeapon();
  // The range matches the holder's child numbering: weapon 2 is child 0 and weapon 6 is child 4.
  // For any other number the weapon node is hidden and the holder's step is skipped, so its models
  // and the statistics keep their last values. A change to the number of models has to be made
  // here too.
  if (weapon < 2 || weapon > 6) {
    enablefunctionWeapon(false);
    return;
  }
  enablefunctionWeapon(true);
  equipWeapon();
}

// A holder bound by the scene is kept. Otherwise the search below this node is repeated on each
// call until one is found, so a holder that is added late is still picked up.
void playerGameManager::fillWeaponHolder() {
  if (!cW) cW = Ref<currentWeapon>(node()->GetComponentInChildren<currentWeapon>(true));
}

void playerGameManager::enablefunctionWeapon(bool val) {
  fillWeaponHolder();
  // The weapon's node is kept rather than the component, because the whole node is switched on and
  // off.
  if (!weaponPhys) {
    if (auto* weapon = node()->GetComponentInChildren<campus::MeleeWeapon>(true)) weaponPhys = Ref<SceneNode>(weapon->node());
  }
  if (SceneNode* n = weaponPhys.Get()) n->SetActive(val);
}

void playerGameManager::equipWeapon() {
  fillWeaponHolder();
  if (currentWeapon* holder = cW.Get()) holder->startStep();
}

void playerGameManager::mapEnable() {
  if (SceneNode* n = miniMapIcons.Get()) n->SetActive(true);
  if (SceneNode* n = miniMap2.Get()) n->SetActive(true);
}

// usePlayerCharacter changes only this manager's own reference. The process-wide player follows
// when this runs, which startUp does once its waits are over.
void playerGameManager::setMyPlayer() { statics_::currentPlayer = currentPlayer; }

void playerGameManager::pSetter(int index) {
  SceneNode* locations = transLocations.Get();
  // With three locations, index 2 passes (3 < 3 is false) and index 3 is refused (3 < 4). A
  // refused index leaves the player unmoved.
  if (!locations || index < 0 || locations->childCount() < index + 1) {
    Log::Info("didnt find !");
    return;
  }
  SceneNode* player = currentPlayer.Get();
  if (!player) return;
  const SceneNode* spot = locations->GetChild(index);
  player->SetPosition(spot->position());
  player->SetRotation(spot->rotation());
}

void playerGameManager::changeSprites(bool v) {
  if (auto* button = b_attack1.Get()) button->sprite = v ? s_attack1_sword : s_attack1;
  if (auto* button = b_attack2.Get()) button->sprite = v ? s_attack2_sword : s_attack2;
}

// Nothing here records an earlier call, so every call hands the whole list to the item manager
// again. A player without an item manager gets nothing.
void playerGameManager::init_weapons() {
  SceneNode* player = currentPlayer.Get();
  auto* items = player ? player->GetComponent<campus::ItemManager>() : nullptr;
  if (!items) return;
  for (const weaponData& weapon : weaponList) {
    campus::ItemReference item;
    item.id = weapon.id;
    item.amount = weapon.amount;
    item.autoEquip = weapon.autoEquip;
    items->AddItem(item, false);
    Log::Info("assign Weapons");
  }
}

namespace {
bool allFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void playerGameManager::funcSaveLoc() {
  const SceneNode* player = currentPlayer.Get();
  if (!player) return;
  const glm::vec3 position = player->position();
  const glm::vec3 angles = player->eulerAngles();
  // A place gone infinite or NaN would come back at every later start: keep the last good one.
  if (!allFinite(position) || !allFinite(angles)) {
    Log::Warning("playerGameManager: the player's place is not finite; the last saved place is kept");
    return;
  }
  // Keys 1 to 3 take position x, y and z, and keys 4 to 6 take the angles in the same order. For
  // axis 1 that is key 2 for the height and key 5 for the turn, which is the only angle
  // funcLoadLoc reads.
  for (int axis = 0; axis < 3; ++axis) {
    store().SetFloat(progressKeys::location(1 + axis), position[axis]);
    store().SetFloat(progressKeys::location(4 + axis), angles[axis]);
  }
}

void playerGameManager::funcLoadLoc() {
  // funcSaveLoc writes all six keys in one go, so the first one stands for the whole set.
  if (!store().HasKey(progressKeys::location(1))) return;
  SceneNode* player = currentPlayer.Get();
  if (!player) return;
  const auto saved = [](int n) { return store().GetFloat(progressKeys::location(n)); };
  // Angles 4 and 6 are not checked because they are not used below. The test comes before any
  // move, so a bad value cannot leave the player half placed.
  if (!allFinite({saved(1), saved(2), saved(3)}) || !std::isfinite(saved(5))) {
    Log::Warning("playerGameManager: the saved place is not finite; the player starts at the start location");
    return;
  }
  player->SetPosition({saved(1), saved(2), saved(3)});
  // Only the turn about the vertical axis comes back; the player stands upright.
  player->SetEulerAngles({0.f, saved(5), 0.f});
}

// Works through the tag alone, so code that looks the player up by the "Player" tag will not find
// it while this is off.
void playerGameManager::playerToggleCanBeDamaged(bool bv) {
  if (SceneNode* player = currentPlayer.Get()) player->tag = bv ? targetableTag : untargetableTag;
}

void playerGameManager::usePlayerCharacter(SceneNode* character) {
  currentPlayer = Ref<SceneNode>(character);
  // Cleared first, so the previous character's inventory is not refreshed for the new one; a null
  // character ends with both references empty. The first component that offers the inventory link
  // is taken. The weapon caches stay, since they are looked up below this manager's node and not
  // on the character.
  pit.Reset();
  if (!character) return;
  for (const auto& component : character->components())
    if (dynamic_cast<inventoryThingsLink*>(component.get())) {
      pit = Ref<campus::Component>(component.get());
      break;
    }
}

// Without a live manager the request is dropped and not remembered for a later one.
void playerGameManager::playerDamgToggle(bool val) {
  if (playerGameManager* manager = instance->Get()) manager->playerToggleCanBeDamaged(val);
}
