/*
 * Registers the item types for fields and operations by name, and implements a character's
 * inventory. Both ways of adding end in AddItem, which merges by id, while equipping only stores
 * an id and leaves the list alone.
 */
#include "platform/packages/items.h"

#include "platform/engine/log.h"

namespace campus {

CAMPUS_DEFINE_RECORD(ItemReference) {
  CAMPUS_FIELD(id);
  CAMPUS_FIELD(amount);
  CAMPUS_FIELD(autoEquip);
}

CAMPUS_DEFINE_TYPE(ItemManager) {
  CAMPUS_FIELD(items);
  CAMPUS_FIELD(equippedItemId);
  CAMPUS_FIELD(addCalls);
  CAMPUS_OP(AddItemById);
  CAMPUS_OP(ItemCount);
  CAMPUS_OP(HasItem);
  CAMPUS_OP(EquipItem);
  CAMPUS_OP(UnequipItem);
}

void ItemManager::AddItem(const ItemReference& item, bool immediate) {
  (void)immediate;
  // Counted before the amount check, so a rejected call shows up here too.
  ++addCalls;
  if (item.amount <= 0) {
    Log::Warning("ItemManager: item " + std::to_string(item.id) + " added with amount " + std::to_string(item.amount) +
                 " ignored");
    return;
  }
  bool found = false;
  for (ItemReference& r : items) {
    if (r.id != item.id) continue;
    // With 2 of id 7 carried, adding 3 leaves one entry of 5. A false autoEquip overwrites the
    // stored flag but does not unequip the item.
    r.amount += item.amount;
    r.autoEquip = item.autoEquip;
    found = true;
    break;
  }
  if (!found) items.push_back(item);
  if (item.autoEquip) equippedItemId = item.id;
}

void ItemManager::AddItemById(int id) { AddItem(ItemReference{id, 1, false}, false); }

int ItemManager::ItemCount(int id) const {
  for (const ItemReference& r : items)
    if (r.id == id) return r.amount;
  return 0;
}

void ItemManager::EquipItem(int id) {
  if (HasItem(id)) equippedItemId = id;
}

void ItemManager::UnequipItem() { equippedItemId = -1; }

}  // namespace campus
