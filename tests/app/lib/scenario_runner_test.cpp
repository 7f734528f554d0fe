// The scenario runner against the test game tests/games/mini: each expectation holding and
// failing with its report, script errors, and the run's exit status.

#include "app/lib/scenario_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/lib/analytics_bridge.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

#include <unistd.h>

namespace campus::app {
namespace {

// Runs short scenario scripts through ScenarioRunner and compares the printed report and the exit
// status with what is expected. RunScenario puts two header lines before a body, runs the whole
// and hands back both results. The table feeds ExpectationTest with one expectation per row, and
// the tests after it cover the log and event cursors, script errors, number ranges, long input,
// seeding, skipping and waiting. Tests that need another header, or the runner itself after the
// run, build their own ScenarioRunner.
struct RunResult {
  int status;
  std::string out;
};

// The runner lives only inside this call, so a test that wants to look at its engine afterwards
// cannot use this helper. The half second of waiting means that a body meets a game that has
// already been running, which the rows about playing sounds count on.
RunResult RunScenario(const std::string& body, RunnerOptions options = {}) {
  std::ostringstream out;
  ScenarioRunner runner(options, out);
  // The header ends in a newline, which makes the body's first line number 3 in each reported
  // position.
  int status = runner.RunScript("game tests/games/mini\nwait 0.5\n" + body, "t.scn");
  return {status, out.str()};
}

struct ExpectationCase {
  const char* what;
  std::string body;  // after the two header lines, so the body's first line is line 3
  std::string failure;
  // GoogleTest finds this friend by argument-dependent lookup and prints the row's short name as
  // the parameter instead of its raw content.
  friend void PrintTo(const ExpectationCase& c, std::ostream* os) { *os << c.what; }
};

// Several rows come in pairs on either side of a tolerance. The interval of /Clock is 1, so
// 1.00009 is 0.00009 away and holds, while 1.0002 is 0.0002 away and fails. A position works the
// same way with 0.01: z 2.02 against 2 is too far.
class ExpectationTest : public ::testing::TestWithParam<ExpectationCase> {};

TEST_P(ExpectationTest, HoldsOrReportsWhatItGot) {
  const ExpectationCase& c = GetParam();
  RunResult r = RunScenario(c.body);
  // An empty failure picks the passing branch, so a row that is meant to fail must spell out its
  // report.
  if (c.failure.empty()) {
    EXPECT_EQ(r.out, "1 passed, 0 failed\n") << c.what;
    EXPECT_EQ(r.status, ScenarioRunner::kExitPassed) << c.what;
  } else {
    // The output is compared as a whole, so the commands that set up a row must print nothing. The
    // totals are fixed because a body holds a single expectation.
    EXPECT_EQ(r.out, c.failure + "\n0 passed, 1 failed\n") << c.what;
    EXPECT_EQ(r.status, ScenarioRunner::kExitFailed) << c.what;
  }
}

// Each body sets up with commands and ends in exactly one expectation.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpectationTest,
    ::testing::Values(
        ExpectationCase{"key ==", "setkey K 3\nexpect key K == 3", ""},
        ExpectationCase{"key float", "setkey K 0.1 f\nexpect key K == 0.1", ""},
        ExpectationCase{"key text", "setkey K \"a b\"\nexpect key K == \"a b\"", ""},
        ExpectationCase{"key fails", "setkey K 3\nexpect key K >= 4", "t.scn:4: expected key K >= 4, got 3"},
        ExpectationCase{"key absent", "expect key K == 0", "t.scn:3: expected key K == 0, got no key"},
        ExpectationCase{"key text ordered", "setkey K \"a\"\nexpect key K < 2", "t.scn:4: expected key K < 2, got \"a\""},
        ExpectationCase{"nokey", "setkey K 1\ndelkey K\nexpect nokey K", ""},
        ExpectationCase{"nokey fails", "setkey K \"v\"\nexpect nokey K", "t.scn:4: expected nokey K, got \"v\""},
        ExpectationCase{"active", "hide /Canvas\nexpect active /Canvas false", ""},
        ExpectationCase{"active is the own flag", "hide /Canvas\nexpect active /Canvas/Title true", ""},
        ExpectationCase{"visible", "hide /Canvas\nexpect visible /Canvas/Title true",
                        "t.scn:4: expected visible /Canvas/Title true, got false"},
        ExpectationCase{"text", "press /Canvas/AddButton\nexpect text /Canvas/CountLabel \"Count: 1\"", ""},
        ExpectationCase{"text fails", "expect text /Canvas/CountLabel \"Count: 1\"",
                        "t.scn:3: expected text /Canvas/CountLabel \"Count: 1\", got \"Count: 0\""},
        ExpectationCase{"text without a label", "expect text /Game \"x\"",
                        "t.scn:3: expected text /Game \"x\", got no TextLabel on /Game"},
        ExpectationCase{"field within 1e-4", "expect field /Clock MiniTicker.interval == 1.00009", ""},
        ExpectationCase{"field beyond 1e-4", "expect field /Clock MiniTicker.interval == 1.0002",
                        "t.scn:3: expected field /Clock MiniTicker.interval == 1.0002, got 1"},
        ExpectationCase{"field of a base type", "expect field /Zone Collider.isTrigger == true", ""},
        ExpectationCase{"field bool", "expect field /Audio/Music SoundEmitter.loop != false", ""},
        ExpectationCase{"field reference", "expect field /Game MiniCounter.label == /Canvas/CountLabel:TextLabel", ""},
        ExpectationCase{"field reference by node", "expect field /Game MiniCounter.label != /Canvas/Title",
                        ""},
        ExpectationCase{"field asset", "expect field /Audio/Jingle SoundEmitter.clip == sound:jingle", ""},
        ExpectationCase{"field vector", "expect field /Canvas/Title UiRect.anchoredPosition == [0,120]", ""},
        ExpectationCase{"field null", "expect field /Audio/Jingle SoundEmitter.outputMixer == null", ""},
        ExpectationCase{"field event", "expect field /Canvas/AddButton ButtonWidget.onClick == [{\"target\":\"/Game:MiniCounter\",\"op\":\"Increment\"}]", ""},
        ExpectationCase{"field on a missing node", "expect field /Gone MiniCounter.count == 0",
                        "t.scn:3: expected field /Gone MiniCounter.count == 0, got no node at /Gone"},
        ExpectationCase{"tag", "expect tag /Player \"Player\"", ""},
        ExpectationCase{"tag fails", "expect tag /Crate \"Player\"", "t.scn:3: expected tag /Crate \"Player\", got \"Untagged\""},
        ExpectationCase{"scene", "expect scene 1", ""},
        ExpectationCase{"scene fails", "expect scene 0", "t.scn:3: expected scene 0, got 1"},
        ExpectationCase{"timescale", "call /Game MiniDevice.SetTimeScale 0.035\nexpect timescale 0.035", ""},
        ExpectationCase{"timescale is exact to 1e-6", "call /Game MiniDevice.SetTimeScale 0.00001\nexpect timescale 0",
                        "t.scn:4: expected timescale 0, got 1e-05"},
        ExpectationCase{"position", "enter /Zone\nexpect position /Player 12 1 0.009", ""},
        ExpectationCase{"position beyond 0.01", "expect position /Crate -3 0 2.02",
                        "t.scn:3: expected position /Crate -3 0 2.02, got -3 0 2"},
        ExpectationCase{"log", "press /Canvas/AddButton\nexpect log \"MiniCounter: count 1\"", ""},
        ExpectationCase{"nolog", "expect nolog \"MiniCounter: count 1\"", ""},
        ExpectationCase{"opened", "press /Canvas/LinkButton\nexpect opened \"https://example.com/mini/store\"", ""},
        ExpectationCase{"opened fails", "press /Canvas/LinkButton\nexpect opened \"https://example.com\"",
                        "t.scn:4: expected opened \"https://example.com\", got only \"https://example.com/mini/store\""},
        ExpectationCase{"playing", "expect playing /Audio/Jingle true", ""},
        ExpectationCase{"playing stops after the clip", "wait 0.5\nexpect playing /Audio/Jingle true",
                        "t.scn:4: expected playing /Audio/Jingle true, got false"},
        ExpectationCase{"playing without an emitter", "expect playing /Crate false",
                        "t.scn:3: expected playing /Crate false, got no SoundEmitter on /Crate"}));

TEST(ScenarioRunner, TheLogCursorChecksOrder) {
  RunResult r = RunScenario(
      "press /Canvas/AddButton\npress /Canvas/AddButton\n"
      "expect log \"MiniCounter: count 2\"\nexpect log \"MiniCounter: count 1\"\nexpect nolog \"MiniCounter: count 2\"");
  // Only the start is compared, since the report goes on after these words.
  EXPECT_THAT(r.out, ::testing::StartsWith("t.scn:6: expected log \"MiniCounter: count 1\", got it only before the cursor"));
  EXPECT_THAT(r.out, ::testing::EndsWith("2 passed, 1 failed\n"));
  EXPECT_EQ(r.status, ScenarioRunner::kExitFailed);
}

TEST(ScenarioRunner, EventsHaveTheirOwnCursor) {
  // GTEST_SKIP returns from the test, so nothing below runs in a build without the SDK.
  if (!HasAnalyticsSdk()) GTEST_SKIP() << "no analytics SDK in this build";
  RunResult r = RunScenario(
      "call /Game MiniDevice.LogEvent \"a\"\ncall /Game MiniDevice.LogEvent \"b\"\n"
      "expect event \"b\"\nexpect noevent \"a\"\nexpect log \"MiniDevice: event a\"\nexpect event \"a\"");
  // Event a is the last but one received, which counted from 1 is the size of the list minus 1:
  // with two names it is event 1. Taking the number from the list keeps the test right when other
  // names were received before these two.
  EXPECT_EQ(r.out, "t.scn:8: expected event \"a\", got it only before the cursor, as event " +
                       std::to_string(ReceivedEventNames().size() - 1) + "\n3 passed, 1 failed\n");
}

TEST(ScenarioRunner, AnalyticsEventsGoToTheOutputFile) {
  if (!HasAnalyticsSdk()) GTEST_SKIP() << "no analytics SDK in this build";
  // The process id keeps test processes that run at the same time from writing to the same file.
  const auto file = std::filesystem::temp_directory_path() / ("campus-runner-events-" + std::to_string(::getpid()));
  // A file left by an earlier process with the same id could otherwise satisfy the check below.
  // Removing a file that does not exist is no error here.
  std::filesystem::remove(file);
  RunnerOptions options;
  options.analyticsOut = file;
  // The body holds no expectation, and a run without failures or errors still counts as passed.
  RunResult r = RunScenario("call /Game MiniDevice.LogEvent \"written\"", options);
  EXPECT_EQ(r.status, ScenarioRunner::kExitPassed) << r.out;
  std::ifstream in(file);
  std::string line;
  // Asserted rather than expected, because the check of the line means nothing when no line could
  // be read.
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_THAT(line, ::testing::HasSubstr("\"written\""));
  std::filesystem::remove(file);
}

TEST(ScenarioRunner, SyntaxErrorsAreAllReportedAndNothingRuns) {
  std::ostringstream out;
  ScenarioRunner runner({}, out);
  int status = runner.RunScript("game tests/games/mini\nwait x\npress /A\nexpect colour /A\n", "s.scn");
  EXPECT_EQ(out.str(),
            "s.scn:2: error: expected a number, got x\n"
            "s.scn:4: error: unknown expectation \"colour\"\n"
            "0 passed, 0 failed\n");
  EXPECT_EQ(status, ScenarioRunner::kExitError);
  EXPECT_EQ(runner.engine(), nullptr);  // the game was never started
}

TEST(ScenarioRunner, AScriptErrorStopsTheRun) {
  RunResult r = RunScenario("expect scene 1\npress /Canvas/LockedButton\nexpect scene 1\n");
  EXPECT_EQ(r.out,
            "t.scn:4: error: cannot press /Canvas/LockedButton: the button is not interactable\n"
            "1 passed, 0 failed\n");
  EXPECT_EQ(r.status, ScenarioRunner::kExitError);
}

// The rows mix mistakes visible in the line itself, such as a missing number after drive, with
// mistakes that only the running game reveals, such as a node that is not there. Both are reported
// in the same form. Ordering a text field with > is an error here, while ordering a text key in
// the table above is a failed expectation.
TEST(ScenarioRunner, CommandErrorsNameTheirReason) {
  struct Case {
    std::string line, error;
  } cases[] = {
      {"press /Canvas/Panel/CloseButton", "cannot press /Canvas/Panel/CloseButton: the node is not active in the hierarchy"},
      {"press /Canvas/Title", "no ButtonWidget on /Canvas/Title"},
      {"press /Nope", "no node at /Nope"},
      {"call /Game Nope.Increment", "no component type Nope"},
      {"call /Game TextLabel.SetText \"x\"", "no TextLabel on /Game"},
      {"call /Game MiniCounter.Jump", "MiniCounter has no operation Jump"},
      {"call /Game MiniCounter.Add \"x\"", "expected a whole number, got \"x\""},
      {"set /Game MiniCounter.count \"many\"", "count: expected a whole number, got \"many\""},
      {"set /Game MiniCounter.label /Crate", "label: no TextLabel on /Crate"},
      {"set /Game MiniCounter.colour 1", "MiniCounter has no field colour"},
      {"enter /Crate", "no Collider on /Crate"},
      {"leave /Zone", "/Player has not entered a volume"},
      {"store memory", "store must be chosen before the game starts"},
      {"game tests/games/mini", "game must come before the first command that runs the game"},
      {"expect field /Game MiniCounter.prefix > 1", "< <= > >= compare numbers; the value is \"Count: \""},
      {"expect field /Game MiniCounter.colour == 1", "MiniCounter has no field colour"},
      {"drive 10", "usage: drive X Z"},
      {"drive ten 20", "expected a number, got ten"},
      {"drive 10 20", "no player's car: no active VehicleController has playerControlled set"},
  };
  for (auto& c : cases) {
    RunResult r = RunScenario(c.line);
    EXPECT_EQ(r.out, "t.scn:3: error: " + c.error + "\n0 passed, 0 failed\n") << c.line;
    EXPECT_EQ(r.status, ScenarioRunner::kExitError) << c.line;
  }
}

// A float ends near 3.4e38, so 1e39 does not fit, and 3000000000 is above the largest int,
// 2147483647. The commands place and setkey quote the number as it was written, 1e39, while set
// and call print the value again, as 1e+39.
TEST(ScenarioRunner, NumbersTheirTargetCannotHoldAreRefused) {
  struct Case {
    std::string line, error;
  } cases[] = {
      {"place /Player 1e39 0 0", "1e39 is out of range for a float (at most 3.40282e+38 either way)"},
      {"place /Player 0 -1e39 0", "-1e39 is out of range for a float (at most 3.40282e+38 either way)"},
      {"place /Player nan 0 0", "expected a number, got nan"},
      {"place /Player 0 0 inf", "expected a number, got inf"},
      {"set /Clock MiniTicker.interval 1e39", "interval: 1e+39 is out of range for a float (at most 3.40282e+38 either way)"},
      {"call /Game MiniDevice.SetTimeScale 1e39", "1e+39 is out of range for a float (at most 3.40282e+38 either way)"},
      {"call /Game MiniCounter.Add 1e30", "1e+30 is out of range for a whole number"},
      {"call /Game MiniCounter.Add 3000000000", "3000000000 is out of range for an int (-2147483648 to 2147483647)"},
      {"setkey K 1e39 f", "1e39 is out of range for a float (at most 3.40282e+38 either way)"},
  };
  for (auto& c : cases) {
    RunResult r = RunScenario(c.line + "\nexpect timescale 1");
    EXPECT_EQ(r.out, "t.scn:3: error: " + c.error + "\n0 passed, 0 failed\n") << c.line;
    EXPECT_EQ(r.status, ScenarioRunner::kExitError) << c.line;
  }
}

TEST(ScenarioRunner, AGameThatCannotBeOpenedIsAnErrorWhereItIsNamed) {
  std::ostringstream out;
  // Built by hand because the header of RunScenario already names a game that opens.
  ScenarioRunner runner({}, out);
  EXPECT_EQ(runner.RunScript("game /nonexistent\n", "t.scn"), ScenarioRunner::kExitError);
  EXPECT_THAT(out.str(), ::testing::StartsWith("t.scn:1: error: cannot open the game /nonexistent: "));
}

// Each row puts a text of 100000 characters in a place that the report quotes. The last two end as
// failed rather than as errors, because an expectation about a node that does not exist fails,
// while a command on one is an error.
TEST(ScenarioRunner, LongInputIsQuotedAsAShortExcerpt) {
  const std::string huge(100000, 'x');
  const std::string path = "/" + huge.substr(1);  // 100000 characters too
  struct Case {
    std::string line;
    int status;
  } cases[] = {
      {huge, ScenarioRunner::kExitError},
      {"expect " + huge, ScenarioRunner::kExitError},
      {"place /Player " + huge + " 0 0", ScenarioRunner::kExitError},
      {"press " + path, ScenarioRunner::kExitError},
      {"call " + path + " MiniCounter.Add 1", ScenarioRunner::kExitError},
      {"call /Game " + huge + ".Add 1", ScenarioRunner::kExitError},
      {"call /Game MiniCounter." + huge, ScenarioRunner::kExitError},
      {"set /Game MiniCounter." + huge + " 1", ScenarioRunner::kExitError},
      {"setkey K " + huge, ScenarioRunner::kExitError},
      {"expect key K " + huge + " 1", ScenarioRunner::kExitError},
      {"expect field /Game " + huge + ".count == 1", ScenarioRunner::kExitError},
      {"expect text " + path + " \"a\"", ScenarioRunner::kExitFailed},
      {"expect position " + path + " 0 0 0", ScenarioRunner::kExitFailed},
  };
  for (const Case& c : cases) {
    // The trace is cut to 30 characters so that a failing row does not print its huge line.
    SCOPED_TRACE(c.line.substr(0, 30));
    RunResult r = RunScenario(c.line);
    EXPECT_EQ(r.status, c.status);
    // The size is in bytes and covers the whole output with its totals line, so the limit leaves
    // room for the message around the excerpt.
    EXPECT_LT(r.out.size(), 400u) << r.out.substr(0, 400);
    EXPECT_THAT(r.out, ::testing::HasSubstr("… (100000 characters)"));
  }
}

// The four calls pass a whole number, a quoted text, a truth value and an asset reference, and the
// four expectations then read the state that each call changed. The panel is a good witness for
// the truth value, because its close button is not active until the call is made.
TEST(ScenarioRunner, CallPassesEachArgumentKind) {
  RunResult r = RunScenario(
      "call /Game MiniCounter.Add 4\n"
      "call /Canvas/Title TextLabel.SetText \"Hi there\"\n"
      "call /Canvas/Panel SceneNode.SetActive true\n"
      "call /Audio/Music SoundEmitter.PlayOneShot sound:jingle\n"
      "expect field /Game MiniCounter.count == 4\n"
      "expect text /Canvas/Title \"Hi there\"\n"
      "expect visible /Canvas/Panel/CloseButton true\n"
      "expect playing /Audio/Music true\n");
  EXPECT_EQ(r.out, "4 passed, 0 failed\n");
}

TEST(ScenarioRunner, TheSeedFixesRandomDrawsFromThenOn) {
  // Runs one script and returns the numbers it rolled, in order, read back from the log that all
  // runs in this process share.
  auto rolls = [](const std::string& script) {
    std::ostringstream out;
    ScenarioRunner runner({}, out);
    std::vector<int> got;
    EXPECT_EQ(runner.RunScript("game tests/games/mini\nwait 0.5\n" + script, "t.scn"), 0) << out.str();
    // rfind with position 0 matches only at the start of the message. The prefix is 17 characters
    // long, so substr(17) begins at the rolled number.
    for (const LogEntry& e : Log::Entries())
      if (e.message.rfind("MiniDevice: roll ", 0) == 0) got.push_back(std::stoi(e.message.substr(17)));
    // Without this the rolls of one run would be collected again by the next, and the comparisons
    // of whole vectors below would fail.
    Log::Clear();
    return got;
  };
  const std::string roll = "call /Game MiniDevice.Roll\n";
  // Rolls twice after the first seeding and once after the second, so the third number must repeat
  // the first.
  std::vector<int> a = rolls("seed 5\n" + roll + roll + "seed 5\n" + roll);
  // The checks below index the vector, so the test has to stop here if a roll is missing.
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0], a[2]);
  // Two draws may be equal by chance. The fixed seed makes the outcome repeatable, but a change of
  // generator or range could call for other seeds here and in the last check.
  EXPECT_NE(a[0], a[1]);
  EXPECT_EQ(rolls("seed 5\n" + roll), std::vector<int>{a[0]});
  EXPECT_NE(rolls("seed 6\n" + roll), std::vector<int>{a[0]});
}

// The script names no game, and its expectation of scene 99 is never counted: the needs line ends
// the run first, and not even the totals are printed.
TEST(ScenarioRunner, NeedsSkipsTheRunWithoutTheType) {
  std::ostringstream out;
  ScenarioRunner runner({}, out);
  EXPECT_EQ(runner.RunScript("needs type NoSuchComponent\nexpect scene 99\n", "n.scn"), ScenarioRunner::kExitSkipped);
  EXPECT_EQ(out.str(), "skipped: needs component type NoSuchComponent\n");
}

TEST(ScenarioRunner, WaitRoundsUpToWholeFrames) {
  std::ostringstream out;
  ScenarioRunner runner({}, out);
  ASSERT_EQ(runner.RunScript("game tests/games/mini\nfps 30\nwait 0.5\nframes 2\nwait 0.01\nwait 0\n", "w.scn"), 0)
      << out.str();
  // Reads the engine after the run, so the runner must still be alive.
  EXPECT_EQ(runner.engine()->time.frameCount, 15 + 2 + 1);
}

}  // namespace
}  // namespace campus::app
