// The item manager, the minimap components, the vehicle settings and the reflection of every
// package component.

#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "package_test_support.h"
#include "platform/packages/character.h"
#include "platform/packages/ads_sdk.h"
#include "platform/packages/color_picker.h"
#include "platform/packages/joystick.h"
#include "platform/packages/keyboard.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"

namespace pkgtest {
namespace {

using campus::ItemManager;
using campus::ItemReference;

// Checks that items merge by id, refuse amounts that add nothing, and dump to JSON, that map icons
// obey their own state and their node's, and that the table of component names matches the type
// registry. The fixture puts an ItemManager on a fresh engine for each test. The other tests build
// their own nodes, and the last one needs no engine at all. Most tests call the component directly
// and then read its public fields; the compass is driven by operation name through InvokeOp, and
// the last test only looks names up.
class ItemTest : public PackageTest {
 protected:
  // This initializer can use engine because it is a member of the base class, which is fully
  // constructed before the members of ItemTest.
  ItemManager* items = engine.CreateNode("Player")->AddComponent<ItemManager>();
};

// Id 3 is added twice, with amounts 1 and 4, so two entries must remain and the first one must
// hold 5. An id that was never added counts as 0 instead of failing.
TEST_F(ItemTest, AddingMergesAmountsByIdAndAutoEquips) {
  items->AddItem({3, 1, false}, false);
  items->AddItem({5, 2, true}, false);
  items->AddItem({3, 4, false}, true);
  ASSERT_EQ(items->items.size(), 2u);
  EXPECT_EQ(items->items[0].id, 3);
  EXPECT_EQ(items->ItemCount(3), 5);
  EXPECT_EQ(items->ItemCount(5), 2);
  EXPECT_EQ(items->ItemCount(9), 0);
  // Only the record for id 5 has its auto-equip flag set. The later addition of id 3 must
  // therefore leave 5 equipped, although that call passes true as its second argument.
  EXPECT_EQ(items->equippedItemId, 5);
  // Counts the calls, not the entries: three additions, but two items in the list.
  EXPECT_EQ(items->addCalls, 3);
  items->EquipItem(9);  // not carried
  EXPECT_EQ(items->equippedItemId, 5);
  items->UnequipItem();
  // -1 stands for nothing equipped, so it must not be used as an item id.
  EXPECT_EQ(items->equippedItemId, -1);
}

TEST_F(ItemTest, NonPositiveAmountsAreRefusedWithAWarning) {
  // The log may already hold entries, so the test compares its growth with this size instead of
  // expecting a fixed total.
  const std::size_t before = campus::Log::Size();
  items->AddItem({7, 0, true}, false);
  EXPECT_FALSE(items->HasItem(7));
  // The refused record asks to be equipped, so this also proves that the refusal comes before the
  // auto-equip step.
  EXPECT_EQ(items->equippedItemId, -1);
  ASSERT_EQ(campus::Log::Size(), before + 1);
  EXPECT_EQ(campus::Log::Entries().back().level, campus::LogLevel::Warning);
}

TEST_F(ItemTest, ItemReferencesRoundTripThroughTheirRecord) {
  items->AddItemById(4);
  campus::json j = campus::DumpComponent(*items);
  // Comparing parsed JSON makes the order of the keys and the spacing irrelevant. Adding by id
  // alone must give amount 1 and no auto-equip.
  EXPECT_EQ(j["items"], campus::json::parse(R"([{"id":4,"amount":1,"autoEquip":false}])"));
}

TEST_F(PackageTest, MapIconsHideShowAndDestroyForGood) {
  campus::SceneNode* n = engine.CreateNode("Marker");
  auto* icon = n->AddComponent<campus::MapIcon>();
  EXPECT_TRUE(icon->visibleOnMap());
  icon->Hide();
  EXPECT_FALSE(icon->visibleOnMap());
  icon->Show();
  EXPECT_TRUE(icon->visibleOnMap());
  // The icon was shown just before this, so only the state of the node can make it invisible here.
  n->SetActive(false);
  EXPECT_FALSE(icon->visibleOnMap()) << "an inactive node shows no icon";
  // The node is made active again first. Otherwise the last check would pass because of the
  // inactive node and prove nothing about the destroyed icon.
  n->SetActive(true);
  icon->DestroyIcon();
  icon->Show();
  EXPECT_FALSE(icon->shown);
  EXPECT_FALSE(icon->visibleOnMap());
}

TEST_F(PackageTest, MinimapViewsAndTargets) {
  campus::SceneNode* hud = engine.CreateNode("HUD");
  auto* view = hud->AddComponent<campus::MinimapView>();
  view->ShowFullScreen();
  EXPECT_TRUE(view->fullScreen);
  view->ShowSmall();
  EXPECT_FALSE(view->fullScreen);
  campus::SceneNode* player = engine.CreateNode("Player");
  auto* compass = hud->AddComponent<campus::CompassTarget>();
  std::string reason;
  // The operation is called by its registered name, so this covers the argument conversion as well
  // as the setter. On failure, reason says why.
  ASSERT_TRUE(campus::InvokeOp(compass, "SetTarget", campus::Arg::FromObject(player), reason)) << reason;
  EXPECT_EQ(compass->target.Get(), player);
}

TEST_F(PackageTest, VehicleControllerTypeIsClassLevelAndResetByRelaunch) {
  campus::VehicleGlobal::controllerType = campus::VehicleGlobal::kMobileControls;
  EXPECT_EQ(*campus::VehicleGlobal::controllerType, 1);
  std::string error;
  // The controller type is static and would outlive a node or a scene, so Relaunch has to put it
  // back from 1 to 0.
  engine.Relaunch(&error);  // no scenes to load here; the statics are reset all the same
  EXPECT_EQ(*campus::VehicleGlobal::controllerType, 0);
}

/// Every package component describes its fields and operations once, for scenes and scenarios.
TEST(PackageReflection, ComponentsAreRegisteredWithFieldsAndOperations) {
  struct Expect {
    const char* type;
    std::vector<const char*> fields;
    std::vector<const char*> ops;
  };
  // Names are matched as exact strings, odd spellings included. Renaming a registered field or
  // operation means changing its row here too.
  const Expect expected[] = {
      {"CharacterBase", {"maxHealth", "currentHealth", "isDead", "onDead", "onReceiveDamage"},
       {"ChangeHealth", "ReceiveDamage", "hideIt", "Kill", "dead"}},
      {"ThirdPersonController", {"stamina", "maxStamina", "respawnOnDeath", "respawnPoint", "isSprinting", "isBlocking",
                                 "isGrounded", "currentHealth"},
       {"Sprint", "Jump", "Block", "WeakAttack", "StrongAttack", "Respawn", "ChangeHealth"}},
      {"AIController", {"agressiveAtFirstSight", "pathArea", "patrolSpeed", "chaseSpeed", "currentState", "isDead"},
       {"SetAgressive", "GetAgressive", "ClearTarget", "ChangeHealth"}},
      {"AIDetectionSphere", {"tagsToDetect", "radius", "targets", "inside"}, {"GetTarget", "HasTarget", "Refresh"}},
      {"WaypointArea", {}, {"WaypointCount"}},
      {"MeleeInput", {"lockInput", "lockCameraInput", "attackDown", "sprintHeld"}, {"Press", "Release", "Tap"}},
      {"MeleeManager", {"rightWeapon", "hitDamageTags"}, {"GetAttackID", "GetDamage"}},
      {"MeleeWeapon", {"damageValue", "defenseRate", "defenseRange", "defenseId", "staminaCost", "range", "id"}, {}},
      {"LockOn", {"tagsToDetect", "currentTarget"}, {"ToggleLockOn", "SetLockOn"}},
      {"ItemManager", {"items", "equippedItemId"}, {"AddItemById", "EquipItem"}},
      {"Ragdoll", {"character"}, {"ActivateRagdoll"}},
      {"CollisionMessage", {"ragdoll"}, {"SendDamage"}},
      {"MapIcon", {"shown", "destroyed"}, {"Show", "Hide", "DestroyIcon"}},
      {"MinimapView", {"fullScreen"}, {"ShowSmall", "ShowFullScreen"}},
      {"CompassTarget", {"target"}, {"SetTarget"}},
      {"MapTarget", {"target"}, {"SetTarget"}},
      {"JoystickStick", {"horizontalAxis", "verticalAxis"}, {"SetX", "SetY", "Center"}},
      {"JoystickButton", {"buttonName"}, {"Press", "Release", "Tap"}},
      {"KeyboardKeys", {}, {"Press", "Release", "Tap"}},
      {"VehicleGlobal", {}, {"SetControllerType"}},
      {"ColorPicker", {"colorId", "material", "defaultColor", "alpha", "hex"}, {"SetHex", "SetHue", "ResetToDefault"}},
      {"AdSdkSettings", {"interstitialReady", "rewardedReady", "bannerReady", "rewardedCompletes"}, {"RaiseEvent"}},
  };
  for (const Expect& e : expected) {
    const campus::TypeInfo* t = campus::TypeRegistry::Find(e.type);
    // Stops the whole test at the first unknown type, because the lines below dereference t.
    // Missing fields and operations are only recorded, so one run lists them all for the types it
    // reaches.
    ASSERT_NE(t, nullptr) << e.type;
    EXPECT_TRUE(t->factory) << e.type << " cannot be created from a scene";
    // The check goes one way: a type may register more than its row lists and still pass.
    for (const char* f : e.fields) EXPECT_NE(t->FindField(f), nullptr) << e.type << "." << f;
    for (const char* o : e.ops) EXPECT_NE(t->FindOp(o), nullptr) << e.type << "." << o;
  }
}

}  // namespace
}  // namespace pkgtest
