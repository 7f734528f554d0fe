#pragma once
// The character package's item manager: the items a character carries, by id and amount.

#include <vector>

#include "platform/engine/component.h"

namespace campus {

/// An item to hand to an item manager: its id in the package's item list, how many, and
/// whether to equip it at once.
struct ItemReference {
  CAMPUS_RECORD(ItemReference)
  int id = 0;
  int amount = 1;
  bool autoEquip = false;
};

/// The items a character carries. Adding an id already carried raises its amount.
class ItemManager : public Component {
  CAMPUS_TYPE(ItemManager, Component)

 public:
  /// Carried items, in the order first added (autoEquip records the last request).
  std::vector<ItemReference> items;
  /// Id of the equipped item, -1 when none.
  int equippedItemId = -1;
  /// How many AddItem calls were made (with the immediate flag) for diagnostics.
  int addCalls = 0;

  /// Adds the item; `immediate` equips without the equip animation (no difference headless).
  void AddItem(const ItemReference& item, bool immediate);
  /// Adds one item with that id, not equipped (for scenes and scenarios).
  void AddItemById(int id);
  int ItemCount(int id) const;
  bool HasItem(int id) const { return ItemCount(id) > 0; }
  void EquipItem(int id);
  void UnequipItem();
};

}  // namespace campus
