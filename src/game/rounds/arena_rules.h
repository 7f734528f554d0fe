#pragma once
// The rules of a survival arena built on the wave combat kit: the player's base turret that the
// enemies wear down, the supplies that pay for building, the turrets the player places and
// upgrades on the floor's inner tiles, and the menu that opens the arena. The terminal front end
// and scenarios only call these operations; every rule lives here.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/node.h"
#include "platform/engine/ui.h"
#include "game/rounds/environment.h"
#include "game/rounds/round_event_catalogue.h"

namespace campus::rounds {

/// The player's turret in the middle of the arena: its health, the supplies in store, and how
/// the game ends (lost when the health is gone, won when all rounds are finished).
class ArenaBase : public Component {
  CAMPUS_TYPE(ArenaBase, Component)

 public:
  int MaxHealth = 20;
  int Supplies = 0;
  Ref<TextLabel> HealthText;    // "Turret 20/20"
  Ref<TextLabel> SuppliesText;  // "Supplies 5"
  Ref<SceneNode> GameOverPanel;
  Ref<SceneNode> VictoryPanel;
  int MenuSceneIndex = 0;
  int ArenaSceneIndex = 1;
  int _health = 0;
  bool _lost = false;
  bool _won = false;

  void Created() override;
  void Enabled() override;
  void Disabled() override;

  /// The base is hit; at 0 the game is lost: the rounds stop and the game-over panel opens.
  void TakeDamage(int amount);
  void AddSupplies(int amount);
  /// Takes `amount` supplies when there are enough; false (and nothing taken) otherwise.
  bool SpendSupplies(int amount);
  bool over() const { return _lost || _won; }
  /// The arena again from the start / back to the menu (buttons of the result panels).
  void Restart();
  void MainMenu();
  void OnRoundsFinished(const FinishedRoundsEvent& e);

 private:
  void ShowState();
};

/// An enemy's blow at the base: its attack animation calls `Strike` while it is attacking.
class EnemyAttack : public Component {
  CAMPUS_TYPE(EnemyAttack, Component)

 public:
  int Damage = 1;

  void Strike();
};

/// A pickup worth `Amount` supplies.
class Supply : public Component {
  CAMPUS_TYPE(Supply, Component)

 public:
  int Amount = 1;

  /// Adds the supplies to the base and removes the pickup.
  void Collect();
};

/// A turret the player placed: where it stands and how often it was upgraded.
class ArenaTurret : public Component {
  CAMPUS_TYPE(ArenaTurret, Component)

 public:
  int Column = 0;
  int Row = 0;
  int Level = 1;
};

/// The player's building: turrets on free inner tiles for `TurretCost`, upgrades (more damage
/// per shot, up to `MaxLevel`) for `UpgradeCost`, and picking up supplies. A tile is chosen by
/// column and row first (`SelectColumn`, `SelectRow`); each action says what it did or why it
/// could not in `_message`.
class TurretBuilder : public Component {
  CAMPUS_TYPE(TurretBuilder, Component)

 public:
  Ref<Environment> Level;
  Ref<ArenaBase> Base;
  Ref<SceneNode> TurretTemplate;
  int TurretCost = 3;
  int UpgradeCost = 2;
  int UpgradeDamage = 1;
  int MaxLevel = 3;
  int _column = -1;
  int _row = -1;
  std::string _message;

  void SelectColumn(int column) { _column = column; }
  void SelectRow(int row) { _row = row; }
  bool PlaceTurret();
  bool UpgradeTurret();
  /// Collects the supply lying on the chosen tile.
  bool PickUpSupply();
  /// Collects every supply on the floor; false when there is none.
  bool PickUpAll();

  /// The turret the player placed on a tile, or nullptr.
  ArenaTurret* TurretAt(int column, int row) const;
  /// The tile at a column and row of the floor, or nullptr outside it.
  SceneNode* TileAt(int column, int row) const;
  /// The column and row of a world position on the floor (may lie outside it).
  std::pair<int, int> CellOf(const glm::vec3& position) const;
  /// Every supply lying in the scene.
  static std::vector<Supply*> SuppliesOnTheFloor();

 private:
  bool Refuse(std::string why);
  bool Done(std::string what);
  bool IsInner(const SceneNode* tile) const;
};

/// The arena's menu: `Play` opens the arena scene.
class ArenaMenu : public Component {
  CAMPUS_TYPE(ArenaMenu, Component)

 public:
  int ArenaSceneIndex = 1;

  void Play();
  void Quit();
};

}  // namespace campus::rounds
