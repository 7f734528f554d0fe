#pragma once
// playerPrefz: the stateless facade over the device's persistent store for game progress
// (missions, cash, ownership flags, item counts, equipped weapon and sword, daily-bonus day).
// Every call goes straight to the engine's KeyValueStore; every write is visible to the next read.

#include <string>

/// Class-level operations on the progress keys. Ownership flags are written as 10 (owned) or 0.
class playerPrefz {
 public:
  // Key constants, as the game names them.
  static constexpr const char* OpenLevels = "OPENLEVELS";
  static constexpr const char* CurrentLevel = "CURRENTLEVEL";
  static constexpr const char* Mode = "MODE";
  static constexpr const char* Once = "initOnce";
  static constexpr const char* GUNS = "GUNS";
  static constexpr const char* CASH = "CASH";
  static constexpr const char* ITEMS = "ITEMS";
  static constexpr const char* WEAPONS = "WEAPONS";
  static constexpr const char* currentSword = "currentSword";
  static constexpr const char* DAILY_BONUS_INT = "DAILYBONUSI";

  /// The value ownership flags are written with.
  static constexpr int ownedFlag = 10;

  /// First-run initialisation: does nothing once "initOnce" exists.
  static void onceInADevice();
  /// Finishes a mission pass whose Continue was never pressed (the game quit or died on the
  /// mission complete panel): the mission after it becomes current, as Continue would have made
  /// it. The pass itself (mission opened, reward paid) was saved with the pass.
  static void resumePassedMission();

  static int getOpenLevels();
  static void setOpenLevels(int num);
  static int getMode();
  static void setMode(int num);
  static int getCurrentLevel();
  static void setCurrentLevel(int num);
  /// The current mission of a mode ("CURRENTLEVEL" + mode).
  static int getCurrentLevel(int mode);
  static void setCurrentLevel(int mode, int num);

  static bool gunIsUnlocked(int i);
  static void unlockThisGun(int i);
  static void lockThisGun(int i);

  static int getCash();
  static void setCash(int cashi);
  static void addCash(int cashi);
  /// Pays `ded` if the balance covers it; false (and nothing changed) otherwise.
  static bool deductCash(int ded);

  static int getCurrentSword();
  static void setCurrentSword(int x);

  static bool itemIsUnlocked(int i);
  static void unlockThisItem(int i);
  static void lockThisItem(int i);
  static int getThisItem(int i);
  static void setThisItem(int i, int value);
  static void incrementThisItem(int i);
  /// Uses one item; a count below 1 is left as it is.
  static void decrementThisItem(int i);

  static bool weaponIsUnlocked(int i);
  static void unlockThisWeapon(int i);
  static void lockThisWeapon(int i);
  static int getWeapon();
  static void setWeapon(int value);

  /// The daily-bonus day (1 to 6); a day of 0 or below is stored as 1 first.
  static int getDailyInt();
  /// Moves to the next day; after day 6 comes day 1.
  static void setDailyInt();

  /// a + b held within the 32-bit range: a counter at its limit stays there instead of
  /// wrapping to a negative value.
  static int saturatingAdd(int a, long long b);
};

/// The other keys of the progress table, for the game code that reads and writes them (missions,
/// pause menu, weapons, daily bonus, customization, profile), and how indexed keys are formed:
/// the prefix immediately followed by the decimal index ("GUNS" + 0 = "GUNS0").
struct progressKeys {
  static constexpr const char* itemsPurchased = "ITEMSPurc";      // + i, ownership flag
  static constexpr const char* weaponsPurchased = "WEAPONSPurc";  // + i, ownership flag
  static constexpr const char* oldLevel = "OLDLEVEL";
  /// The open-world mission passed whose Continue is still to come; written with the pass.
  static constexpr const char* passedMission = "PASSEDLEVEL";
  static constexpr const char* dailyBonusMoment = "sysString";
  static constexpr const char* strength = "cpe_strength";
  static constexpr const char* stamina = "cpe_stamina";
  static constexpr const char* charm = "cpe_charm";
  static constexpr const char* respect = "cpe_respect";
  static constexpr const char* hairSelected = "HairSel";
  static constexpr const char* playerSelected = "PlayerSel";
  static constexpr const char* hairPrefix = "Hair";      // "Hair" + i + "Status"
  static constexpr const char* playerPrefix = "Player";  // "Player" + i + "Status"
  static constexpr const char* statusSuffix = "Status";  // also colour id + "Status" + material
  static constexpr const char* locationPrefix = "locSave";  // "locSave1" .. "locSave6"
  static constexpr const char* firstTimeSuffix = "firstTym";

  /// prefix + decimal index, no separator, no leading zeros.
  static std::string indexed(const std::string& prefix, int i) { return prefix + std::to_string(i); }
  /// "Hair" + i + "Status" / "Player" + i + "Status".
  static std::string bought(const std::string& prefix, int i) { return indexed(prefix, i) + statusSuffix; }
  /// colour id + "Status" + material name.
  static std::string colour(const std::string& colourId, const std::string& material) {
    return colourId + statusSuffix + material;
  }
  /// "locSave" + n, n from 1 (position x) to 6 (rotation about z).
  static std::string location(int n) { return indexed(locationPrefix, n); }
};
