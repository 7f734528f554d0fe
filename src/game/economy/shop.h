#pragma once
// The shops that spend the player's cash. shop_script_gen is the purchase confirmation behind the
// inventory ("WEAPONSPurc" / "ITEMSPurc" ownership); shop_script is a weapon carousel that buys
// and selects melee weapons ("GUNS" ownership, "currentSword" selection) and sets the melee
// statistics of the player's weapon.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"

/// The question asked before a purchase, and the refusal when the cash does not cover it.
namespace shopTexts {
inline std::string question(int price) { return "Do you want to purchase this item for " + std::to_string(price) + "$?"; }
inline constexpr const char* insufficient = "Your current money is insufficient for this purchase!";
}  // namespace shopTexts

/// The purchase confirmation of the inventory.
class shop_script_gen : public campus::Component {
  CAMPUS_TYPE(shop_script_gen, campus::Component)

 public:
  static inline campus::Static<campus::Ref<shop_script_gen>> instance{};

  campus::Ref<campus::SceneNode> buyPanel;
  campus::Ref<campus::TextLabel> buyMSG;
  campus::Ref<campus::TextLabel> myCash;
  /// The pending purchase: price, weapon or item number (from 1), category (0 weapon, 1 item).
  int currentZ_cash = 0;
  int currentZ_Item = 0;
  int currentZ_ItemCategory = 0;

  void Created() override;
  void Enabled() override;

  /// Asks to confirm buying weapon (category 0) or item (1) number `itemNumber` for `cash`.
  void buyButtonFunc_(int cash, int category, int itemNumber);
  void buyButtonYes();
  void buyButtonNo();
  void refreshCash();
  /// Scene-bound reward: 500 cash.
  void giveReward();
  /// Scene-bound; connects no video.
  void watchVideo();
  /// Plays through the level selection screen's play operation.
  void PLAY_BUTTON();
};

/// Damage and stamina cost of one carousel weapon; a bar shows value x 0.2.
struct weaponS {
  CAMPUS_RECORD(weaponS)
  int damage = 0;
  int staminaCost = 0;
};

/// The weapon carousel.
class shop_script : public campus::Component {
  CAMPUS_TYPE(shop_script, campus::Component)

 public:
  /// Its children are the weapon models, one per carousel position.
  campus::Ref<campus::NodeTransform> listWeapons;
  std::vector<int> pricesWeapons;
  int currentItem = 0;
  campus::Ref<campus::SceneNode> buyButton;
  campus::Ref<campus::SceneNode> selectButton;
  campus::Ref<campus::SceneNode> selected;
  campus::Ref<campus::TextLabel> buyText;
  campus::Ref<campus::TextLabel> buyMSG;
  campus::Ref<campus::SceneNode> buyPanel;
  campus::Ref<campus::TextLabel> myCash;
  std::vector<weaponS> weaponInfo;
  campus::Ref<campus::ImageWidget> imgDamage;
  campus::Ref<campus::ImageWidget> imgStamina;
  std::vector<campus::Ref<campus::SceneNode>> listShop;

  void Started() override;

  void left();
  void right();
  void visi(int x);
  void buyButtonFunc();
  void buyButtonYes();
  void buyButtonNo();
  void SELECT_THIS();
  void changeWInfo(weaponS cur);
  void refreshCash();
  void backButton();
  /// Scene-bound reward: 200 cash.
  void giveReward();
  void watchVideo123();
  void PLAY_BUTTON();

 private:
  int price(int position) const;
};

/// A shop counter in the world: while the player stands in its trigger volume, `offer` (the
/// button that opens the shop) is shown.
class shopCounter : public campus::Component {
  CAMPUS_TYPE(shopCounter, campus::Component)

 public:
  campus::Ref<campus::SceneNode> offer;
  std::string playerTag = "Player";

  void TriggerEntered(campus::Collider& other) override;
  void TriggerExited(campus::Collider& other) override;
};
