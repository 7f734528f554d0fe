#pragma once
// The gameplay scene's bridge to the third-person character package: which node is the player,
// where it starts (a fresh game jumps into mission 1, a later one returns to the saved place),
// which melee weapon the stored weapon number shows, the starting weapons, whether enemies can
// target the player, and saving the player's place on quit (playerGameManager). Also the weapon
// holder that shows one weapon model and writes the melee statistics (currentWeapon).

#include <vector>

#include "game/core/links/player_character.h"
#include "game/core/links/player_manager.h"
#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"

/// One starting weapon handed to the character package's item manager.
struct weaponData {
  CAMPUS_RECORD(weaponData)
  /// Item id in the character package's item list.
  int id = 0;
  int amount = 1;
  bool autoEquip = false;
};

/// The weapon holder: child i of its node is weapon model i + 2 of the stored weapon number.
class currentWeapon : public campus::Component {
  CAMPUS_TYPE(currentWeapon, campus::Component)

 public:
  /// The melee weapon's statistics written by someEdits.
  static constexpr int defenseRate = 80;
  static constexpr float defenseRange = 90.f;
  static constexpr int defenseId = 1;

  /// When set, every start step stores `optInt` as the equipped weapon number first.
  bool opt = false;
  int optInt = 0;

  void Started() override;

  /// The start step: optional override, show the stored weapon, write its statistics.
  void startStep();
  /// Shows exactly the child for weapon number `x` (child x - 2); every other child is hidden.
  void showCurrent(int x);
  /// Writes the selected weapon's statistics into the first melee weapon on this node or above.
  void someEdits();
};

/// The character bridge of the gameplay scene (the one created last is `instance`).
class playerGameManager : public campus::Component,
                          public playerLocationLink,
                          public playerWeaponsLink,
                          public playerCharacterUser {
  CAMPUS_TYPE(playerGameManager, campus::Component)

 public:
  /// Game seconds between the mission controller appearing and the player being placed.
  static constexpr double placeDelay = 0.45;
  /// Tags of the player while enemies may / may not target it.
  static constexpr const char* targetableTag = "Player";
  static constexpr const char* untargetableTag = "PlayerDummy";

  static inline campus::Static<campus::Ref<playerGameManager>> instance{};

  /// Root node of the active player character.
  campus::Ref<campus::SceneNode> currentPlayer;
  /// The player's inventory component (drinks and gloves); its start step runs on refresh.
  campus::Ref<campus::Component> pit;
  /// Its children are start locations; child 0 is where a fresh game begins.
  campus::Ref<campus::SceneNode> transLocations;
  /// Minimap parts shown only in free roaming.
  campus::Ref<campus::SceneNode> miniMapIcons;
  campus::Ref<campus::SceneNode> miniMap2;
  /// The two on-screen attack buttons and their bare-handed / armed pictures.
  campus::Ref<campus::ImageWidget> b_attack1;
  campus::Ref<campus::ImageWidget> b_attack2;
  campus::Ref<campus::SpriteAsset> s_attack1;
  campus::Ref<campus::SpriteAsset> s_attack2;
  campus::Ref<campus::SpriteAsset> s_attack1_sword;
  campus::Ref<campus::SpriteAsset> s_attack2_sword;
  /// Starting weapons for the item manager.
  std::vector<weaponData> weaponList;
  /// Caches, filled on first use: the weapon holder and the melee weapon's node.
  campus::Ref<currentWeapon> cW;
  campus::Ref<campus::SceneNode> weaponPhys;

  void Created() override;
  void Started() override;
  void AppQuitting() override;

  /// Refreshes the inventory component and shows or hides the melee weapon.
  void refreshWeapons() override;
  /// Shows or hides the melee weapon's node.
  void enablefunctionWeapon(bool val);
  /// Runs the weapon holder's start step again.
  void equipWeapon() override;
  /// Shows the minimap parts.
  void mapEnable();
  /// Registers `currentPlayer` as the process-wide player.
  void setMyPlayer();
  /// Moves and turns the player to start location `index`.
  void pSetter(int index);
  /// true: the attack buttons show the armed pictures; false: the bare-handed ones.
  void changeSprites(bool v);
  /// Hands `weaponList` to the item manager on the player.
  void init_weapons() override;
  /// Stores the player's world position and Euler angles ("locSave1" to "locSave6").
  void funcSaveLoc() override;
  /// Puts the player back at the stored position, turned only about the vertical axis.
  void funcLoadLoc();
  /// true: the player is tagged "Player" (targetable); false: "PlayerDummy".
  void playerToggleCanBeDamaged(bool bv);

  /// Makes `character` the player: `currentPlayer`, and `pit` its inventory component.
  void usePlayerCharacter(campus::SceneNode* character) override;

  /// Forwards to playerToggleCanBeDamaged of the live instance, if there is one.
  static void playerDamgToggle(bool val);

 private:
  campus::Routine startUp();
  void fillWeaponHolder();
};
