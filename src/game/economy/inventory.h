#pragma once
// The inventory of the gameplay scene (brindle_Inventory): a weapons tab and an items tab, each a
// row of boxes; the selected box is shown large with its name, description and the weapon's three
// statistic bars, and one of the buy, equip and equipped buttons applies to it. Also the player's
// inventory component (playerInventoryThings: gloves, the two energy drinks) and the sword pickup
// (getSword).
//
// Numbering: weapon number = weapon box + 1 (1 the gloves, 2 to 6 the melee weapon models);
// unequipped weapon box k stores k + 100 as the equipped weapon number. Item number = item box + 1;
// items 1 and 2 are the energy drinks.

#include <string>
#include <vector>

#include "game/core/links/inventory_things.h"
#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"
#include "platform/packages/third_person.h"

/// Name, description and three statistics (0 to 10) of one weapon box.
struct weaponDescs {
  CAMPUS_RECORD(weaponDescs)
  std::string itemName;
  float opt1 = 0;
  float opt2 = 0;
  float opt3 = 0;
  std::string desc;
};

/// Name and description of one item box.
struct itemDescs {
  CAMPUS_RECORD(itemDescs)
  std::string itemName;
  std::string desc;
};

/// Whether an item is used once (owned and switched in use) or counted (bought again and again).
CAMPUS_ENUM(typeItem, single = 0, multiple = 1)

/// The labels and bars of the selected box.
struct uidetail {
  CAMPUS_RECORD(uidetail)
  campus::Ref<campus::TextLabel> WeaponName;
  campus::Ref<campus::TextLabel> WeaponDetail;
  campus::Ref<campus::ImageWidget> opt1;
  campus::Ref<campus::ImageWidget> opt2;
  campus::Ref<campus::ImageWidget> opt3;
  campus::Ref<campus::TextLabel> ItemName;
  campus::Ref<campus::TextLabel> ItemDetail;
};

/// Box pictures: dull (locked or empty) and bright.
struct boxesUpdateUI {
  CAMPUS_RECORD(boxesUpdateUI)
  campus::Ref<campus::SpriteAsset> dullBox;
  campus::Ref<campus::SpriteAsset> brightBox;
};

/// The inventory screen. Each box node carries an ImageWidget; child 2 is its lock mark, child 3
/// its equipped / in-use mark and child 4 (counted items) a TextLabel with the count.
class brindle_Inventory : public campus::Component {
  CAMPUS_TYPE(brindle_Inventory, campus::Component)

 public:
  static constexpr int lockChild = 2;
  static constexpr int equippedChild = 3;
  static constexpr int countChild = 4;
  /// Equipped weapon number stored for unequipped box k: k + this (shows no weapon, no gloves).
  static constexpr int unequippedOffset = 100;

  static inline campus::Static<campus::Ref<brindle_Inventory>> instance{};
  /// The tab shown (0 weapons, 1 items) and the selected boxes; kept for the whole launch.
  static inline campus::Static<int> CategoryState{0};
  static inline campus::Static<int> currentWeaponIndex{0};
  static inline campus::Static<int> currentItemIndex{0};

  std::vector<campus::Ref<campus::ImageWidget>> categories;
  std::vector<campus::Ref<campus::SpriteAsset>> categories_sel;
  std::vector<campus::Ref<campus::SpriteAsset>> categories_unsel;
  std::vector<campus::Ref<campus::SceneNode>> categories_sections_go;
  campus::Ref<campus::SceneNode> selectionRing;
  campus::Ref<campus::ImageWidget> weaponMainImage;
  std::vector<int> arrayPricesWeapons;
  std::vector<int> arrayPricesItems;
  campus::Ref<campus::SceneNode> buttonBuy;
  campus::Ref<campus::SceneNode> buttonEquip;
  campus::Ref<campus::SceneNode> buttonEquipped;
  campus::Ref<campus::NodeTransform> WeaponBoxes;
  campus::Ref<campus::NodeTransform> ItemBoxes;
  std::vector<campus::Ref<campus::SpriteAsset>> weaponSprites;
  std::vector<campus::Ref<campus::SpriteAsset>> itemSprites;
  std::vector<weaponDescs> weaponDetails;
  std::vector<itemDescs> itemDetails;
  std::vector<typeItem> itemsTypes;
  uidetail UI_Things;
  boxesUpdateUI BUI;

  void Created() override;
  void Started() override;

  /// Shows tab n and selects its remembered box.
  void function_category(int n);
  void function_weaponBoxes(int n);
  void function_itemBoxes(int n);
  /// Redraws the details, the buttons and the boxes of the current tab.
  void commonREFR();
  /// Asks the purchase confirmation for the selected box when the cash covers its price.
  void buttonFunc_Buy();
  void buttonFunc_Equip();
  /// Unequips the selected weapon, or takes the selected item out of use.
  void buttonFunc_Equipped();
  /// Back: the character shows the choice at once.
  void zbackButton_ref();

  /// Whether the item of box j is counted.
  bool isMultiple(int j) const;

 private:
  void refreshDetails();
  void refreshButtons();
  void refreshBoxes();
  void selectBox(campus::NodeTransform* boxes, int n, const std::vector<campus::Ref<campus::SpriteAsset>>& sprites);
};

/// The player's inventory component: the gloves shown when weapon 1 is equipped, the two energy
/// drink buttons with their counts, and drinking to regain health.
class playerInventoryThings : public campus::Component, public inventoryThingsLink {
  CAMPUS_TYPE(playerInventoryThings, campus::Component)

 public:
  /// At this health or above a drink is refused.
  static constexpr float fullEnough = 150;

  campus::Ref<campus::ThirdPersonController> cont;
  std::vector<campus::Ref<campus::SceneNode>> pGLove1;
  std::vector<campus::Ref<campus::SceneNode>> pGLove2;
  /// The drink buttons; child 1 of each carries the count label.
  campus::Ref<campus::SceneNode> drink1;
  campus::Ref<campus::SceneNode> drink2;

  void Started() override;
  void startStep() override;
  void drinksRefresh();
  void punchActivator(bool bVal);
  /// Drinks energy drink i (1: +50 health, 2: +100).
  void drinkIt(int i);
  /// Standing up from a seat: gravity and the capsule back on, the input lock cleared.
  void Sittingvent();
};

/// A pickup in the world: completes the pickup mission and may hand the player the sword.
class getSword : public campus::Component {
  CAMPUS_TYPE(getSword, campus::Component)

 public:
  bool sword = false;
  void TriggerEntered(campus::Collider& other) override;
};
