// The change narration: what a player is told after a command, from two screens, and the
// frame-by-frame watch that tells each dialogue line once, when it is fully typed, and counts
// the missions passed and failed.

#include "app/lib/narration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace campus::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Narrator is checked in two halves. The table half builds two identical screens with World(),
// lets a case's lambda alter either one, and compares the whole vector that Diff returns, so an
// extra, missing or reordered sentence fails. The other half feeds hand-made FrameProbe values to
// one Narrator, which remembers earlier frames and appends to the caller's vector, so there the
// order of the Observe calls is what is tested. No engine runs in either half.
ScreenPanel Offer() {
  return {"/Canvas/MissionOffer",
          "Mission offer",
          {"Lunch Line", "Reward:", "150"},
          {{"Accept", "/Canvas/MissionOffer/Accept", true}}};
}

// Both sides of a Diff start from these values, and many expected sentences are worked out from
// them: a case that sets cash to 250 expects "cash +150 (now 250)" because the cash here is 100.
// Changing the goal text or the Pause button changes the expected HUD lines too.
Screen World() {
  Screen s;
  s.hasPlayer = s.hasBody = true;
  s.health = s.maxHealth = 100;
  s.cash = 100;
  s.mission = 2;
  s.missionTitle = "Lunch Line";
  s.panels.push_back({"/Canvas", "HUD", {"Goal: find the next mission marker"}, {{"Pause", "/Canvas/Pause", true}}});
  return s;
}

// The path follows from the name, so the same name on both screens means the same person. A health
// of zero or less also sets dead, while the negative number itself is kept.
PersonView Rat(const std::string& name, int health) {
  PersonView p;
  p.name = name;
  p.path = "/World/" + name;
  p.health = health;
  p.maxHealth = 30;
  p.dead = health <= 0;
  p.hostile = true;
  return p;
}

struct DiffCase {
  const char* what;
  // Editing only the after screen makes something appear or change; editing only the before screen
  // makes it go away.
  std::function<void(Screen& before, Screen& after)> change;
  std::vector<std::string> told;
  // GoogleTest calls this to print a parameter; without it a case would be shown as raw bytes.
  friend void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.what; }
};

class DiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffTest, TellsWhatChanged) {
  const DiffCase& c = GetParam();
  Screen before = World(), after = World();
  c.change(before, after);
  EXPECT_EQ(Narrator().Diff(before, after), c.told) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiffTest,
    ::testing::Values(
        DiffCase{"nothing", [](Screen&, Screen&) {}, {}},
        DiffCase{"a panel opens",
                 [](Screen&, Screen& a) { a.panels.push_back(Offer()); },
                 {"opened Mission offer: Lunch Line · Reward: 150  [Accept]"}},
        DiffCase{"a panel closes", [](Screen& b, Screen&) { b.panels.push_back(Offer()); }, {"closed Mission offer"}},
        DiffCase{"a text changes",
                 [](Screen&, Screen& a) { a.panels[0].texts[0] = "Goal: stop the three Lot Rats"; },
                 {"HUD: Goal: stop the three Lot Rats  [Pause]"}},
        DiffCase{"a button goes greyed out",
                 [](Screen&, Screen& a) { a.panels[0].buttons[0].interactable = false; },
                 {"HUD: Goal: find the next mission marker  [Pause (greyed out)]"}},
        DiffCase{"cash won and the next mission",
                 [](Screen&, Screen& a) {
                   a.cash = 250;
                   a.mission = 3;
                   a.missionTitle = "Overdue";
                 },
                 {"cash +150 (now 250)", "Next mission: 3 \"Overdue\"."}},
        DiffCase{"the first cash", [](Screen& b, Screen&) { b.cash.reset(); }, {"cash +100 (now 100)"}},
        DiffCase{"a countdown starts", [](Screen&, Screen& a) { a.timer = "60"; }, {"countdown: 60 s left"}},
        DiffCase{"the countdown goes", [](Screen& b, Screen&) { b.timer = "3"; }, {"countdown gone"}},
        DiffCase{"hurt", [](Screen&, Screen& a) { a.health = 88; }, {"health 100 -> 88"}},
        DiffCase{"down", [](Screen&, Screen& a) { a.health = 0, a.dead = true; }, {"You are down!"}},
        DiffCase{"hits and falls",
                 [](Screen& b, Screen& a) {
                   // RatB is the same on both sides and must not be mentioned. RatC goes from 10
                   // to -5, which is told as 10 -> 0, and it is named again as down.
                   b.people = {Rat("RatA", 30), Rat("RatB", 30), Rat("RatC", 10)};
                   a.people = {Rat("RatA", 20), Rat("RatB", 30), Rat("RatC", -5)};
                 },
                 {"hit: RatA 30 -> 20, RatC 10 -> 0", "down: RatC"}},
        DiffCase{"enemies turn on the player",
                 [](Screen& b, Screen& a) {
                   // Two ways to become a threat share one sentence: RatA was there but not
                   // hostile, RatB was not there before.
                   b.people = {Rat("RatA", 30)};
                   b.people[0].hostile = false;
                   a.people = {Rat("RatA", 30), Rat("RatB", 30)};
                 },
                 {"coming at you: RatA, RatB"}},
        DiffCase{"a sign comes into view, an old one stays quiet",
                 [](Screen& b, Screen& a) {
                   b.worldTexts = {{"/Post/Sign", "", "Old"}};
                   a.worldTexts = {{"/Post/Sign", "", "Old"}, {"/Bully/Bubble", "Bully", "Hey"}};
                 },
                 {"Bully says: \"Hey\""}},
        DiffCase{"the conversation ends and time stops",
                 [](Screen& b, Screen& a) {
                   b.dialogue.open = true;
                   a.timeScale = 0;
                 },
                 {"(the conversation ends)", "(time stands still)"}}));

FrameProbe Talk(const std::string& speaker, const std::string& line, bool typing) {
  FrameProbe p;
  p.dialogueOpen = true;
  p.speaker = speaker;
  p.line = line;
  p.typing = typing;
  return p;
}

TEST(NarratorObserveTest, TellsEachLineOnceWhenFullyTyped) {
  Narrator n;
  std::vector<std::string> told;
  // Typing is still true in both frames, so nothing is told, even though the second already holds
  // the whole line.
  n.Observe(Talk("Dana:", "Wel", true), told);
  n.Observe(Talk("Dana:", "Welcome!", true), told);
  EXPECT_THAT(told, IsEmpty());
  n.Observe(Talk("Dana:", "Welcome!", false), told);
  // The same finished frame again must add nothing, since a line stays on screen for many frames.
  n.Observe(Talk("Dana:", "Welcome!", false), told);
  n.Observe(Talk("You:", "", true), told);
  n.Observe(Talk("You:", "Thanks.", false), told);
  EXPECT_THAT(told, ElementsAre("Dana: \"Welcome!\"", "You: \"Thanks.\""));
  // The box closes; the next conversation may open with the same words.
  n.Observe(FrameProbe{}, told);
  // The words equal the last line told, so only the closed frame in between makes this a third
  // entry.
  n.Observe(Talk("You:", "Thanks.", false), told);
  EXPECT_EQ(told.size(), 3u);
}

TEST(NarratorObserveTest, CountsMissionsBegunPassedAndFailed) {
  Narrator n;
  std::vector<std::string> told;
  FrameProbe p;
  p.mission = 1;
  p.missionTitle = "First Day";
  n.Observe(p, told);
  // The mark is set before the mission begins, so the pass below counts as happening since it.
  n.MarkPoint();
  p.inMission = true;
  // Asked before Observe sees the frame: the start of a mission is still news here, and no longer
  // once the same probe has been observed.
  EXPECT_TRUE(n.NeedsProgress(p));
  n.Observe(p, told);
  EXPECT_FALSE(n.NeedsProgress(p));
  p.inMission = false;
  p.passShown = true;
  n.Observe(p, told);
  n.Observe(p, told);  // the panel stays: still one pass
  EXPECT_TRUE(n.passedSinceMark());
  EXPECT_FALSE(n.failedSinceMark());
  p.passShown = false;
  p.mission = 3;
  // With an empty title the sentence drops the quotes as well: "Mission 3 failed." This mission is
  // never shown as entered, so no "begins" line is expected for it.
  p.missionTitle = "";
  n.Observe(p, told);
  p.failShown = true;
  n.Observe(p, told);
  EXPECT_THAT(told, ElementsAre("Mission 1 \"First Day\" begins.", "*** Mission 1 \"First Day\" passed! ***",
                                "*** Mission 3 failed. ***"));
  EXPECT_EQ(n.missionsPassed(), 1);
  EXPECT_EQ(n.missionsFailed(), 1);
  EXPECT_THAT(n.passedNames(), ElementsAre("First Day"));
  n.MarkPoint();
  EXPECT_FALSE(n.passedSinceMark());
  EXPECT_FALSE(n.failedSinceMark());
}

}  // namespace
}  // namespace campus::app
