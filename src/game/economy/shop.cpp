/*
 * Spends cash through playerPrefz and records what was bought, along two separate routes.
 * shop_script_gen holds one pending purchase, filled by buyButtonFunc_ and carried out by
 * buyButtonYes, which then has the inventory redraw itself. shop_script works on the carousel
 * position currentItem, which it unlocks, selects and copies into the weapon statistics in
 * statics_. Both take the cash before they unlock, so a refused payment leaves ownership as it
 * was. Each cash label changes only in its own refreshCash, so code that alters the cash has to
 * call that afterwards.
 */
#include "game/economy/shop.h"

#include "game/core/links/player_character.h"
#include "game/core/playerPrefz.h"
#include "game/core/statics_.h"
#include "game/economy/economy_events.h"
#include "game/economy/inventory.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using campus::Ref;
using campus::SceneNode;
using campus::SetActive;
using campus::SetText;

namespace {

// The level selection screen lives in the front end; the shops only press its play operation.
void playThroughLevelSelection() {
  // The screen is matched by its type name and its operation by a string, so renaming either still
  // compiles but breaks the play buttons. The first match ends the search. A failed call is
  // logged; finding no such screen is silent.
  for (campus::Component* c : campus::engine().FindObjectsOfType<campus::Component>(true)) {
    if (c->GetType().name != "levelSelection") continue;
    std::string reason;
    if (!campus::InvokeOp(c, "realPlay", {}, reason)) campus::Log::Error("shop: " + c->node()->Path() + ": " + reason);
    return;
  }
}

}  // namespace

// --- shop_script_gen -------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(shop_script_gen) {
  CAMPUS_FIELD(buyPanel);
  CAMPUS_FIELD(buyMSG);
  CAMPUS_FIELD(myCash);
  CAMPUS_FIELD(currentZ_cash);
  CAMPUS_FIELD(currentZ_Item);
  CAMPUS_FIELD(currentZ_ItemCategory);
  CAMPUS_OP(buyButtonYes);
  CAMPUS_OP(buyButtonNo);
  CAMPUS_OP(refreshCash);
  CAMPUS_OP(giveReward);
  CAMPUS_OP(watchVideo);
  CAMPUS_OP(PLAY_BUTTON);
}

void shop_script_gen::Created() {
  instance = Ref<shop_script_gen>(this);
  refreshCash();
}

void shop_script_gen::Enabled() {
  // The cash can change while this node is disabled, so the label is read anew on each opening.
  refreshCash();
  economy::logEvent("shop_open");
}

void shop_script_gen::buyButtonFunc_(int cash, int category, int itemNumber) {
  // The three values belong together: buyButtonYes reads them later without arguments, and a
  // second request replaces the first.
  currentZ_cash = cash;
  currentZ_ItemCategory = category;
  currentZ_Item = itemNumber;
  SetActive(buyPanel, true);
  SetText(buyMSG, shopTexts::question(cash));
}

void shop_script_gen::buyButtonYes() {
  // This both tests and pays. On refusal the pending values stay, so pressing yes again retries
  // the same purchase.
  if (!playerPrefz::deductCash(currentZ_cash)) {
    // The panel stays open with the refusal until "no".
    SetText(buyMSG, shopTexts::insufficient);
    return;
  }
  SetActive(buyPanel, false);
  if (currentZ_ItemCategory == 0) {
    playerPrefz::unlockThisWeapon(currentZ_Item);
    economy::logEvent(economy::numberedEvent("weapon_", currentZ_Item, "_purchased"));
  } else if (currentZ_ItemCategory == 1) {
    // Every purchase adds one, so a counted item can be bought again and again.
    playerPrefz::unlockThisItem(currentZ_Item);
    playerPrefz::incrementThisItem(currentZ_Item);
    economy::logEvent(economy::numberedEvent("item_", currentZ_Item, "_purchased"));
  }
  // The redraw comes after the unlock so that the inventory reads the new ownership. The purchase
  // also completes when no inventory exists.
  if (brindle_Inventory* inventory = brindle_Inventory::instance->Get()) inventory->commonREFR();
  refreshCash();
}

void shop_script_gen::buyButtonNo() { SetActive(buyPanel, false); }

void shop_script_gen::refreshCash() {
  SetText(myCash, std::to_string(playerPrefz::getCash()));
  campus::Log::Info("refreshed");
}

void shop_script_gen::giveReward() {
  playerPrefz::addCash(500);
  refreshCash();
}

void shop_script_gen::watchVideo() {}

void shop_script_gen::PLAY_BUTTON() { playThroughLevelSelection(); }

// --- shop_script -----------------------------------------------------------------------------

CAMPUS_DEFINE_RECORD(weaponS) {
  CAMPUS_FIELD(damage);
  CAMPUS_FIELD(staminaCost);
}

CAMPUS_DEFINE_TYPE(shop_script) {
  CAMPUS_FIELD(listWeapons);
  CAMPUS_FIELD(pricesWeapons);
  CAMPUS_FIELD(currentItem);
  CAMPUS_FIELD(buyButton);
  CAMPUS_FIELD(selectButton);
  CAMPUS_FIELD(selected);
  CAMPUS_FIELD(buyText);
  CAMPUS_FIELD(buyMSG);
  CAMPUS_FIELD(buyPanel);
  CAMPUS_FIELD(myCash);
  CAMPUS_FIELD(weaponInfo);
  CAMPUS_FIELD(imgDamage);
  CAMPUS_FIELD(imgStamina);
  CAMPUS_FIELD(listShop);
  CAMPUS_OP(left);
  CAMPUS_OP(right);
  CAMPUS_OP(visi);
  CAMPUS_OP(buyButtonFunc);
  CAMPUS_OP(buyButtonYes);
  CAMPUS_OP(buyButtonNo);
  CAMPUS_OP(SELECT_THIS);
  CAMPUS_OP(refreshCash);
  CAMPUS_OP(backButton);
  CAMPUS_OP(giveReward);
  CAMPUS_OP(watchVideo123);
  CAMPUS_OP(PLAY_BUTTON);
}

void shop_script::Started() {
  refreshCash();
  // The carousel opens at the position set in the scene, 0 by default, which need not be the
  // selected weapon.
  visi(currentItem);
}

int shop_script::price(int position) const {
  const int* p = economy::entryAt(pricesWeapons, position);
  return p ? *p : 0;
}

void shop_script::visi(int x) {
  if (SceneNode* list = listWeapons.Get())
    for (int i = 0; i < list->childCount(); ++i) list->GetChild(i)->SetActive(i == x);
  if (const weaponS* info = economy::entryAt(weaponInfo, x)) changeWInfo(*info);
  // Only the buy branch below writes a price, so without this the price of the weapon shown before
  // would remain beside an owned one.
  SetText(buyText, "");
  // Selection is tested before ownership, because a selected weapon is normally unlocked too and
  // would otherwise offer the select button. Each branch sets all three nodes, leaving just one of
  // them shown.
  if (playerPrefz::getCurrentSword() == x) {
    SetActive(selected, true);
    SetActive(selectButton, false);
    SetActive(buyButton, false);
  } else if (playerPrefz::gunIsUnlocked(x)) {
    SetActive(selected, false);
    SetActive(selectButton, true);
    SetActive(buyButton, false);
  } else {
    SetActive(selected, false);
    SetActive(selectButton, false);
    SetActive(buyButton, true);
    SetText(buyText, std::to_string(price(currentItem)) + "$");
  }
}

void shop_script::left() {
  currentItem = currentItem - 1;
  // Stepping left wraps round: with 5 models, position 0 becomes -1 and then 4. right() does the
  // reverse, from 4 to 5 and then 0.
  if (currentItem < 0) {
    SceneNode* list = listWeapons.Get();
    currentItem = (list ? list->childCount() : 0) - 1;
  }
  visi(currentItem);
}

void shop_script::right() {
  currentItem = currentItem + 1;
  SceneNode* list = listWeapons.Get();
  if (currentItem >= (list ? list->childCount() : 0)) currentItem = 0;
  visi(currentItem);
}

void shop_script::buyButtonFunc() {
  SetActive(buyPanel, true);
  // Nothing is stored for the confirmation here. Unlike shop_script_gen, buyButtonYes works out
  // the weapon and its price from currentItem when it is pressed.
  SetText(buyMSG, shopTexts::question(price(currentItem)));
}

void shop_script::buyButtonYes() {
  if (!playerPrefz::deductCash(price(currentItem))) {
    SetText(buyMSG, shopTexts::insufficient);
    return;
  }
  playerPrefz::unlockThisGun(currentItem);
  SetActive(buyPanel, false);
  // A purchase also selects the weapon, so its buy button gives way to the selected mark and not
  // to the select button.
  SELECT_THIS();
  visi(currentItem);
  refreshCash();
}

void shop_script::buyButtonNo() { SetActive(buyPanel, false); }

void shop_script::SELECT_THIS() {
  // The choice is stored before visi, which compares getCurrentSword with the position; in the
  // opposite order the select button would still be shown.
  playerPrefz::setCurrentSword(currentItem);
  visi(currentItem);
  // A position without an entry in weaponInfo leaves both statistics at their previous values.
  if (const weaponS* info = economy::entryAt(weaponInfo, currentItem)) {
    statics_::_currentWeaponDamage = info->damage;
    statics_::_currentWeaponStaminaCost = info->staminaCost;
  }
  // The link may find no player weapons component; the selection and the statistics are kept all
  // the same.
  if (playerWeaponsLink* manager = coreLink<playerWeaponsLink>::Find()) manager->equipWeapon();
}

void shop_script::changeWInfo(weaponS cur) {
  // Damage 3 fills 0.6 of the bar and 5 fills it, so both bars are scaled for values from 0 to 5.
  economy::setFill(imgDamage, static_cast<float>(cur.damage) * 0.2f);
  economy::setFill(imgStamina, static_cast<float>(cur.staminaCost) * 0.2f);
}

void shop_script::refreshCash() { SetText(myCash, std::to_string(playerPrefz::getCash()) + "$"); }

void shop_script::backButton() {
  SetActive(listShop, false);
}

void shop_script::giveReward() {
  playerPrefz::addCash(200);
  refreshCash();
}

void shop_script::watchVideo123() {}

void shop_script::PLAY_BUTTON() { playThroughLevelSelection(); }

// --- shopCounter -----------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(shopCounter) {
  CAMPUS_FIELD(offer);
  CAMPUS_FIELD(playerTag);
}

void shopCounter::TriggerEntered(campus::Collider& other) {
  // The tag test keeps other colliders from showing the offer. TriggerExited applies the same
  // test, so they cannot hide it while the player is still at the counter.
  if (other.node() && other.node()->CompareTag(playerTag)) SetActive(offer, true);
}

void shopCounter::TriggerExited(campus::Collider& other) {
  if (other.node() && other.node()->CompareTag(playerTag)) SetActive(offer, false);
}
