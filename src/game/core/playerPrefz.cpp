/*
 * Reads and writes game progress directly in the engine's key-value store and keeps no copy in
 * memory. Indexed families share one key builder, so a getter and its setter meet on the same
 * name. Cash, item counts and the bonus day grow through saturatingAdd, and an absent number reads
 * as 0.
 */
#include "game/core/playerPrefz.h"

#include <limits>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace {
campus::KeyValueStore& store() { return campus::Store(); }
std::string key(const char* prefix, int i) { return progressKeys::indexed(prefix, i); }
// A nonzero value counts as owned, not just ownedFlag; a missing key counts as not owned.
bool flagSet(const std::string& k) { return store().GetInt(k, 0) != 0; }
}  // namespace

int playerPrefz::saturatingAdd(int a, long long b) {
  // The sum is formed in 64 bits so the range can be tested before narrowing: 2147483647 + 1
  // becomes 2147483648 and is returned as 2147483647.
  const long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

void playerPrefz::onceInADevice() {
  // Only the presence of the key matters, not the 100 stored in it.
  if (store().HasKey(Once)) return;
  store().SetInt(Once, 100);
  store().SetInt(OpenLevels, 1);
  store().SetInt(CurrentLevel, 1);
  // Writes "CURRENTLEVEL1", the mode 1 key, which is separate from the plain "CURRENTLEVEL" set
  // just above.
  setCurrentLevel(1, 1);
}

void playerPrefz::resumePassedMission() {
  if (!store().HasKey(progressKeys::passedMission)) return;
  campus::StoreBatch batch(store());
  const int passed = store().GetInt(progressKeys::passedMission, 0);
  // Deleted before the check below, so a stale marker is dropped as well and a second call changes
  // nothing.
  store().DeleteKey(progressKeys::passedMission);
  // The marker counts only while the passed mission is still current (a pass of the mission
  // list's replay of an older mission leaves the current one alone as well).
  if (passed <= 0 || getCurrentLevel(1) != passed) return;
  // With 4 passed and mission 4 still current, 5 becomes current; had the current mission already
  // been 5, it would stay 5.
  setCurrentLevel(1, passed + 1);
  campus::Log::Info("playerPrefz: mission " + std::to_string(passed) +
                    " was passed before the game closed; mission " + std::to_string(passed + 1) + " is current");
}

int playerPrefz::getOpenLevels() { return store().GetInt(OpenLevels, 0); }
void playerPrefz::setOpenLevels(int num) { store().SetInt(OpenLevels, num); }
int playerPrefz::getMode() { return store().GetInt(Mode, 0); }
void playerPrefz::setMode(int num) { store().SetInt(Mode, num); }
int playerPrefz::getCurrentLevel() { return store().GetInt(CurrentLevel, 0); }
void playerPrefz::setCurrentLevel(int num) { store().SetInt(CurrentLevel, num); }
int playerPrefz::getCurrentLevel(int mode) { return store().GetInt(key(CurrentLevel, mode), 0); }
void playerPrefz::setCurrentLevel(int mode, int num) { store().SetInt(key(CurrentLevel, mode), num); }

bool playerPrefz::gunIsUnlocked(int i) { return flagSet(key(GUNS, i)); }
void playerPrefz::unlockThisGun(int i) { store().SetInt(key(GUNS, i), ownedFlag); }
void playerPrefz::lockThisGun(int i) { store().SetInt(key(GUNS, i), 0); }

int playerPrefz::getCash() { return store().GetInt(CASH, 0); }
void playerPrefz::setCash(int cashi) { store().SetInt(CASH, cashi); }
void playerPrefz::addCash(int cashi) { setCash(saturatingAdd(getCash(), cashi)); }

bool playerPrefz::deductCash(int ded) {
  const int cash = getCash();
  if (cash < ded) return false;
  // The price is widened before its sign is changed, because negating the lowest int would
  // overflow.
  setCash(saturatingAdd(cash, -static_cast<long long>(ded)));
  return true;
}

int playerPrefz::getCurrentSword() { return store().GetInt(currentSword, 0); }
void playerPrefz::setCurrentSword(int x) { store().SetInt(currentSword, x); }

// Ownership and count are separate keys ("ITEMSPurc3" and "ITEMS3"), so locking or unlocking an
// item leaves its count alone.
bool playerPrefz::itemIsUnlocked(int i) { return flagSet(key(progressKeys::itemsPurchased, i)); }
void playerPrefz::unlockThisItem(int i) { store().SetInt(key(progressKeys::itemsPurchased, i), ownedFlag); }
void playerPrefz::lockThisItem(int i) { store().SetInt(key(progressKeys::itemsPurchased, i), 0); }
int playerPrefz::getThisItem(int i) { return store().GetInt(key(ITEMS, i), 0); }
void playerPrefz::setThisItem(int i, int value) { store().SetInt(key(ITEMS, i), value); }
void playerPrefz::incrementThisItem(int i) { setThisItem(i, saturatingAdd(getThisItem(i), 1)); }

void playerPrefz::decrementThisItem(int i) {
  const int count = getThisItem(i);
  if (count < 1) return;
  setThisItem(i, count - 1);
}

bool playerPrefz::weaponIsUnlocked(int i) { return flagSet(key(progressKeys::weaponsPurchased, i)); }
void playerPrefz::unlockThisWeapon(int i) { store().SetInt(key(progressKeys::weaponsPurchased, i), ownedFlag); }
void playerPrefz::lockThisWeapon(int i) { store().SetInt(key(progressKeys::weaponsPurchased, i), 0); }
int playerPrefz::getWeapon() { return store().GetInt(WEAPONS, 0); }
void playerPrefz::setWeapon(int value) { store().SetInt(WEAPONS, value); }

int playerPrefz::getDailyInt() {
  // Reading can write: on a new device the absent day reads as 0, is stored as 1, and 1 is
  // returned.
  if (store().GetInt(DAILY_BONUS_INT, 0) <= 0) store().SetInt(DAILY_BONUS_INT, 1);
  return store().GetInt(DAILY_BONUS_INT, 0);
}

void playerPrefz::setDailyInt() {
  store().SetInt(DAILY_BONUS_INT, saturatingAdd(store().GetInt(DAILY_BONUS_INT, 0), 1));
  // From day 6 the line above stores 7, which is replaced by 1 here.
  if (store().GetInt(DAILY_BONUS_INT, 0) > 6) store().SetInt(DAILY_BONUS_INT, 1);
}
