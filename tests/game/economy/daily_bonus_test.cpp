// The daily bonus: the stored moment, when the panel opens, the six-day cycle and the prizes.

#include <memory>

#include "game/economy/daily_bonus.h"
#include "game/economy/economy_fixture.h"
#include "platform/engine/statics.h"

using namespace campus;
using namespace economytest;

namespace {

// 86400 seconds. The wait includes its end point: a launch exactly this long after the stored
// moment opens the panel.
constexpr std::int64_t kDay = 24 * 3600;
// 2026-12-24 10:00:00 UTC.
constexpr std::int64_t kStart = 1798106400;

// Pointers into one launch's node tree. Relaunch destroys that tree, so a DailyScene from an
// earlier launch must not be read afterwards.
struct DailyScene {
  dailyBonus_main* main = nullptr;
  dailyBonus_UI* ui = nullptr;
  SceneNode* panel = nullptr;
  std::vector<SceneNode*> boxes, shines;
  TextLabel* name = nullptr;
  TextLabel* detail = nullptr;
  SpriteAsset* tick = nullptr;
  SpriteAsset* tickLess = nullptr;

  // Positions 2 and 3 under a box are the tick and the highlight, in the order Launch creates
  // them: Picture, Prize, Tick, Highlight. Adding a child ahead of them would shift these lookups.
  ImageWidget* tickOf(int i) const { return boxes[static_cast<std::size_t>(i)]->GetChild(2)->GetComponent<ImageWidget>(); }
  bool tickShown(int i) const { return boxes[static_cast<std::size_t>(i)]->GetChild(2)->activeSelf(); }
  bool highlighted(int i) const { return boxes[static_cast<std::size_t>(i)]->GetChild(3)->activeSelf(); }
};

// One launch of the menu: the panel (hidden) with six boxes, and the component that opens it.
DailyScene Launch(Engine& e) {
  DailyScene s;
  // Each launch adds new sprites, so a tick image has to be compared with the sprites of its own
  // launch.
  s.tick = e.assets.Add<SpriteAsset>("tick");
  s.tickLess = e.assets.Add<SpriteAsset>("tickLess");
  auto root = e.CreateDetached("Daily");
  s.main = root->AddComponent<dailyBonus_main>();
  // The panel starts hidden, so finding it shown means that dailyBonus_main opened it.
  s.panel = Child(root.get(), "Panel", false);
  s.ui = s.panel->AddComponent<dailyBonus_UI>();
  SceneNode* boxes = Child(s.panel, "Boxes");
  SceneNode* shines = Child(s.panel, "Shines");
  for (int i = 0; i < 6; ++i) {
    SceneNode* box = Child(boxes, "Day" + std::to_string(i + 1));
    Child(box, "Picture");
    Child(box, "Prize");
    Image(box, "Tick");
    Child(box, "Highlight");
    s.boxes.push_back(box);
    s.shines.push_back(Child(shines, "Shine" + std::to_string(i)));
    s.ui->dlArray.push_back({"Day " + std::to_string(i + 1), "prize " + std::to_string(i + 1)});
  }
  s.name = Label(s.panel, "Name");
  s.detail = Label(s.panel, "Detail");
  s.ui->boxesRects = boxes;
  s.ui->shineBox = shines;
  s.ui->iconName = s.name;
  s.ui->iconDetail = s.detail;
  s.ui->tick = s.tick;
  s.ui->tickLess = s.tickLess;
  s.main->dailyBonusGO = s.panel;
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(root));
  e.AttachRoots(std::move(roots));
  // The decision to open is expected to be settled after one frame, so callers can check the panel
  // straight away.
  RunFrames(e, 1);
  return s;
}

class DailyBonusTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    // The clock is pinned so that the stored moments can be compared exactly.
    e.device.SetNowUnixSeconds(kStart);
  }
  /// A new launch of the menu on the same device (the store is kept).
  DailyScene Relaunch() {
    // The old tree is removed first so that two nodes never answer to /Daily. This also means a
    // launch must already exist before Relaunch is called.
    e.DestroyImmediate(e.FindNode("/Daily"));
    return Launch(e);
  }
};

}  // namespace

TEST(DailyMomentTest, StoredAsATickCountWithTheLocalMarkAndReadBackInUtc) {
  // 1970-01-01 00:00 UTC is tick 621355968000000000; with bit 63 set the text is negative.
  EXPECT_EQ(dailyMoment::encode(0, 0), "-8602016068854775808");
  // The same moment read on a clock one hour east of UTC.
  EXPECT_EQ(dailyMoment::encode(3600, 60), dailyMoment::encode(0, 0));
  const std::string text = dailyMoment::encode(kStart, 0);
  // A minus sign and nineteen digits. The mark in the top bit makes the number negative.
  EXPECT_EQ(text.size(), 20u);
  EXPECT_EQ(dailyMoment::decodeUtcTicks(text), dailyMoment::unixEpochTicks + kStart * dailyMoment::ticksPerSecond);
  // Nothing, a word, a number with a trailing space and a number too large for 64 bits: decoding
  // has to consume the whole text and fit the range, otherwise it yields no value.
  for (const char* bad : {"", "yesterday", "12 ", "99999999999999999999"}) EXPECT_FALSE(dailyMoment::decodeUtcTicks(bad)) << bad;
}

TEST_F(DailyBonusTest, FirstRunOpensOnDayOneAndTappingItPaysOnce) {
  DailyScene s = Launch(e);
  EXPECT_TRUE(Shown(s.panel));
  EXPECT_TRUE(Log::Contains("Daily"));
  // The whole list is compared, so the order matters and an extra call fails the test. The hide
  // and show pair at the front belongs to a first run; with a moment already stored, only one
  // HideIcons is expected.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"HideIcons", "ShowIcons:MainMenu", "HideIcons"}));
  // The moment is stored when the panel opens, before anything is claimed, so the next wait counts
  // from the opening.
  EXPECT_EQ(e.Store().GetString("sysString"), dailyMoment::encode(kStart, 0));
  EXPECT_TRUE(s.highlighted(0));
  EXPECT_TRUE(Shown(s.shines[0]));
  EXPECT_EQ(s.name->text, "Day 1");
  EXPECT_EQ(s.tickOf(0)->sprite.Get(), s.tickLess);
  EXPECT_FALSE(s.tickShown(1));
  EXPECT_FALSE(e.Store().HasKey("CASH"));

  // Tapping a box that is not today's moves the highlight and shows its text, but pays nothing.
  // Box 3 is the fourth day because boxes count from 0.
  s.ui->functionSelectMainBox(3);
  EXPECT_EQ(s.detail->text, "prize 4");
  EXPECT_TRUE(s.highlighted(3));
  EXPECT_FALSE(s.highlighted(0));
  EXPECT_FALSE(e.Store().HasKey("CASH"));

  // The second tap must not pay again: mainInt changes to claimed on the first, so box 0 no longer
  // matches today's box. The stored day counts from 1 and already names the next one, 2.
  s.ui->functionSelectMainBox(0);
  s.ui->functionSelectMainBox(0);
  EXPECT_EQ(e.Store().GetInt("CASH"), 300);
  EXPECT_EQ(e.Store().GetInt("DAILYBONUSI"), 2);
  EXPECT_EQ(s.tickOf(0)->sprite.Get(), s.tick);
  EXPECT_EQ(s.ui->mainInt, dailyBonus_UI::claimed);
}

TEST_F(DailyBonusTest, ThePanelOpensOnlyAfterADayOnTheDeviceClock) {
  struct Case {
    const char* what;
    std::int64_t later;
    bool opens;
  };
  // The last two cases are the edges: a very long absence still moves only one day on, and a clock
  // set back gives a negative difference, which never amounts to a day.
  for (const Case c : {Case{"the same day", kDay - 60, false}, Case{"exactly a day later", kDay, true},
                       Case{"after a long absence", 40 * kDay + 7, true}, Case{"with the clock set back", -3 * kDay, false}}) {
    SCOPED_TRACE(c.what);
    Log::Clear();
    e.device.SetNowUnixSeconds(kStart);
    // Emptying the store makes each round a first run again, whatever the previous case left
    // behind.
    e.Store().DeleteAll();
    DailyScene first = Launch(e);
    first.ui->functionSelectMainBox(0);
    // Copied before the clock moves, so it can be compared with what the relaunch leaves in the
    // store.
    const std::string stored = e.Store().GetString("sysString");
    e.device.SetNowUnixSeconds(kStart + c.later);
    DailyScene s = Relaunch();
    EXPECT_EQ(Shown(s.panel), c.opens);
    // The stored moment changes exactly when the panel opens. If a refused launch stored a new
    // one, players who open the menu often would keep pushing the bonus away.
    EXPECT_EQ(e.Store().GetString("sysString") != stored, c.opens);
    if (c.opens) {
      // Day 2 however long the absence.
      EXPECT_TRUE(s.highlighted(1));
      EXPECT_EQ(s.tickOf(0)->sprite.Get(), s.tick);
      EXPECT_EQ(s.tickOf(1)->sprite.Get(), s.tickLess);
    }
    // The next round starts with Launch, which does not remove an existing tree.
    e.DestroyImmediate(e.FindNode("/Daily"));
  }
}

TEST_F(DailyBonusTest, SixDaysPayTheirPrizesAndTheSeventhStartsAgainAtDayOne) {
  for (int day = 1; day <= 7; ++day) {
    SCOPED_TRACE(day);
    DailyScene s = day == 1 ? Launch(e) : Relaunch();
    // A fatal check, because claiming from a closed panel would make the rest of the loop
    // meaningless.
    ASSERT_TRUE(Shown(s.panel));
    // Maps days counted from 1 to boxes counted from 0, wrapping after six: day 6 gives 5 and day
    // 7 gives 0.
    const int box = (day - 1) % 6;
    EXPECT_EQ(s.ui->mainInt, box);
    s.ui->functionSelectMainBox(box);
    e.device.AdvanceClock(kDay);
  }
  // The cash prizes of one cycle plus the first day's 300 again, 3000 in all. The other days pay
  // items 1 and 2, three of each, and weapon 4.
  EXPECT_EQ(e.Store().GetInt("CASH"), 300 + 900 + 1500 + 300);
  EXPECT_EQ(playerPrefz::getThisItem(1), 3);
  EXPECT_EQ(playerPrefz::getThisItem(2), 3);
  EXPECT_TRUE(playerPrefz::weaponIsUnlocked(4));
  EXPECT_EQ(e.Store().GetInt("DAILYBONUSI"), 2);
}

TEST_F(DailyBonusTest, ClosingWithoutClaimingLosesTheDayButNotItsPlaceInTheCycle) {
  DailyScene s = Launch(e);
  // Hiding the panel without tapping a box leaves the stored day alone, so the next opening offers
  // day one again.
  s.panel->SetActive(false);
  e.device.AdvanceClock(kDay);
  s = Relaunch();
  EXPECT_TRUE(s.highlighted(0));
  EXPECT_EQ(s.ui->mainInt, 0);
  // Zero lies below the cycle, which counts from 1. Opening puts it back to 1 in the store as
  // well, so the first box is offered.
  e.Store().SetInt("DAILYBONUSI", 0);
  e.device.AdvanceClock(kDay);
  s = Relaunch();
  EXPECT_EQ(s.ui->mainInt, 0);
  EXPECT_EQ(e.Store().GetInt("DAILYBONUSI"), 1);
}

TEST_F(DailyBonusTest, AnUnreadableStoredMomentIsReplacedAndThePanelOpens) {
  e.Store().SetString("sysString", "not a moment");
  DailyScene s = Launch(e);
  EXPECT_TRUE(Shown(s.panel));
  EXPECT_EQ(e.Store().GetString("sysString"), dailyMoment::encode(kStart, 0));
  // Not a first run: the icons are only hidden.
  EXPECT_EQ(rec.calls, std::vector<std::string>{"HideIcons"});
  // Leaving through the back button asks the character bridge to refresh its weapons, just as the
  // inventory's back button does.
  s.ui->zbackButton_ref();
  EXPECT_EQ(rec.count("refreshWeapons"), 1);
}
