// The weapon carousel: stepping, the shown weapon's state and bars, buying and selecting.

#include <memory>

#include "game/core/statics_.h"
#include "game/economy/economy_fixture.h"
#include "game/economy/shop.h"
#include "platform/engine/statics.h"

using namespace campus;
using namespace economytest;

namespace {

// Borrowed pointers to the parts of one shop. They are valid while the Engine given to
// BuildCarousel lives.
struct Carousel {
  shop_script* shop = nullptr;
  std::vector<SceneNode*> models;
  SceneNode* buy = nullptr;
  SceneNode* select = nullptr;
  SceneNode* selected = nullptr;
  SceneNode* panel = nullptr;
  TextLabel* buyText = nullptr;
  TextLabel* buyMSG = nullptr;
  TextLabel* cash = nullptr;
  ImageWidget* damage = nullptr;
  ImageWidget* stamina = nullptr;
  SceneNode* screen = nullptr;

  // Returns the index of the single active model, -1 when none is active and -2 when several are.
  // Once at -2 it stays there: with models 0, 1 and 2 active the value goes 0, -2, -2.
  int shownModel() const {
    int shown = -1;
    for (std::size_t i = 0; i < models.size(); ++i)
      if (models[i]->activeSelf()) shown = shown == -1 ? static_cast<int>(i) : -2;
    return shown;
  }
  /// "selected", "select" or "buy", joined when several show.
  std::string state() const {
    // Nothing separates the parts, so two buttons showing at once give a string such as
    // "selectbuy", which equals none of the expected states. No button at all gives an empty
    // string.
    std::string s;
    if (selected->activeSelf()) s += "selected";
    if (select->activeSelf()) s += "select";
    if (buy->activeSelf()) s += "buy";
    return s;
  }
};

// Four weapons priced 0 (the starting one), 300, 1200 and 600.
Carousel BuildCarousel(Engine& e) {
  Carousel c;
  auto root = e.CreateDetached("Shop");
  c.shop = root->AddComponent<shop_script>();
  SceneNode* list = Child(root.get(), "Weapons");
  // GCC 12 at -O2 and above reports an impossible overlap in the inlined copy of
  // "literal" + std::string (GCC bug 105329); silenced for this statement only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  for (int i = 0; i < 4; ++i) c.models.push_back(Child(list, "W" + std::to_string(i)));
#pragma GCC diagnostic pop
  c.shop->listWeapons = list;
  // Prices, statistics and the children of the weapon list are matched by index, so all three need
  // the same length and order.
  c.shop->pricesWeapons = {0, 300, 1200, 600};
  // Each pair is damage, then stamina cost. The bars show fifths, so the starting weapon's 4 and 1
  // appear as 0.8 and 0.2.
  c.shop->weaponInfo = {{4, 1}, {5, 2}, {0, 5}, {3, 3}};
  c.buy = Child(root.get(), "Buy");
  c.buyText = Label(c.buy, "Price");
  c.select = Child(root.get(), "Select");
  c.selected = Child(root.get(), "Selected");
  c.panel = Child(root.get(), "Panel", false);
  c.buyMSG = Label(c.panel, "Message");
  c.cash = Label(root.get(), "Cash");
  c.damage = Image(root.get(), "Damage");
  c.stamina = Image(root.get(), "Stamina");
  c.screen = Child(root.get(), "Screen");
  c.shop->buyButton = c.buy;
  c.shop->selectButton = c.select;
  c.shop->selected = c.selected;
  c.shop->buyText = c.buyText;
  c.shop->buyMSG = c.buyMSG;
  c.shop->buyPanel = c.panel;
  c.shop->myCash = c.cash;
  c.shop->imgDamage = c.damage;
  c.shop->imgStamina = c.stamina;
  // These are the nodes backButton hides when the shop is left.
  c.shop->listShop = {Ref<SceneNode>(c.screen)};
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(root));
  e.AttachRoots(std::move(roots));
  // Runs one frame after attaching, so callers get a shop that has already filled in its labels
  // and bars. Cash that the first display should show must be set before the build.
  RunFrames(e, 1);
  return c;
}

class CarouselTest : public EconomyTest {};

}  // namespace

TEST_F(CarouselTest, StartsOnItsPositionWithTheSelectedWeaponMarked) {
  playerPrefz::setCash(450);
  Carousel c = BuildCarousel(e);
  EXPECT_EQ(c.shownModel(), 0);
  EXPECT_EQ(c.state(), "selected");
  EXPECT_EQ(c.buyText->text, "");
  EXPECT_EQ(c.cash->text, "450$");
  EXPECT_FLOAT_EQ(c.damage->fillAmount, 0.8f);
  EXPECT_FLOAT_EQ(c.stamina->fillAmount, 0.2f);
}

TEST_F(CarouselTest, StepsWrapAroundAndShowEachWeaponsStateAndBars) {
  Carousel c = BuildCarousel(e);
  // The unlock comes after the carousel was built, so the step has to read ownership anew. Owned
  // but not the current weapon gives "select".
  playerPrefz::unlockThisGun(3);
  // Stepping left from 0 wraps to 3, the last of four weapons, and the step right from there wraps
  // back to 0.
  c.shop->left();
  EXPECT_EQ(c.shop->currentItem, 3);
  EXPECT_EQ(c.shownModel(), 3);
  EXPECT_EQ(c.state(), "select");
  c.shop->right();
  EXPECT_EQ(c.shop->currentItem, 0);
  c.shop->right();
  c.shop->right();
  EXPECT_EQ(c.shownModel(), 2);
  EXPECT_EQ(c.state(), "buy");
  EXPECT_EQ(c.buyText->text, "1200$");
  // A statistic of 5 fills its bar; 0 leaves it empty.
  EXPECT_FLOAT_EQ(c.damage->fillAmount, 0.f);
  EXPECT_FLOAT_EQ(c.stamina->fillAmount, 1.f);
  // This only opens the panel with the question. The purchase itself waits for buyButtonYes.
  c.shop->buyButtonFunc();
  EXPECT_TRUE(Shown(c.panel));
  EXPECT_EQ(c.buyMSG->text, "Do you want to purchase this item for 1200$?");
}

TEST_F(CarouselTest, BuyingWithExactlyEnoughSelectsTheWeaponAndSetsItsStatistics) {
  playerPrefz::setCash(300);
  Carousel c = BuildCarousel(e);
  c.shop->right();
  c.shop->buyButtonFunc();
  c.shop->buyButtonYes();
  // The price of 300 uses up the whole 300, so the check must accept an amount equal to the price.
  EXPECT_EQ(e.Store().GetInt("CASH"), 0);
  // The purchase leaves 10 under the weapon's own key, the key's suffix being the weapon index. A
  // refused purchase leaves the key absent.
  EXPECT_EQ(e.Store().GetInt("GUNS1"), 10);
  EXPECT_EQ(playerPrefz::getCurrentSword(), 1);
  EXPECT_FALSE(Shown(c.panel));
  EXPECT_EQ(c.state(), "selected");
  // Buying also selects: the damage and stamina cost of weapon 1, the pair 5 and 2, become the
  // class-level values, and the character is told once to equip.
  EXPECT_EQ(statics_::_currentWeaponDamage.get(), 5);
  EXPECT_EQ(statics_::_currentWeaponStaminaCost.get(), 2);
  EXPECT_EQ(rec.count("equipWeapon"), 1);
  EXPECT_EQ(c.cash->text, "0$");
}

TEST_F(CarouselTest, BuyingOneShortOrWithNoCashChangesNothing) {
  // 299 is one below the price of weapon 1, the closest amount that must be refused.
  for (int cash : {299, 0}) {
    SCOPED_TRACE(cash);
    // Class-level values outlive an Engine, so without this the second pass would start from what
    // the first one left.
    ResetAllStatics();
    Engine fresh;
    Recorder r;
    Linked l{&r};
    // setCash takes no engine, and the amount is read back from the store of fresh below. It
    // therefore has to run after fresh is created and before the shop first shows the cash.
    playerPrefz::setCash(cash);
    Carousel c = BuildCarousel(fresh);
    c.shop->right();
    c.shop->buyButtonFunc();
    c.shop->buyButtonYes();
    EXPECT_EQ(c.buyMSG->text, "Your current money is insufficient for this purchase!");
    EXPECT_TRUE(Shown(c.panel));
    EXPECT_EQ(fresh.Store().GetInt("CASH"), cash);
    EXPECT_FALSE(fresh.Store().HasKey("GUNS1"));
    EXPECT_EQ(playerPrefz::getCurrentSword(), 0);
    EXPECT_EQ(statics_::_currentWeaponDamage.get(), 4);
    EXPECT_EQ(r.count("equipWeapon"), 0);
    // A refusal leaves the panel open with its message, and it takes the No button to close it.
    c.shop->buyButtonNo();
    EXPECT_FALSE(Shown(c.panel));
  }
}

TEST_F(CarouselTest, SelectingAnOwnedWeaponWithoutTheCharacterBridgeStillStoresIt) {
  // Empties the link to the character's weapons. Selecting must then skip the equip call and still
  // store the weapon number and its statistics.
  coreLink<playerWeaponsLink>::Provide({});
  playerPrefz::unlockThisGun(3);
  Carousel c = BuildCarousel(e);
  c.shop->left();
  c.shop->SELECT_THIS();
  EXPECT_EQ(playerPrefz::getCurrentSword(), 3);
  EXPECT_EQ(statics_::_currentWeaponDamage.get(), 3);
  EXPECT_EQ(statics_::_currentWeaponStaminaCost.get(), 3);
  EXPECT_EQ(c.state(), "selected");
  c.shop->backButton();
  EXPECT_FALSE(Shown(c.screen));
}
