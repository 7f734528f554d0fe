// The progress store facade, the class-level record and the profile statistics.
#include <limits>

#include "game/core/characterProfile.h"
#include "game/core/core_fixture.h"

using namespace campus;

namespace {

// The choice between first run and later launch rests on the store: a relaunch keeps the progress,
// while erasing the store brings the starting values back.
TEST(PlayerPrefzTest, FirstRunWritesTheKeyTableValuesOnce) {
  Engine e;
  playerPrefz::onceInADevice();
  KeyValueStore& store = e.Store();
  const std::vector<std::pair<std::string, int>> firstRun = {
      {"initOnce", 100}, {"OPENLEVELS", 1}, {"CURRENTLEVEL", 1}, {"CURRENTLEVEL1", 1}};
  for (const auto& [key, value] : firstRun) {
    EXPECT_TRUE(store.HasKey(key)) << key;
    // The fallback of -1 differs from all the expected values, so a missing key cannot pass for a
    // written one. The same fallback is used for this reason throughout the file.
    EXPECT_EQ(store.GetInt(key, -1), value) << key;
  }
  // The balance is read before the key is looked for, which shows that reading an absent balance
  // gives 0 without storing it. `getDailyInt`, in contrast, writes its default.
  EXPECT_EQ(playerPrefz::getCash(), 0);
  EXPECT_FALSE(store.HasKey("CASH")) << "cash starts at the absent value";
  // The loop has found all four keys, so a total of four leaves no room for a fifth.
  EXPECT_EQ(store.Keys().size(), firstRun.size()) << "nothing else is written at first run";

  // A second launch leaves progress untouched.
  playerPrefz::setOpenLevels(6);
  // Both values differ from the first-run value of 1, so a second initialisation would visibly
  // overwrite them.
  playerPrefz::setCurrentLevel(1, 4);
  e.Relaunch();
  playerPrefz::onceInADevice();
  EXPECT_EQ(playerPrefz::getOpenLevels(), 6);
  EXPECT_EQ(playerPrefz::getCurrentLevel(1), 4);

  // After erase-all the next first run starts the player again.
  store.DeleteAll();
  playerPrefz::onceInADevice();
  EXPECT_EQ(playerPrefz::getOpenLevels(), 1);
  EXPECT_EQ(playerPrefz::getCurrentLevel(1), 1);
}

// Most indexed keys are the prefix followed by the number, so item 12 becomes ITEMS12. The bought
// and colour keys differ: there the index or name stands in front of "Status", as in Hair3Status.
TEST(PlayerPrefzTest, IndexedKeysAppendTheDecimalIndex) {
  Engine e;
  playerPrefz::setCurrentLevel(2, 9);
  playerPrefz::setThisItem(12, 3);
  playerPrefz::unlockThisGun(0);
  playerPrefz::unlockThisItem(2);
  playerPrefz::unlockThisWeapon(3);
  // With one argument the number is the value and not an index: this writes 5 to the plain
  // CURRENTLEVEL key and leaves CURRENTLEVEL2 at 9.
  playerPrefz::setCurrentLevel(5);
  EXPECT_EQ(e.Store().GetInt("CURRENTLEVEL2", -1), 9);
  EXPECT_EQ(e.Store().GetInt("CURRENTLEVEL", -1), 5);
  EXPECT_EQ(e.Store().GetInt("ITEMS12", -1), 3);
  EXPECT_EQ(e.Store().GetInt("GUNS0", -1), 10);
  EXPECT_EQ(e.Store().GetInt("ITEMSPurc2", -1), 10);
  EXPECT_EQ(e.Store().GetInt("WEAPONSPurc3", -1), 10);
  EXPECT_EQ(progressKeys::bought(progressKeys::hairPrefix, 3), "Hair3Status");
  EXPECT_EQ(progressKeys::colour("2", "hair0"), "2Statushair0");
  EXPECT_EQ(progressKeys::location(6), "locSave6");
}

// Guns, items and weapons follow one rule under three prefixes, so a table runs the same steps on
// each. Unlocking writes 10 and locking writes 0, but the question "owned?" is answered by any
// value other than 0.
TEST(PlayerPrefzTest, OwnershipFlagsAreTenAndAnyNonZeroCountsAsOwned) {
  Engine e;
  struct Flag {
    const char* prefix;
    std::function<void(int)> unlock, lock;
    std::function<bool(int)> owned;
  };
  const std::vector<Flag> flags = {
      {"GUNS", playerPrefz::unlockThisGun, playerPrefz::lockThisGun, playerPrefz::gunIsUnlocked},
      {"ITEMSPurc", playerPrefz::unlockThisItem, playerPrefz::lockThisItem, playerPrefz::itemIsUnlocked},
      {"WEAPONSPurc", playerPrefz::unlockThisWeapon, playerPrefz::lockThisWeapon, playerPrefz::weaponIsUnlocked},
  };
  for (const Flag& f : flags) {
    const std::string key = std::string(f.prefix) + "3";
    EXPECT_FALSE(f.owned(3)) << key;
    f.unlock(3);
    EXPECT_EQ(e.Store().GetInt(key, -1), 10) << key;
    EXPECT_TRUE(f.owned(3)) << key;
    // The neighbouring index must stay locked, which shows that the number really is part of the
    // key.
    EXPECT_FALSE(f.owned(4)) << key;
    f.lock(3);
    // Locking stores a 0 and keeps the key. Had the key been removed, the fallback of -1 would
    // come back here.
    EXPECT_EQ(e.Store().GetInt(key, -1), 0) << key;
    EXPECT_FALSE(f.owned(3)) << key;
    // Written straight to the store, because the unlock functions can only produce 10.
    e.Store().SetInt(key, 1);
    EXPECT_TRUE(f.owned(3)) << key << " = 1 also counts as owned";
    e.Store().SetInt(key, -7);
    EXPECT_TRUE(f.owned(3)) << key << " = -7 also counts as owned";
  }
}

// A price equal to the balance is paid: 500 - 500 leaves 0. One more, 501, is refused and the 500
// stays untouched, so a purchase must depend on the returned flag. A price of 0 succeeds even with
// an empty purse.
TEST(PlayerPrefzTest, DeductCashPaysOnlyWhatTheBalanceCovers) {
  struct Case {
    int cash, price;
    bool paid;
    int after;
  };
  const Case cases[] = {{500, 500, true, 0}, {500, 501, false, 500}, {500, 200, true, 300}, {0, 1, false, 0},
                        {0, 0, true, 0}};
  for (const Case& c : cases) {
    Engine e;
    playerPrefz::setCash(c.cash);
    EXPECT_EQ(playerPrefz::deductCash(c.price), c.paid) << c.cash << " - " << c.price;
    EXPECT_EQ(playerPrefz::getCash(), c.after) << c.cash << " - " << c.price;
  }
}

// Sums stop at the largest int. Adding 100 to a balance 10 below it would overflow a signed int,
// which is undefined in C++, so the limit has to be applied before the sum is formed.
TEST(PlayerPrefzTest, CashAndCountersAddWithoutUpperBoundButNeverWrap) {
  Engine e;
  playerPrefz::addCash(150);
  playerPrefz::addCash(850);
  EXPECT_EQ(playerPrefz::getCash(), 1000);
  playerPrefz::setCash(std::numeric_limits<int>::max() - 10);
  playerPrefz::addCash(100);
  EXPECT_EQ(playerPrefz::getCash(), std::numeric_limits<int>::max()) << "a full purse stays full, not negative";
  playerPrefz::setThisItem(1, std::numeric_limits<int>::max());
  playerPrefz::incrementThisItem(1);
  EXPECT_EQ(playerPrefz::getThisItem(1), std::numeric_limits<int>::max());
}

// The count goes 0, 1, 2, 1, 0 and then stays at 0. The first decrement, on an item never owned,
// must not create a key either.
TEST(PlayerPrefzTest, ItemCountsNeverGoBelowZeroThroughDecrement) {
  Engine e;
  playerPrefz::decrementThisItem(2);
  EXPECT_EQ(playerPrefz::getThisItem(2), 0);
  EXPECT_FALSE(e.Store().HasKey("ITEMS2")) << "a count below 1 is not written";
  playerPrefz::incrementThisItem(2);
  playerPrefz::incrementThisItem(2);
  playerPrefz::decrementThisItem(2);
  EXPECT_EQ(playerPrefz::getThisItem(2), 1);
  playerPrefz::decrementThisItem(2);
  playerPrefz::decrementThisItem(2);
  EXPECT_EQ(playerPrefz::getThisItem(2), 0);
}

// `setDailyInt` takes no argument: it moves the stored day on by one, and 6 is followed by 1.
TEST(PlayerPrefzTest, DailyBonusDayRunsOneToSixAndRoundAgain) {
  Engine e;
  // This read has to come before the store check below, because it is the read itself that writes
  // day 1.
  EXPECT_EQ(playerPrefz::getDailyInt(), 1) << "a fresh store reads day 1";
  EXPECT_EQ(e.Store().GetInt("DAILYBONUSI", -1), 1) << "and stores it";
  std::vector<int> days;
  // Seven steps from day 1 go through the turn at 6 and one day beyond it, so the last two entries
  // are 1 and 2.
  for (int i = 0; i < 7; ++i) {
    playerPrefz::setDailyInt();
    days.push_back(playerPrefz::getDailyInt());
  }
  EXPECT_EQ(days, (std::vector<int>{2, 3, 4, 5, 6, 1, 2}));
  e.Store().SetInt("DAILYBONUSI", -4);
  EXPECT_EQ(playerPrefz::getDailyInt(), 1) << "a negative day is repaired to 1";
}

TEST(PlayerPrefzTest, PlainReadWritePairsUseTheirKeys) {
  Engine e;
  struct Pair {
    const char* key;
    std::function<void(int)> set;
    std::function<int()> get;
  };
  const std::vector<Pair> pairs = {
      {"OPENLEVELS", playerPrefz::setOpenLevels, playerPrefz::getOpenLevels},
      {"MODE", playerPrefz::setMode, playerPrefz::getMode},
      {"CASH", playerPrefz::setCash, playerPrefz::getCash},
      {"currentSword", playerPrefz::setCurrentSword, playerPrefz::getCurrentSword},
      {"WEAPONS", playerPrefz::setWeapon, playerPrefz::getWeapon},
  };
  // Raised before each write, giving 42 to 46. As no two pairs share a value, a setter using
  // another pair's key would be caught.
  int value = 41;
  for (const Pair& p : pairs) {
    // Still 0 after the earlier pairs have been written, so none of them touched this key.
    EXPECT_EQ(p.get(), 0) << p.key << " absent reads 0";
    p.set(++value);
    EXPECT_EQ(e.Store().GetInt(p.key, -1), value) << p.key;
    EXPECT_EQ(p.get(), value) << p.key;
  }
}

// Each field changed here gets a value other than its default, so the checks after the relaunch
// show a real reset, such as weapon damage going from 9 back to 4.
TEST(StaticsTest, FieldsKeepTheirValuesAcrossLoadsAndResetOnRelaunch) {
  Engine e;
  SceneNode* somebody = e.CreateNode("Somebody");
  statics_::currentPlayer = Ref<SceneNode>(somebody);
  statics_::AUTO_FIRE = true;
  statics_::sound = false;
  statics_::_currentWeaponDamage = 9;
  statics_::bd_mainMenuFirst = true;
  EXPECT_EQ(statics_::currentPlayer->Get(), somebody);

  e.Relaunch();
  EXPECT_FALSE(statics_::currentPlayer->Get());
  EXPECT_EQ(statics_::scene_number_gamePlay.get(), 1);
  EXPECT_TRUE(statics_::music.get());
  EXPECT_TRUE(statics_::sound.get());
  EXPECT_FALSE(statics_::AUTO_FIRE.get());
  EXPECT_EQ(statics_::_currentWeaponDamage.get(), 4);
  EXPECT_EQ(statics_::_currentWeaponStaminaCost.get(), 1);
  EXPECT_EQ(statics_::playerlastPosition.get(), glm::vec3(0.f));
  const glm::quat q = statics_::playerlastRotation.get();
  // All zeros is not the identity rotation, which has w = 1. Code that uses this default as a
  // rotation must not take it for "no turn".
  EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0) << "all four components 0";
  EXPECT_FALSE(statics_::playGameBoolz.get());
  EXPECT_FALSE(statics_::bd_mainMenuFirst.get());
}

// Strength is raised once, stamina twice, charm three times and respect four times. Different
// counts reveal a function that writes to another statistic's key.
TEST(CharacterProfileTest, EachIncreaseAddsOneToItsOwnKey) {
  Engine e;
  struct Stat {
    const char* key;
    void (*increase)();
    int (*get)();
  };
  const Stat stats[] = {{"cpe_strength", characterProfile::increase_strength, characterProfile::get_strength},
                        {"cpe_stamina", characterProfile::increase_stamina, characterProfile::get_stamina},
                        {"cpe_charm", characterProfile::increase_charm, characterProfile::get_charm},
                        {"cpe_respect", characterProfile::increase_respect, characterProfile::get_respect}};
  int times = 1;
  for (const Stat& s : stats) {
    // Must be 0 before its own increases, although the statistics ahead of it in the table have
    // already been raised.
    EXPECT_EQ(s.get(), 0) << s.key;
    for (int i = 0; i < times; ++i) s.increase();
    EXPECT_EQ(e.Store().GetInt(s.key, -1), times) << s.key;
    EXPECT_EQ(s.get(), times) << s.key;
    ++times;
  }
  EXPECT_EQ(characterProfile::get_strength(), 1) << "increases of the others left strength alone";
}

}  // namespace
