// The inventory screen, the purchase confirmation behind it, the player's inventory component
// (gloves and energy drinks) and the sword pickup.

#include <memory>

#include "game/economy/economy_fixture.h"
#include "game/economy/inventory.h"
#include "game/economy/shop.h"
#include "platform/engine/statics.h"
#include "platform/packages/third_person.h"

using namespace campus;
using namespace economytest;

namespace {

// Pointers to the widgets of one built screen, with helpers that read a box's state. They hold as
// long as the engine that received the tree.
struct InventoryScene {
  brindle_Inventory* inv = nullptr;
  shop_script_gen* shop = nullptr;
  std::vector<SceneNode*> weaponBoxes, itemBoxes, sections;
  SceneNode* ring = nullptr;
  SceneNode* buy = nullptr;
  SceneNode* equip = nullptr;
  SceneNode* equipped = nullptr;
  SceneNode* buyPanel = nullptr;
  TextLabel* buyMSG = nullptr;
  TextLabel* cash = nullptr;
  TextLabel* weaponName = nullptr;
  TextLabel* itemName = nullptr;
  ImageWidget* bar1 = nullptr;
  ImageWidget* mainImage = nullptr;
  SpriteAsset* dull = nullptr;
  SpriteAsset* bright = nullptr;

  ImageWidget* boxImage(SceneNode* box) const { return box->GetComponent<ImageWidget>(); }
  bool isBright(SceneNode* box) const { return boxImage(box)->sprite.Get() == bright; }
  // The child positions come from brindle_Inventory's own constants, so the order in which
  // BuildInventory creates a box's children has to agree with them.
  static SceneNode* lock(SceneNode* box) { return box->GetChild(brindle_Inventory::lockChild); }
  static SceneNode* mark(SceneNode* box) { return box->GetChild(brindle_Inventory::equippedChild); }
  static std::string count(SceneNode* box) { return box->GetChild(brindle_Inventory::countChild)->GetComponent<TextLabel>()->text; }
  /// Which of buy / equip / equipped shows: "buy", "equip", "equipped" or a combination.
  std::string buttons() const {
    // The names are joined, so two buttons showing at once give something like "buyequip" and fail
    // any comparison with a single name.
    std::string s;
    if (buy->activeSelf()) s += "buy";
    if (equip->activeSelf()) s += "equip";
    if (equipped->activeSelf()) s += "equipped";
    return s;
  }
};

// Weapons: six boxes priced 50, 100, 250, 400, 600, 900. Items: two counted energy drinks
// (30, 60) and a single-use cap (120).
InventoryScene BuildInventory(Engine& e) {
  InventoryScene s;
  s.dull = e.assets.Add<SpriteAsset>("dull");
  s.bright = e.assets.Add<SpriteAsset>("bright");
  auto root = e.CreateDetached("Inventory");
  s.inv = root->AddComponent<brindle_Inventory>();
  // The shop sits on the same node as the inventory. Pressing buy goes from the inventory to the
  // shop's confirmation panel, and a completed purchase redraws the inventory.
  s.shop = root->AddComponent<shop_script_gen>();
  auto* inv = s.inv;
  inv->arrayPricesWeapons = {50, 100, 250, 400, 600, 900};
  inv->arrayPricesItems = {30, 60, 120};
  // The type decides how an item behaves: a multiple one shows a count and can be bought again,
  // while a single one is unlocked once and then switched in and out of use.
  inv->itemsTypes = {typeItem::multiple, typeItem::multiple, typeItem::single};
  inv->BUI.dullBox = s.dull;
  inv->BUI.brightBox = s.bright;
  for (int i = 0; i < 2; ++i) {
    inv->categories.emplace_back(Image(root.get(), "Tab" + std::to_string(i)));
    // The tabs reuse the two box sprites, so bright also stands for the chosen tab and dull for
    // the other.
    inv->categories_sel.emplace_back(s.bright);
    inv->categories_unsel.emplace_back(s.dull);
    s.sections.push_back(Child(root.get(), "Section" + std::to_string(i)));
    inv->categories_sections_go.emplace_back(s.sections.back());
  }
  // Builds one row of boxes and records them in out. Boxes stand 10 units apart, so the selection
  // ring's x tells which one is selected: 30 for box 3.
  auto boxes = [&](SceneNode* section, int n, std::vector<SceneNode*>& out) {
    SceneNode* parent = Child(section, "Boxes");
    for (int i = 0; i < n; ++i) {
      SceneNode* box = Child(parent, "Box" + std::to_string(i));
      box->SetLocalPosition({10.f * i, 0, 0});
      box->AddComponent<ImageWidget>();
      // The creation order is the lookup order: Frame 0, Icon 1, Lock 2, Equipped 3, Count 4. A
      // new child belongs after these unless the inventory's constants change too.
      Child(box, "Frame");
      Child(box, "Icon");
      Child(box, "Lock");
      Child(box, "Equipped", false);
      Label(box, "Count");
      out.push_back(box);
    }
    return parent;
  };
  inv->WeaponBoxes = boxes(s.sections[0], 6, s.weaponBoxes);
  inv->ItemBoxes = boxes(s.sections[1], 3, s.itemBoxes);
  for (int i = 0; i < 6; ++i) {
    // The first number grows by 2 per weapon and drives the first bar: weapon 3 has 6, expected as
    // a fill of 0.6.
    inv->weaponDetails.push_back({"Weapon" + std::to_string(i), 2.f * i, 10, 0, "desc" + std::to_string(i)});
    inv->weaponSprites.emplace_back(e.assets.Add<SpriteAsset>("w" + std::to_string(i)));
  }
  for (int i = 0; i < 3; ++i) {
    inv->itemDetails.push_back({"Item" + std::to_string(i), "about" + std::to_string(i)});
    inv->itemSprites.emplace_back(e.assets.Add<SpriteAsset>("i" + std::to_string(i)));
  }
  s.ring = Child(root.get(), "Ring");
  s.mainImage = Image(root.get(), "Main");
  inv->selectionRing = s.ring;
  inv->weaponMainImage = s.mainImage;
  s.buy = Child(root.get(), "Buy");
  s.equip = Child(root.get(), "Equip");
  s.equipped = Child(root.get(), "Equipped");
  inv->buttonBuy = s.buy;
  inv->buttonEquip = s.equip;
  inv->buttonEquipped = s.equipped;
  s.weaponName = Label(root.get(), "WeaponName");
  s.itemName = Label(root.get(), "ItemName");
  s.bar1 = Image(root.get(), "Bar1");
  inv->UI_Things.WeaponName = s.weaponName;
  inv->UI_Things.ItemName = s.itemName;
  inv->UI_Things.opt1 = s.bar1;
  s.buyPanel = Child(root.get(), "BuyPanel", false);
  s.buyMSG = Label(s.buyPanel, "Message");
  s.cash = Label(root.get(), "Cash");
  s.shop->buyPanel = s.buyPanel;
  s.shop->buyMSG = s.buyMSG;
  s.shop->myCash = s.cash;
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(root));
  e.AttachRoots(std::move(roots));
  // One frame lets the screen finish its first drawing before a test looks at it.
  RunFrames(e, 1);
  return s;
}

class InventoryTest : public EconomyTest {};

}  // namespace

TEST_F(InventoryTest, OpensOnTheWeaponsTabWithTheFirstBoxShownLarge) {
  InventoryScene s = BuildInventory(e);
  // The open tab is class-level state, so this relies on the fixture clearing the statics before
  // each test.
  EXPECT_EQ(brindle_Inventory::CategoryState.get(), 0);
  EXPECT_TRUE(Shown(s.sections[0]));
  EXPECT_FALSE(Shown(s.sections[1]));
  EXPECT_EQ(s.inv->categories[0]->sprite.Get(), s.bright);
  EXPECT_EQ(s.inv->categories[1]->sprite.Get(), s.dull);
  EXPECT_EQ(s.weaponName->text, "Weapon0");
  EXPECT_EQ(s.mainImage->sprite.Get(), s.inv->weaponSprites[0].Get());
  // Nothing is owned on a new store, so even the first box offers buy, and every box below is dull
  // and locked.
  EXPECT_EQ(s.buttons(), "buy");
  for (SceneNode* box : s.weaponBoxes) {
    EXPECT_FALSE(s.isBright(box));
    EXPECT_TRUE(Shown(InventoryScene::lock(box)));
  }
}

TEST_F(InventoryTest, SelectingABoxShowsItsDetailsBarsAndMovesTheRing) {
  InventoryScene s = BuildInventory(e);
  s.inv->function_weaponBoxes(3);
  EXPECT_EQ(s.weaponName->text, "Weapon3");
  EXPECT_FLOAT_EQ(s.bar1->fillAmount, 0.6f);
  EXPECT_FLOAT_EQ(s.ring->position().x, 30.f);
  EXPECT_EQ(s.mainImage->sprite.Get(), s.inv->weaponSprites[3].Get());
  // A box past the last redraws but moves neither the ring nor the picture.
  s.inv->function_weaponBoxes(9);
  EXPECT_FLOAT_EQ(s.ring->position().x, 30.f);
  EXPECT_EQ(s.mainImage->sprite.Get(), s.inv->weaponSprites[3].Get());
  EXPECT_EQ(s.buttons(), "buy");
}

TEST_F(InventoryTest, BuyingAWeaponWithExactlyEnoughOneShortAndNoCash) {
  struct Case {
    int cash;
    bool opens;
  };
  // Box 1 (weapon number 2) costs 100.
  for (const Case c : {Case{100, true}, Case{99, false}, Case{0, false}}) {
    SCOPED_TRACE(c.cash);
    ResetAllStatics();
    Engine fresh;
    Recorder r;
    // The recorder of this round replaces the fixture's, so the events checked below belong to
    // this purchase alone.
    Linked l{&r};
    InventoryScene s = BuildInventory(fresh);
    // The cash is stored after the screen is built; only the amount present when buy is pressed
    // decides whether the confirmation opens.
    playerPrefz::setCash(c.cash);
    s.inv->function_weaponBoxes(1);
    s.inv->buttonFunc_Buy();
    EXPECT_EQ(Shown(s.buyPanel), c.opens);
    if (!c.opens) {
      // A refused press must leave both the cash and the purchase key alone, and the confirmation
      // steps below do not apply to it.
      EXPECT_EQ(fresh.Store().GetInt("CASH"), c.cash);
      EXPECT_FALSE(fresh.Store().HasKey("WEAPONSPurc2"));
      continue;
    }
    EXPECT_EQ(s.buyMSG->text, "Do you want to purchase this item for 100$?");
    // The shop counts from 1 where the boxes count from 0, so box 1 arrives as 2 and is stored
    // under the key ending in 2.
    EXPECT_EQ(s.shop->currentZ_Item, 2);
    s.shop->buyButtonYes();
    EXPECT_FALSE(Shown(s.buyPanel));
    EXPECT_EQ(fresh.Store().GetInt("CASH"), 0);
    // An owned weapon is stored as 10, not 1, so code that reads this key directly must not test
    // for 1.
    EXPECT_EQ(fresh.Store().GetInt("WEAPONSPurc2"), 10);
    EXPECT_EQ(r.events, (std::vector<std::string>{"shop_open", "weapon_2_purchased"}));
    EXPECT_EQ(s.cash->text, "0");
    // The inventory was redrawn: the box is bright and unlocked, and equip is offered.
    EXPECT_TRUE(s.isBright(s.weaponBoxes[1]));
    EXPECT_FALSE(Shown(InventoryScene::lock(s.weaponBoxes[1])));
    EXPECT_EQ(s.buttons(), "equip");
  }
}

TEST_F(InventoryTest, ConfirmationRefusesWhenTheCashNoLongerCoversThePrice) {
  InventoryScene s = BuildInventory(e);
  playerPrefz::setCash(300);
  // The confirmation is opened directly, without the inventory's own cash check, to reach the
  // second check behind Yes: 1200 against a cash of 300.
  s.shop->buyButtonFunc_(1200, 0, 3);
  EXPECT_EQ(s.buyMSG->text, "Do you want to purchase this item for 1200$?");
  s.shop->buyButtonYes();
  EXPECT_EQ(s.buyMSG->text, "Your current money is insufficient for this purchase!");
  // The refusal replaces the question in the same panel, which stays open until No is pressed. No
  // purchase event is recorded either.
  EXPECT_TRUE(Shown(s.buyPanel));
  EXPECT_EQ(e.Store().GetInt("CASH"), 300);
  EXPECT_FALSE(e.Store().HasKey("WEAPONSPurc3"));
  EXPECT_EQ(rec.events, std::vector<std::string>{"shop_open"});
  s.shop->buyButtonNo();
  EXPECT_FALSE(Shown(s.buyPanel));
}

TEST_F(InventoryTest, AnOwnedWeaponCannotBeBoughtAgainButACountedItemCan) {
  InventoryScene s = BuildInventory(e);
  // Ownership is changed in the store while the screen is open; selecting the box afterwards
  // redraws it, which is how the button becomes equip.
  playerPrefz::unlockThisWeapon(1);
  playerPrefz::setCash(1000);
  s.inv->function_weaponBoxes(0);
  EXPECT_EQ(s.buttons(), "equip");
  s.inv->function_category(1);
  s.inv->function_itemBoxes(0);
  // Owning a counted item never turns its button into equip, so the same steps work twice and the
  // label goes from x1 to x2.
  for (int bought = 1; bought <= 2; ++bought) {
    EXPECT_EQ(s.buttons(), "buy");
    s.inv->buttonFunc_Buy();
    s.shop->buyButtonYes();
    EXPECT_EQ(playerPrefz::getThisItem(1), bought);
    EXPECT_EQ(InventoryScene::count(s.itemBoxes[0]), "x" + std::to_string(bought));
  }
  EXPECT_EQ(e.Store().GetInt("CASH"), 1000 - 2 * 30);
  EXPECT_EQ(rec.countEvent("item_1_purchased"), 2);
}

TEST_F(InventoryTest, EquipThenUnequipAWeapon) {
  InventoryScene s = BuildInventory(e);
  // Weapon numbers 2 and 3 are boxes 1 and 2. Two are owned, so the test can tell the equipped
  // weapon from one that is merely owned.
  playerPrefz::unlockThisWeapon(2);
  playerPrefz::unlockThisWeapon(3);
  s.inv->function_weaponBoxes(2);
  s.inv->buttonFunc_Equip();
  EXPECT_EQ(playerPrefz::getWeapon(), 3);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"shop_open", "weapon_3_selected"}));
  EXPECT_EQ(s.buttons(), "equipped");
  EXPECT_TRUE(Shown(InventoryScene::mark(s.weaponBoxes[2])));
  EXPECT_FALSE(Shown(InventoryScene::mark(s.weaponBoxes[1])));
  s.inv->function_weaponBoxes(1);
  // Owned but not in hand: selecting another box changes the button without changing the equipped
  // weapon.
  EXPECT_EQ(s.buttons(), "equip");

  s.inv->function_weaponBoxes(2);
  s.inv->buttonFunc_Equipped();
  // Unequipping stores a number above 100 instead of clearing the value. It matches none of the
  // six weapons, so no box keeps its mark and the button returns to equip.
  EXPECT_EQ(playerPrefz::getWeapon(), 102);
  EXPECT_EQ(s.buttons(), "equip");
  for (SceneNode* box : s.weaponBoxes) EXPECT_FALSE(Shown(InventoryScene::mark(box)));
  s.inv->zbackButton_ref();
  EXPECT_EQ(rec.count("refreshWeapons"), 1);
}

TEST_F(InventoryTest, SingleUseItemsAreSwitchedInUseAndCountedItemsShowTheirCount) {
  InventoryScene s = BuildInventory(e);
  s.inv->function_category(1);
  // A counted item with none left: dull, "x0", buy.
  EXPECT_FALSE(s.isBright(s.itemBoxes[1]));
  EXPECT_EQ(InventoryScene::count(s.itemBoxes[1]), "x0");
  s.inv->function_itemBoxes(1);
  EXPECT_EQ(s.buttons(), "buy");
  // The single-use cap: locked until bought, then equip / equipped with the in-use mark.
  s.inv->function_itemBoxes(2);
  EXPECT_EQ(s.itemName->text, "Item2");
  EXPECT_EQ(s.buttons(), "buy");
  EXPECT_TRUE(Shown(InventoryScene::lock(s.itemBoxes[2])));
  playerPrefz::unlockThisItem(3);
  // Unlocking through playerPrefz does not redraw the screen by itself, so the test asks for it
  // before reading the button.
  s.inv->commonREFR();
  EXPECT_EQ(s.buttons(), "equip");
  s.inv->buttonFunc_Equip();
  // The value that counts energy drinks serves as a switch for a single-use item: 1 while in use
  // and 0 when taken off. Ownership is kept apart, through unlockThisItem.
  EXPECT_EQ(playerPrefz::getThisItem(3), 1);
  EXPECT_EQ(s.buttons(), "equipped");
  EXPECT_TRUE(Shown(InventoryScene::mark(s.itemBoxes[2])));
  EXPECT_EQ(rec.events, (std::vector<std::string>{"shop_open", "item_3_selected"}));
  s.inv->buttonFunc_Equipped();
  EXPECT_EQ(playerPrefz::getThisItem(3), 0);
  EXPECT_FALSE(Shown(InventoryScene::mark(s.itemBoxes[2])));
}

TEST_F(InventoryTest, TheTabAndSelectedBoxesAreKeptWhileTheScreenIsClosed) {
  InventoryScene s = BuildInventory(e);
  s.inv->function_weaponBoxes(4);
  s.inv->function_category(1);
  s.inv->function_itemBoxes(2);
  SceneNode* screen = s.inv->node();
  // Closes and reopens the same node, with a frame after each step so that the changes take
  // effect.
  screen->SetActive(false);
  RunFrames(e, 1);
  screen->SetActive(true);
  RunFrames(e, 1);
  EXPECT_EQ(brindle_Inventory::CategoryState.get(), 1);
  EXPECT_TRUE(Shown(s.sections[1]));
  s.inv->function_category(0);
  // Each tab remembers its own box: choosing item box 2 did not disturb weapon box 4. These values
  // are static, so without the fixture's reset they would also reach the next test.
  EXPECT_EQ(brindle_Inventory::currentWeaponIndex.get(), 4);
  EXPECT_EQ(s.weaponName->text, "Weapon4");
}

// --- playerInventoryThings ---------------------------------------------------------------------

namespace {

// Pointers to the player and the two drink buttons, which live in separate trees attached
// together.
struct PlayerBits {
  ThirdPersonController* controller = nullptr;
  playerInventoryThings* things = nullptr;
  SceneNode* drink1 = nullptr;
  SceneNode* drink2 = nullptr;
  SceneNode* glove = nullptr;
};

PlayerBits BuildPlayer(Engine& e, int maxHealth) {
  PlayerBits p;
  auto player = e.CreateDetached("Player");
  player->tag = "Player";
  p.controller = player->AddComponent<ThirdPersonController>();
  p.controller->maxHealth = maxHealth;
  p.things = player->AddComponent<playerInventoryThings>();
  // The glove starts hidden, so seeing it later proves that the equipped weapon switched it on.
  p.glove = Child(player.get(), "Glove", false);
  p.things->pGLove1 = {Ref<SceneNode>(p.glove)};
  auto hud = e.CreateDetached("Hud");
  // Looping over the addresses of the two members lets one body build both buttons and store each
  // in its own field; the address also picks the name.
  for (SceneNode** drink : {&p.drink1, &p.drink2}) {
    *drink = Child(hud.get(), drink == &p.drink1 ? "Drink1" : "Drink2");
    // The icon comes first so that the count label is child 1, the position countOf reads.
    Child(*drink, "Icon");
    Label(*drink, "Count");
  }
  p.things->drink1 = p.drink1;
  p.things->drink2 = p.drink2;
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(player));
  roots.push_back(std::move(hud));
  e.AttachRoots(std::move(roots));
  // No frame has run yet, so callers can still change the setup and must run one before checking
  // what start-up shows.
  return p;
}

std::string countOf(SceneNode* drink) { return drink->GetChild(1)->GetComponent<TextLabel>()->text; }

}  // namespace

TEST_F(InventoryTest, StartShowsTheDrinksWithTheirCountsAndTheGlovesForWeaponOne) {
  // Item number 1 is the first drink. The second has no stored count, so its button is expected to
  // be hidden.
  playerPrefz::setThisItem(1, 2);
  playerPrefz::setWeapon(1);
  PlayerBits p = BuildPlayer(e, 200);
  RunFrames(e, 1);
  EXPECT_TRUE(Shown(p.drink1));
  EXPECT_EQ(countOf(p.drink1), "x2");
  EXPECT_FALSE(Shown(p.drink2));
  EXPECT_TRUE(Shown(p.glove));
  // The builder never sets cont, so the component finds the controller by itself at start-up.
  EXPECT_EQ(p.things->cont.Get(), p.controller);
  playerPrefz::setWeapon(101);
  // A changed weapon is picked up when startStep runs again. The value 101 is not weapon one, so
  // the glove goes away.
  p.things->startStep();
  EXPECT_FALSE(Shown(p.glove));
}

TEST_F(InventoryTest, EnergyDrinksAtFullAndAtLowHealth) {
  struct Case {
    float health;
    int drink;
    float after;
    int left1, left2;
    bool logged;
  };
  // Each starts with one drink 1 and two drinks 2; health 150 or more refuses a drink.
  for (const Case c : {Case{150, 1, 150, 1, 2, false}, Case{180, 2, 180, 1, 2, false}, Case{100, 1, 150, 0, 2, true},
                       Case{20, 2, 120, 1, 1, true}, Case{149, 2, 200, 1, 1, true}}) {
    SCOPED_TRACE(testing::Message() << "health " << c.health << " drink " << c.drink);
    Engine fresh;
    Recorder r;
    Linked l{&r};
    playerPrefz::setThisItem(1, 1);
    playerPrefz::setThisItem(2, 2);
    PlayerBits p = BuildPlayer(fresh, 200);
    RunFrames(fresh, 1);
    // Health is set after the start-up frame, so this is the value drinkIt works with.
    p.controller->currentHealth = c.health;
    p.things->drinkIt(c.drink);
    EXPECT_FLOAT_EQ(p.controller->currentHealth, c.after);
    EXPECT_EQ(playerPrefz::getThisItem(1), c.left1);
    EXPECT_EQ(playerPrefz::getThisItem(2), c.left2);
    // The event is recorded only when a drink is really used, so a refusal must leave it at zero.
    EXPECT_EQ(r.countEvent("energy_drink_utilized_" + std::to_string(c.drink)), c.logged ? 1 : 0);
    // The last drink of a kind takes its button away.
    EXPECT_EQ(Shown(p.drink1), c.left1 > 0);
    EXPECT_EQ(countOf(p.drink2), "x" + std::to_string(c.left2));
  }
}

TEST_F(InventoryTest, ADrinkWithNoneLeftNeverTakesTheCountBelowZero) {
  PlayerBits p = BuildPlayer(e, 200);
  RunFrames(e, 1);
  // Health is low enough that the refusal at 150 does not apply, so only the missing stock can
  // keep the count from dropping to -1.
  p.controller->currentHealth = 10;
  p.things->drinkIt(1);
  EXPECT_EQ(playerPrefz::getThisItem(1), 0);
  EXPECT_FALSE(Shown(p.drink1));
}
