// The character bridge: start-up with its waits, fresh and later starts, saved location, weapons
// by stored number, melee statistics, starting weapons and the damageable toggle.
#include <glm/geometric.hpp>

#include "game/core/playerPrefz.h"
#include "platform/engine/log.h"
#include "platform/packages/vehicle.h"
#include "game/player/player_fixture.h"
#include "game/core/links/inventory_things.h"
#include "game/core/links/player_manager.h"

using namespace campus;
using playertest::BuildPlayerScene;
using playertest::PlayerScene;
using playertest::RunFor;
using playertest::SceneOptions;

namespace {

// Compares whole messages, so a line that merely contains the text is not counted.
int countLog(const std::string& line) {
  int n = 0;
  for (const LogEntry& entry : Log::Entries()) n += entry.message == line ? 1 : 0;
  return n;
}

// Stands in for the player's inventory component: counts its start steps.
class fakeInventory : public Component, public inventoryThingsLink {
  CAMPUS_TYPE(fakeInventory, Component)

 public:
  int starts = 0;
  int weaponSeen = -1;
  void startStep() override {
    ++starts;
    // Reads the stored number at the moment of the call, which shows what the inventory would act
    // on during a refresh.
    weaponSeen = playerPrefz::getWeapon();
  }
};
CAMPUS_DEFINE_TYPE(fakeInventory) {}

class PlayerManagerTest : public ::testing::Test {
 protected:
  // The log is shared between tests, and several of them count exact lines.
  void SetUp() override { Log::Clear(); }
  Engine e;
};

TEST_F(PlayerManagerTest, TypesDescribeTheirFieldsAndOperations) {
  playertest::ExpectReflected(
      "playerGameManager",
      {"currentPlayer", "pit", "transLocations", "miniMapIcons", "miniMap2", "b_attack1", "b_attack2", "s_attack1",
       "s_attack2", "s_attack1_sword", "s_attack2_sword", "weaponList", "cW", "weaponPhys"},
      {"refreshWeapons", "enablefunctionWeapon", "equipWeapon", "mapEnable", "setMyPlayer", "pSetter", "changeSprites",
       "init_weapons", "funcSaveLoc", "funcLoadLoc", "playerToggleCanBeDamaged"});
  playertest::ExpectReflected("currentWeapon", {"opt", "optInt"}, {"startStep", "showCurrent", "someEdits"});
}

// Start-up passes two gates in order, play and then the mission controller, followed by a short
// wait. The static currentPlayer serves as the sign that the player was placed, as it stays empty
// until then.
TEST_F(PlayerManagerTest, StartUpWaitsForPlayThenForTheMissionControllerThenPlacesThePlayer) {
  e.Store().SetInt("CURRENTLEVEL1", 1);
  // The flow is left out because it would set playGameBoolz at creation and so open the first
  // gate. The mission controller is left out to be added by hand further down.
  PlayerScene s = BuildPlayerScene(e, {.flow = false, .missions = false});
  const glm::vec3 where = s.player->position();

  // No play yet: nothing moves however long it waits.
  RunFor(e, 3);
  EXPECT_FALSE(statics_::currentPlayer->Get());
  EXPECT_EQ(s.player->position(), where);

  // Play, but no mission controller yet.
  statics_::playGameBoolz = true;
  RunFor(e, 2);
  EXPECT_FALSE(statics_::currentPlayer->Get());

  auto missions = e.CreateDetached("Missions");
  missions->AddComponent<missionSelect>();
  SceneNode* marker = missions->CreateChild("Marker1");
  e.Attach(std::move(missions));
  // 24 frames, or 0.4 s, still under the wait of 0.45 s. The next 6 frames bring it to 0.5 s.
  RunFor(e, 0.4);
  EXPECT_FALSE(statics_::currentPlayer->Get()) << "placed before 0.45 s had passed";
  RunFor(e, 0.1);
  EXPECT_EQ(statics_::currentPlayer->Get(), s.player);
  EXPECT_LT(glm::distance(s.player->position(), s.starts[0]->position()), 1e-4f);
  EXPECT_TRUE(missionSelect::currentlyInMission.get()) << "mission 1 started without the offer";
  EXPECT_FALSE(marker->activeSelf());
}

TEST_F(PlayerManagerTest, FreshGameStartsMissionOneAtTheFirstLocationWithoutTheMinimap) {
  e.Store().SetInt("CURRENTLEVEL1", 1);
  e.Store().SetFloat("locSave1", 99);  // a saved place is ignored on a fresh game
  PlayerScene s = BuildPlayerScene(e);
  ASSERT_TRUE(s.loadingPanel->activeSelf()) << "the flow shows its panel at creation";
  // 33 frames, enough to pass the 0.45 s wait, since the flow and the mission controller are
  // present from the start.
  RunFor(e, 0.55);
  EXPECT_FALSE(s.loadingPanel->activeSelf()) << "the bridge hides the loading panel once the player is placed";
  EXPECT_LT(glm::distance(s.player->position(), s.starts[0]->position()), 1e-4f);
  // 45 degrees is the turn the fixture gives the first start location.
  EXPECT_LT(glm::distance(s.player->eulerAngles(), glm::vec3(0, 45, 0)), 1e-3f);
  EXPECT_TRUE(missionSelect::currentlyInMission.get());
  EXPECT_FALSE(s.markers[0]->activeSelf());
  EXPECT_FALSE(s.mapIcons->activeSelf());
  EXPECT_FALSE(s.map2->activeSelf());
}

TEST_F(PlayerManagerTest, LaterStartShowsTheMinimapAndRestoresOnlyTheVerticalTurn) {
  KeyValueStore& store = e.Store();
  store.SetInt("CURRENTLEVEL1", 2);
  // Keys 1 to 3 hold the position and 4 to 6 the Euler angles. Of the angles 30, 90 and 10, just
  // the 90 about the vertical axis comes back, so the player stands upright.
  const float saved[] = {4, 1, -6, 30, 90, 10};
  for (int i = 0; i < 6; ++i) store.SetFloat("locSave" + std::to_string(i + 1), saved[i]);
  PlayerScene s = BuildPlayerScene(e);
  RunFor(e, 0.6);
  EXPECT_TRUE(s.mapIcons->activeSelf());
  EXPECT_TRUE(s.map2->activeSelf());
  EXPECT_LT(glm::distance(s.player->position(), glm::vec3(4, 1, -6)), 1e-4f);
  EXPECT_LT(glm::distance(s.player->eulerAngles(), glm::vec3(0, 90, 0)), 1e-3f);
  EXPECT_FALSE(missionSelect::currentlyInMission.get());
}

TEST_F(PlayerManagerTest, LaterStartWithoutSavedPlaceLeavesThePlayerWhereTheSceneHasIt) {
  e.Store().SetInt("CURRENTLEVEL1", 3);
  PlayerScene s = BuildPlayerScene(e);
  // With no locSave keys stored, this is the fixture's place (1, 0, 2).
  const glm::vec3 where = s.player->position();
  RunFor(e, 0.6);
  EXPECT_EQ(statics_::currentPlayer->Get(), s.player);
  EXPECT_EQ(s.player->position(), where);
  EXPECT_TRUE(s.mapIcons->activeSelf());
}

TEST_F(PlayerManagerTest, VehiclesTakeTouchControlsOutsideTheEditor) {
  struct Case {
    RuntimePlatform platform;
    int controls;
  };
  for (Case c : {Case{RuntimePlatform::LinuxPlayer, 1}, Case{RuntimePlatform::Android, 1}, Case{RuntimePlatform::Editor, 0}}) {
    // A separate engine per case, because the platform has to be set before the scene is built and
    // its start-up runs.
    Engine local;
    local.device.platform = c.platform;
    local.Store().SetInt("CURRENTLEVEL1", 2);
    BuildPlayerScene(local);
    RunFor(local, 0.6);
    EXPECT_EQ(VehicleGlobal::controllerType.get(), c.controls) << static_cast<int>(c.platform);
  }
}

TEST_F(PlayerManagerTest, QuittingSavesPositionAndEulerAngles) {
  PlayerScene s = BuildPlayerScene(e, {.flow = false});
  s.player->SetPosition({3, 2, 1});
  s.player->SetEulerAngles({0, 120, 0});
  // The test calls no save itself; the quit signal alone must trigger it.
  e.SendAppQuitting();
  KeyValueStore& store = e.Store();
  const float want[] = {3, 2, 1, 0, 120, 0};
  for (int i = 0; i < 6; ++i) {
    const std::string key = "locSave" + std::to_string(i + 1);
    // The kind is checked first, so that an expected zero such as locSave4 cannot be met by a key
    // that was never written.
    ASSERT_EQ(store.KindOf(key), StoreValueKind::Float) << key;
    EXPECT_NEAR(store.GetFloat(key), want[i], 1e-3) << key;
  }
}

TEST_F(PlayerManagerTest, SavedPlaceRoundTripsThroughTheStore) {
  PlayerScene s = BuildPlayerScene(e, {.flow = false});
  s.player->SetPosition({-7, 0.5f, 12});
  s.player->SetEulerAngles({0, 200, 0});
  s.manager->funcSaveLoc();
  // Moved away and turned back, so the values checked afterwards can come from the store alone.
  s.player->SetPosition({0, 0, 0});
  s.player->SetEulerAngles({0, 0, 0});
  s.manager->funcLoadLoc();
  EXPECT_LT(glm::distance(s.player->position(), glm::vec3(-7, 0.5f, 12)), 1e-4f);
  EXPECT_NEAR(s.player->eulerAngles().y, 200, 1e-3);
}

TEST_F(PlayerManagerTest, ANonFinitePlaceIsNeverSavedAndNeverRestored) {
  PlayerScene s = BuildPlayerScene(e, {.flow = false});
  KeyValueStore& store = e.Store();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();

  // Saving: a place that is not finite keeps the last good one.
  s.player->SetPosition({5, 0, 6});
  s.manager->funcSaveLoc();
  s.player->SetPosition({inf, 0, 6});
  // Remembers the log's length, so the search below ignores earlier messages.
  std::size_t from = Log::Size();
  s.manager->funcSaveLoc();
  EXPECT_EQ(store.GetFloat("locSave1"), 5.f);
  EXPECT_EQ(store.GetFloat("locSave3"), 6.f);
  EXPECT_TRUE(Log::Contains("playerGameManager: the player's place is not finite; the last saved place is kept", from));

  // Restoring: a stored place that reads as not finite leaves the player at the start location.
  for (const char* key : {"locSave2", "locSave5"}) {
    SCOPED_TRACE(key);
    // In the first round the player still stands at infinity, so this save is refused and the good
    // place stays. In the second it overwrites the NaN left in locSave2, leaving locSave5 as the
    // one bad value.
    s.manager->funcSaveLoc();
    store.SetFloat(key, nan);
    s.player->SetPosition({1, 2, 3});
    from = Log::Size();
    s.manager->funcLoadLoc();
    EXPECT_EQ(s.player->position(), glm::vec3(1, 2, 3));
    EXPECT_TRUE(Log::Contains("playerGameManager: the saved place is not finite; the player starts at the start location", from));
  }
}

TEST_F(PlayerManagerTest, MissingStartLocationLogsAndLeavesThePlayer) {
  PlayerScene s = BuildPlayerScene(e, {.flow = false, .startCount = 1});
  const glm::vec3 where = s.player->position();
  // With a single start location, 1 is the first index past the end, 5 lies far beyond it and -1
  // is below the range.
  for (int index : {1, 5, -1}) {
    // Cleared in each round so that the expected count stays 1.
    Log::Clear();
    s.manager->pSetter(index);
    EXPECT_EQ(countLog("didnt find !"), 1) << index;
    EXPECT_EQ(s.player->position(), where) << index;
  }
  s.manager->pSetter(0);
  EXPECT_LT(glm::distance(s.player->position(), s.starts[0]->position()), 1e-4f);
}

// Stored weapon number → the model shown, whether the melee weapon node is on, and that the
// inventory component (gloves) was refreshed.
struct WeaponCase {
  int stored;
  int model;  // -1: none
  bool weaponOn;
};

class StoredWeaponTest : public PlayerManagerTest, public ::testing::WithParamInterface<WeaponCase> {};

TEST_P(StoredWeaponTest, RefreshShowsWhatTheStoredNumberSelects) {
  const WeaponCase c = GetParam();
  PlayerScene s = BuildPlayerScene(e, {.flow = false});
  auto* inventory = s.player->AddComponent<fakeInventory>();
  s.manager->pit = inventory;
  // Lets the start steps run first. The inventory count of 1 below then shows that the refresh
  // alone called it, and called it once.
  RunFor(e, 0.1);
  playerPrefz::setWeapon(c.stored);
  s.manager->refreshWeapons();
  EXPECT_EQ(inventory->starts, 1);
  EXPECT_EQ(inventory->weaponSeen, c.stored);
  EXPECT_EQ(s.weaponNode->activeSelf(), c.weaponOn);
  EXPECT_EQ(s.shownModel(), c.model);
}

// Numbers 2 to 6 select model number minus 2, so 2 shows the first model and 6 the fifth. The
// others, 0, 1, 7 and 102, show no model and switch the weapon node off, while the inventory is
// refreshed in all cases.
INSTANTIATE_TEST_SUITE_P(Numbers, StoredWeaponTest,
                         ::testing::Values(WeaponCase{0, -1, false}, WeaponCase{1, -1, false}, WeaponCase{2, 0, true},
                                           WeaponCase{4, 2, true}, WeaponCase{6, 4, true}, WeaponCase{7, -1, false},
                                           WeaponCase{102, -1, false}),
                         [](const auto& info) { return "weapon" + std::to_string(info.param.stored); });

TEST_F(PlayerManagerTest, WeaponStartStepWritesTheMeleeStatistics) {
  PlayerScene s = BuildPlayerScene(e, {.flow = false});
  // One frame is enough: the weapon's start step does not wait for play or for the missions as
  // placing the player does.
  e.Tick(playertest::kFrame);
  EXPECT_EQ(s.melee->damageValue, 18);
  EXPECT_FLOAT_EQ(s.melee->staminaCost, 15);
  EXPECT_EQ(s.melee->defenseRate, 80);
  EXPECT_FLOAT_EQ(s.melee->defenseRange, 90);
  EXPECT_EQ(s.melee->defenseId, 1);

  // The shop's selection changes the statistics the next equip writes.
  statics_::_currentWeaponDamage = 7;
  statics_::_currentWeaponStaminaCost = 3;
  playerPrefz::setWeapon(3);
  // The statistics are written when a weapon is equipped, so the new selection has no effect
  // before this call.
  s.manager->equipWeapon();
  EXPECT_EQ(s.melee->damageValue, 24);
  EXPECT_FLOAT_EQ(s.melee->staminaCost, 45);
  EXPECT_EQ(s.shownModel(), 1);
}

TEST_F(PlayerManagerTest, ForcedWeaponNumberIsStoredAtEveryStart) {
  PlayerScene s = BuildPlayerScene(e, {.flow = false});
  // Set before the first frame, so the start step already finds the forced number.
  s.holder->opt = true;
  s.holder->optInt = 4;
  e.Tick(playertest::kFrame);
  EXPECT_EQ(playerPrefz::getWeapon(), 4);
  EXPECT_EQ(s.shownModel(), 2);
  // Tries to choose another weapon; the equip below must write 4 back to the store and show model
  // 4 - 2 = 2.
  playerPrefz::setWeapon(2);
  s.manager->equipWeapon();
  EXPECT_EQ(playerPrefz::getWeapon(), 4);
  EXPECT_EQ(s.shownModel(), 2);
}

TEST_F(PlayerManagerTest, StartingWeaponsGoToTheItemManagerInOrder) {
  PlayerScene s = BuildPlayerScene(e, {.flow = false, .weaponList = {{3, 1, true}, {5, 2, false}}});
  s.manager->init_weapons();
  ASSERT_EQ(s.items->items.size(), 2u);
  EXPECT_EQ(s.items->items[0].id, 3);
  EXPECT_EQ(s.items->ItemCount(5), 2);
  // One call per list entry, not per piece: three pieces in all are handed over in two calls.
  EXPECT_EQ(s.items->addCalls, 2);
  EXPECT_EQ(countLog("assign Weapons"), 2);
}

TEST_F(PlayerManagerTest, NoStartingWeaponsOrNoItemManagerAddsNothing) {
  PlayerScene s = BuildPlayerScene(e, {.flow = false});
  s.manager->init_weapons();
  EXPECT_EQ(s.items->addCalls, 0);
  EXPECT_EQ(countLog("assign Weapons"), 0);

  // The list is filled now, so it is the missing item manager that stops the hand-over, before any
  // line is logged.
  s.manager->weaponList = {{1, 1, false}};
  s.manager->currentPlayer = s.starts[0];  // a node without an item manager
  s.manager->init_weapons();
  EXPECT_EQ(s.items->addCalls, 0);
  EXPECT_EQ(countLog("assign Weapons"), 0);
}

TEST_F(PlayerManagerTest, DamageToggleRetagsThePlayerThroughTheLiveInstance) {
  // No instance: nothing happens, and the core finds no manager.
  playerGameManager::playerDamgToggle(false);
  // The link is provided by a live manager, so callers must expect null when no gameplay scene is
  // loaded.
  EXPECT_EQ(coreLink<playerManagerLink>::Find(), nullptr);

  PlayerScene s = BuildPlayerScene(e, {.flow = false});
  playerManagerLink* link = coreLink<playerManagerLink>::Find();
  ASSERT_NE(link, nullptr);
  link->playerDamgToggle(false);
  EXPECT_EQ(s.player->tag, "PlayerDummy");
  // The static call and the link reach the same instance, so one can undo what the other did.
  playerGameManager::playerDamgToggle(true);
  EXPECT_EQ(s.player->tag, "Player");

  // Without a current player the toggle has nothing to retag and simply returns, so the tag stays
  // as the last call left it.
  s.manager->currentPlayer.Reset();
  s.manager->playerToggleCanBeDamaged(false);
  EXPECT_EQ(s.player->tag, "Player");
}

TEST_F(PlayerManagerTest, AttackButtonsSwapPictures) {
  PlayerScene s = BuildPlayerScene(e, {.flow = false});
  auto* a1 = s.player->CreateChild("A1")->AddComponent<ImageWidget>();
  auto* a2 = s.player->CreateChild("A2")->AddComponent<ImageWidget>();
  s.manager->b_attack1 = a1;
  s.manager->b_attack2 = a2;
  s.manager->s_attack1 = e.assets.Add<SpriteAsset>("fist1");
  s.manager->s_attack2 = e.assets.Add<SpriteAsset>("fist2");
  s.manager->s_attack1_sword = e.assets.Add<SpriteAsset>("sword1");
  s.manager->s_attack2_sword = e.assets.Add<SpriteAsset>("sword2");
  // True selects the sword pictures and false the fist ones; both buttons change together.
  s.manager->changeSprites(true);
  EXPECT_EQ(a1->sprite->name, "sword1");
  EXPECT_EQ(a2->sprite->name, "sword2");
  s.manager->changeSprites(false);
  EXPECT_EQ(a1->sprite->name, "fist1");
  EXPECT_EQ(a2->sprite->name, "fist2");
}

}  // namespace
