/*
 * Runs the inventory screen, where weapons and items are browsed, bought and equipped, and applies
 * some of the results to the character in play. CategoryState, 0 for weapons and 1 for items,
 * together with the current index of that category decides what the refresh methods and buttons
 * act on. A tab or box tap stores its choice first and then calls commonREFR, which redraws from
 * playerPrefz; the equip buttons write playerPrefz and redraw the same way, while buying is handed
 * to shop_script_gen. Box indexes start at 0 but stored weapon and item numbers start at 1, hence
 * the + 1 throughout. playerInventoryThings reads the same records for drinks and gloves, and
 * getSword grants a sword on touch.
 */
#include "game/economy/inventory.h"

#include "game/core/level_completer.h"
#include "game/core/links/player_character.h"
#include "game/core/playerPrefz.h"
#include "game/economy/economy_events.h"
#include "game/economy/shop.h"
#include "platform/packages/melee_input.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"

using campus::ImageWidget;
using campus::Ref;
using campus::SceneNode;
using campus::SpriteAsset;
using campus::TextLabel;
using economy::childAt;
using campus::SetActive;

CAMPUS_DEFINE_RECORD(weaponDescs) {
  CAMPUS_FIELD(itemName);
  CAMPUS_FIELD(opt1);
  CAMPUS_FIELD(opt2);
  CAMPUS_FIELD(opt3);
  CAMPUS_FIELD(desc);
}

CAMPUS_DEFINE_RECORD(itemDescs) {
  CAMPUS_FIELD(itemName);
  CAMPUS_FIELD(desc);
}

CAMPUS_DEFINE_RECORD(uidetail) {
  CAMPUS_FIELD(WeaponName);
  CAMPUS_FIELD(WeaponDetail);
  CAMPUS_FIELD(opt1);
  CAMPUS_FIELD(opt2);
  CAMPUS_FIELD(opt3);
  CAMPUS_FIELD(ItemName);
  CAMPUS_FIELD(ItemDetail);
}

CAMPUS_DEFINE_RECORD(boxesUpdateUI) {
  CAMPUS_FIELD(dullBox);
  CAMPUS_FIELD(brightBox);
}

// --- brindle_Inventory -----------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(brindle_Inventory) {
  CAMPUS_FIELD(categories);
  CAMPUS_FIELD(categories_sel);
  CAMPUS_FIELD(categories_unsel);
  CAMPUS_FIELD(categories_sections_go);
  CAMPUS_FIELD(selectionRing);
  CAMPUS_FIELD(weaponMainImage);
  CAMPUS_FIELD(arrayPricesWeapons);
  CAMPUS_FIELD(arrayPricesItems);
  CAMPUS_FIELD(buttonBuy);
  CAMPUS_FIELD(buttonEquip);
  CAMPUS_FIELD(buttonEquipped);
  CAMPUS_FIELD(WeaponBoxes);
  CAMPUS_FIELD(ItemBoxes);
  CAMPUS_FIELD(weaponSprites);
  CAMPUS_FIELD(itemSprites);
  CAMPUS_FIELD(weaponDetails);
  CAMPUS_FIELD(itemDetails);
  CAMPUS_FIELD(itemsTypes);
  CAMPUS_FIELD(UI_Things);
  CAMPUS_FIELD(BUI);
  CAMPUS_OP(function_category);
  CAMPUS_OP(function_weaponBoxes);
  CAMPUS_OP(function_itemBoxes);
  CAMPUS_OP(commonREFR);
  CAMPUS_OP(buttonFunc_Buy);
  CAMPUS_OP(buttonFunc_Equip);
  CAMPUS_OP(buttonFunc_Equipped);
  CAMPUS_OP(zbackButton_ref);
}

namespace {
// A missing box or a box without an image is skipped, so the refresh loops need no checks of their
// own.
void paint(SceneNode* box, const Ref<SpriteAsset>& sprite) {
  if (!box) return;
  if (ImageWidget* image = box->GetComponent<ImageWidget>()) image->sprite = sprite;
}
}  // namespace

void brindle_Inventory::Created() { instance = Ref<brindle_Inventory>(this); }

void brindle_Inventory::Started() { function_category(0); }

// CategoryState has to change before the box call at the end, because commonREFR branches on it.
// That call uses the remembered index, so returning to a tab shows the box last chosen there. A
// tab without a sprite at its index keeps its present picture.
void brindle_Inventory::function_category(int n) {
  CategoryState = n;
  for (int i = 0; i < static_cast<int>(categories.size()); ++i) {
    const bool selected = i == n;
    const auto* sprite = economy::entryAt(selected ? categories_sel : categories_unsel, i);
    if (ImageWidget* tab = categories[static_cast<std::size_t>(i)].Get(); tab && sprite) tab->sprite = *sprite;
    if (const auto* section = economy::entryAt(categories_sections_go, i)) SetActive(*section, selected);
  }
  if (n == 1) function_itemBoxes(currentItemIndex);
  else if (n == 0) function_weaponBoxes(currentWeaponIndex);
}

// The index is stored before commonREFR, which reads it for the details and buttons; the ring and
// large picture follow in selectBox.
void brindle_Inventory::function_weaponBoxes(int n) {
  currentWeaponIndex = n;
  commonREFR();
  selectBox(WeaponBoxes.Get(), n, weaponSprites);
}

void brindle_Inventory::function_itemBoxes(int n) {
  currentItemIndex = n;
  commonREFR();
  selectBox(ItemBoxes.Get(), n, itemSprites);
}

void brindle_Inventory::selectBox(campus::NodeTransform* boxes, int n, const std::vector<Ref<SpriteAsset>>& sprites) {
  // A box number past the last box redraws but moves neither the ring nor the large picture.
  SceneNode* box = childAt(boxes, n);
  if (!box) return;
  if (SceneNode* ring = selectionRing.Get()) ring->SetPosition(box->position());
  if (ImageWidget* image = weaponMainImage.Get()) {
    if (const auto* sprite = economy::entryAt(sprites, n)) image->sprite = *sprite;
    // Done after the sprite change, so the size is taken from the new picture.
    image->SetNativeSize();
  }
}

void brindle_Inventory::commonREFR() {
  refreshDetails();
  refreshButtons();
  refreshBoxes();
}

// An index without a type entry counts as a one-use item.
bool brindle_Inventory::isMultiple(int j) const {
  const typeItem* type = economy::entryAt(itemsTypes, j);
  return type && *type == typeItem::multiple;
}

// When the current index has no details entry, the texts and bars of the previous selection stay
// on screen.
void brindle_Inventory::refreshDetails() {
  if (CategoryState == 0) {
    const weaponDescs* d = economy::entryAt(weaponDetails, currentWeaponIndex);
    if (!d) return;
    campus::SetText(UI_Things.WeaponName, d->itemName);
    campus::SetText(UI_Things.WeaponDetail, d->desc);
    // Ratings run on a scale of 10, so a value of 7 fills the bar to 0.7.
    economy::setFill(UI_Things.opt1, d->opt1 / 10.f);
    economy::setFill(UI_Things.opt2, d->opt2 / 10.f);
    economy::setFill(UI_Things.opt3, d->opt3 / 10.f);
  } else if (CategoryState == 1) {
    const itemDescs* d = economy::entryAt(itemDetails, currentItemIndex);
    if (!d) return;
    campus::SetText(UI_Things.ItemName, d->itemName);
    campus::SetText(UI_Things.ItemDetail, d->desc);
  }
}

void brindle_Inventory::refreshButtons() {
  // Which of buy / equip / equipped applies; an owned one-use item is "equipped" while in use,
  // a counted item can always be bought again.
  bool owned = false;
  bool inUse = false;
  if (CategoryState == 0) {
    const int w = currentWeaponIndex + 1;
    owned = playerPrefz::weaponIsUnlocked(w);
    inUse = playerPrefz::getWeapon() == w;
  } else if (CategoryState == 1) {
    const int m = currentItemIndex + 1;
    // A counted item is never owned here, so with 4 in stock inUse is true and still just the buy
    // button shows.
    owned = !isMultiple(currentItemIndex) && playerPrefz::itemIsUnlocked(m);
    inUse = playerPrefz::getThisItem(m) > 0;
  } else {
    return;
  }
  // The three conditions exclude each other, so exactly one button is requested: buy when not
  // owned, otherwise equipped or equip depending on inUse.
  SetActive(buttonBuy, !owned);
  SetActive(buttonEquipped, owned && inUse);
  SetActive(buttonEquip, owned && !inUse);
}

void brindle_Inventory::refreshBoxes() {
  if (CategoryState == 0) {
    SceneNode* boxes = WeaponBoxes.Get();
    if (!boxes) return;
    for (int k = 0; k < boxes->childCount(); ++k) {
      SceneNode* box = boxes->GetChild(k);
      if (playerPrefz::weaponIsUnlocked(k + 1)) {
        paint(box, BUI.brightBox);
        SetActive(childAt(box, lockChild), false);
        SetActive(childAt(box, equippedChild), playerPrefz::getWeapon() == k + 1);
      } else {
        // The equipped mark of a locked box is left as it was.
        paint(box, BUI.dullBox);
        SetActive(childAt(box, lockChild), true);
      }
    }
  } else if (CategoryState == 1) {
    SceneNode* boxes = ItemBoxes.Get();
    if (!boxes) return;
    for (int j = 0; j < boxes->childCount(); ++j) {
      SceneNode* box = boxes->GetChild(j);
      // One stored number with two meanings: the stock of a counted item, or the in-use flag of a
      // one-use item, where above 0 means in use.
      const int value = playerPrefz::getThisItem(j + 1);
      // Counted items have no lock or equipped state; their lock and equipped children are not
      // touched, and a stock of 0 shows as a dull box with "x0".
      if (isMultiple(j)) {
        paint(box, value != 0 ? BUI.brightBox : BUI.dullBox);
        if (SceneNode* count = childAt(box, countChild))
          if (TextLabel* label = count->GetComponent<TextLabel>()) label->SetText("x" + std::to_string(value));
      } else if (playerPrefz::itemIsUnlocked(j + 1)) {
        paint(box, BUI.brightBox);
        SetActive(childAt(box, lockChild), false);
        SetActive(childAt(box, equippedChild), value > 0);
      } else {
        paint(box, BUI.dullBox);
        SetActive(childAt(box, lockChild), true);
      }
    }
  }
}

// Checks that a price exists and that the cash covers it; cash equal to the price is enough. The
// payment and the unlocking are not done here: the shop gets the price, the category and the
// number counted from 1, so weapon box 2 is passed on as 3. Without a live shop the tap does
// nothing.
void brindle_Inventory::buttonFunc_Buy() {
  const bool weapons = CategoryState == 0;
  const int index = weapons ? currentWeaponIndex : currentItemIndex;
  const int* price = economy::entryAt(weapons ? arrayPricesWeapons : arrayPricesItems, index);
  if (!price) return;
  if (playerPrefz::getCash() < *price) return;
  if (shop_script_gen* shop = shop_script_gen::instance->Get()) shop->buyButtonFunc_(*price, CategoryState, index + 1);
}

void brindle_Inventory::buttonFunc_Equip() {
  if (CategoryState == 0) {
    const int w = currentWeaponIndex + 1;
    playerPrefz::setWeapon(w);
    economy::logEvent(economy::numberedEvent("weapon_", w, "_selected"));
  } else if (CategoryState == 1) {
    const int m = currentItemIndex + 1;
    // The value 1 is the in-use flag that refreshButtons and refreshBoxes test with > 0.
    playerPrefz::setThisItem(m, 1);
    economy::logEvent(economy::numberedEvent("item_", m, "_selected"));
  }
  // Redrawn after the write, so the equip button gives way to the equipped one at once.
  commonREFR();
}

void brindle_Inventory::buttonFunc_Equipped() {
  // Both refresh methods compare the stored weapon with box index + 1, so unequippedOffset must
  // keep this sum outside the box numbers for the weapon to read as put away.
  if (CategoryState == 0) playerPrefz::setWeapon(currentWeaponIndex + unequippedOffset);
  else if (CategoryState == 1) playerPrefz::setThisItem(currentItemIndex + 1, 0);
  commonREFR();
}

void brindle_Inventory::zbackButton_ref() {
  if (playerWeaponsLink* manager = coreLink<playerWeaponsLink>::Find()) manager->refreshWeapons();
}

// --- playerInventoryThings -------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(playerInventoryThings) {
  CAMPUS_FIELD(cont);
  CAMPUS_FIELD(pGLove1);
  CAMPUS_FIELD(pGLove2);
  CAMPUS_FIELD(drink1);
  CAMPUS_FIELD(drink2);
  CAMPUS_OP(startStep);
  CAMPUS_OP(drinksRefresh);
  CAMPUS_OP(punchActivator);
  CAMPUS_OP(drinkIt);
  CAMPUS_OP(Sittingvent);
}

void playerInventoryThings::Started() { startStep(); }

// The controller is looked up on this node first because drinkIt gives up without it. The gloves
// are shown when weapon 1 is the stored one; that is decided here, so a later weapon change needs
// this step or punchActivator again.
void playerInventoryThings::startStep() {
  cont = Ref<campus::ThirdPersonController>(GetComponent<campus::ThirdPersonController>());
  drinksRefresh();
  punchActivator(playerPrefz::getWeapon() == 1);
}

// Drinks 1 and 2 are items 1 and 2 of the inventory. A drink with no stock is hidden without
// updating its label; otherwise child 1 shows the count, such as "x3".
void playerInventoryThings::drinksRefresh() {
  const Ref<SceneNode>* drinks[] = {&drink1, &drink2};
  for (int k = 1; k <= 2; ++k) {
    SceneNode* drink = drinks[k - 1]->Get();
    if (!drink) continue;
    const int count = playerPrefz::getThisItem(k);
    if (count <= 0) {
      drink->SetActive(false);
      continue;
    }
    drink->SetActive(true);
    if (SceneNode* countNode = childAt(drink, 1))
      if (TextLabel* label = countNode->GetComponent<TextLabel>()) label->SetText("x" + std::to_string(count));
  }
}

void playerInventoryThings::punchActivator(bool bVal) {
  for (const auto* gloves : {&pGLove1, &pGLove2})
    SetActive(*gloves, bVal);
}

// Nothing is used up while health is at fullEnough or above. Drink 1 passes 50 to ChangeHealth and
// drink 2 passes 100, each taking one from its own stock. The stock is not read here, so this
// relies on drinksRefresh having hidden an empty drink.
void playerInventoryThings::drinkIt(int i) {
  campus::ThirdPersonController* controller = cont.Get();
  if (!controller || controller->currentHealth >= fullEnough) return;
  economy::logEvent("energy_drink_utilized_" + std::to_string(i));
  if (i == 2) {
    controller->ChangeHealth(100);
    playerPrefz::decrementThisItem(2);
  } else if (i == 1) {
    controller->ChangeHealth(50);
    playerPrefz::decrementThisItem(1);
  }
  // Runs after the decrement, so the label drops by one or the last drink disappears.
  drinksRefresh();
}

// Turns gravity and the capsule back on and unlocks the input. Each part is looked up separately,
// so a missing one does not hold back the others.
void playerInventoryThings::Sittingvent() {
  if (auto* body = GetComponent<campus::Rigidbody>()) body->useGravity = true;
  if (auto* capsule = GetComponent<campus::CapsuleCollider>()) capsule->SetEnabled(true);
  if (auto* input = GetComponent<campus::MeleeInput>()) input->SetLockInput(false);
}

// --- getSword --------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(getSword) { CAMPUS_FIELD(sword); }

// Reacts to the player's collider alone. The level is passed on any such touch; the sword flag
// decides just whether sword 0 is also granted.
void getSword::TriggerEntered(campus::Collider& other) {
  if (!other.node() || !other.node()->CompareTag("Player")) return;
  node()->SetActive(false);
  if (level_completer* completer = level_completer::instance->Get()) completer->pass();
  if (!sword) return;
  playerPrefz::setCurrentSword(0);
  playerPrefz::unlockThisGun(0);
  // Called after both records are written, so the character's weapons are set up with the new
  // sword already stored.
  if (playerWeaponsLink* manager = coreLink<playerWeaponsLink>::Find()) manager->init_weapons();
}
