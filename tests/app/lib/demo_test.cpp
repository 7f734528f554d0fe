// The self-playing demo's driver: every step printed as typed and narrated, a step that cannot
// be carried out stops it, the summary, and its data folder.

#include "app/lib/demo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace campus::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace fs = std::filesystem;

// Gives each test its own data folder and a stream that collects the demo's whole output.
// RunDemo's return value is the other thing checked: 0 for a finished demo, 1 for one that stopped
// or passed too few missions, 2 for one that never began.
class DemoTest : public ::testing::Test {
 protected:
  // Runs after failed tests too. The error_code overload keeps a failed removal from throwing out
  // of the teardown.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // The process id keeps test programs running at the same time apart. Tests within one process
  // share the path, so the folder must be gone before the next one, or a leftover store.sqlite3
  // would make RunDemo refuse with 2.
  fs::path folder = fs::temp_directory_path() / ("campus-demo-test-" + std::to_string(::getpid()));
  std::ostringstream out;
};

TEST_F(DemoTest, PrintsEachStepAsTypedThenWhatChangedAndSumsUp) {
  const int status =
      RunDemo("tests/games/mini", folder, out, "# Boot\nwait 0.6\npress add\n\n  # twice\npress add\n", 0);
  EXPECT_EQ(status, 0) << out.str();
  const std::string text = out.str();
  EXPECT_THAT(text, HasSubstr("\n# Boot\n> wait 0.6\n  closed Screen\n"));
  EXPECT_THAT(text, HasSubstr("> press add\n  Screen: Mini game · Count: 1"));
  EXPECT_THAT(text, HasSubstr("\n  # twice\n> press add\n  Screen: Mini game · Count: 2"));
  EXPECT_THAT(text, HasSubstr("\nDemo over: 0 missions passed, 0 failed; cash 0; 0 min 01 s played in "));
  EXPECT_TRUE(fs::exists(folder / "store.sqlite3")) << "a given data folder is kept";
}

TEST_F(DemoTest, StopsAtAStepThatCannotBeCarriedOut) {
  // "wait 0.6" is step 1 and "press nothing" step 2, the number the stop message must name; the
  // valid third step must not even be printed.
  const int status = RunDemo("tests/games/mini", folder, out, "wait 0.6\npress nothing\npress add\n", 0);
  EXPECT_EQ(status, 1);
  EXPECT_THAT(out.str(), HasSubstr("> press nothing\n  no button \"nothing\" on screen"));
  EXPECT_THAT(out.str(), HasSubstr("Demo stopped: step 2 (press nothing) could not be carried out.\n"));
  EXPECT_THAT(out.str(), Not(HasSubstr("> press add")));
}

TEST_F(DemoTest, TooFewMissionsPassedIsAFailure) {
  // The last argument is the number of missions that must be passed: 0 of 3 gives 1, although
  // every step was carried out.
  EXPECT_EQ(RunDemo("tests/games/mini", folder, out, "wait 0.6\n", 3), 1);
  EXPECT_THAT(out.str(), HasSubstr("Demo over: 0 missions passed"));
}

TEST_F(DemoTest, NeverPlaysOverAnExistingGame) {
  // The folder has to exist before the stream below can create a file in it, and that stream's own
  // block closes it, so the text is on disk when RunDemo looks.
  fs::create_directories(folder);
  { std::ofstream(folder / "store.sqlite3") << "someone's progress"; }
  EXPECT_EQ(RunDemo("tests/games/mini", folder, out, "wait 0.6\n", 0), 2);
  EXPECT_THAT(out.str(), StartsWith("campus play --demo: " + folder.string() + " already holds a game"));
  std::ifstream in(folder / "store.sqlite3");
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "someone's progress");
}

TEST_F(DemoTest, AGameThatCannotStartIsReported) {
  EXPECT_EQ(RunDemo("tests/games/no-such-game", folder, out, "look\n", 0), 2);
  EXPECT_THAT(out.str(), HasSubstr("cannot open the game"));
}

TEST(DemoScriptTest, UsesOnlyPlayCommands) {
  std::istringstream lines(DemoScript());
  std::string line;
  int commands = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    ++commands;
    EXPECT_THAT(line, Not(HasSubstr("/"))) << "a player never types a node path: " << line;
  }
  // Keeps the loop above from passing on an empty script, where no line would be checked.
  EXPECT_GT(commands, 20);
}

}  // namespace
}  // namespace campus::app
