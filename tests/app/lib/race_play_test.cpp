// Races in the terminal game: `look` shows the place, the next checkpoint with its distance and
// direction, and the speed; `go` runs the foot race's checkpoints, `drive` and `brake` drive the
// car race; both races of the bundled game played to a win and to a loss.

#include "app/lib/race_play.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/lib/play_session.h"
#include "platform/engine/engine.h"
#include "platform/packages/vehicle.h"

namespace campus::app {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// The wording helpers are checked alone, then both races are played through a PlaySession by typed
// commands. StartMission brings a new session to a running race; after that each test mixes
// driving, running or waiting with `look` and matches pieces of the printed text. Do and Try empty
// the shared stream before each command, so what is read back belongs to that command alone. A
// successful `drive` or `go` takes one checkpoint here, so the number of calls follows from the
// course: eight for the car, five on foot.
TEST(RaceWords, PlacesAndCompassPoints) {
  // 11, 12 and 13 take "th" despite their last digit, while 21 and 22 go back to "st" and "nd".
  const std::pair<int, const char*> places[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"},
                                                {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"}};
  for (auto [n, word] : places) EXPECT_EQ(Ordinal(n), word);
  const glm::vec3 o(10, 0, 10);
  // Seen from (10, 10), north is +z and east is +x, and height is ignored. The point (40, 12) is
  // 30 m east and 2 m north, nearest to "east"; (-5, 25) is 15 m west and 15 m north, so
  // "north-west". The last point is about 0.2 m away on the ground, which counts as "here"
  // although it is 3 m higher.
  const std::pair<glm::vec3, const char*> points[] = {
      {{10, 5, 40}, "north"},      {{40, 0, 40}, "north-east"}, {{40, 0, 12}, "east"},  {{30, 0, -10}, "south-east"},
      {{11, 0, -30}, "south"},     {{-20, 0, -20}, "south-west"}, {{-30, 0, 8}, "west"}, {{-5, 0, 25}, "north-west"},
      {{10.2f, 3, 10.1f}, "here"}};
  for (auto [to, word] : points) EXPECT_EQ(Compass(o, to), word) << to.x << " " << to.z;
}

/// The bundled game started at mission `m`, the mission accepted and its first stage reached.
class RaceSessionTest : public ::testing::Test {
 protected:
  // The keys are set before the relaunch so that the start after it begins at mission `m`. The
  // loop that follows stops as soon as ReadRace has a value, or after 12 steps, so a race that
  // never starts fails the last assertion instead of hanging.
  void StartMission(int m) {
    RunnerOptions options;
    session = std::make_unique<PlaySession>(options, out);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    Do("setkey CURRENTLEVEL1 " + std::to_string(m));
    Do("setkey OPENLEVELS " + std::to_string(m));
    Do("relaunch");
    Do("wait until play");
    Do("press play");
    Do("go marker");
    Do("press accept");
    // As a person would: through the conversations, a cutscene and the objective panel, to
    // the mission's first place, until the race is on.
    for (int step = 0; step < 12 && !ReadRace(*session->engine()); ++step) {
      // One look decides one step, and the order of the checks matters: an open objective panel is
      // dismissed first, then dialogue is tapped through, then a cutscene is given a second to
      // play. Only when none of these shows does the player walk on.
      const std::string screen = Do("look");
      if (screen.find("Objective panel:") != std::string::npos)
        Do("press ok");
      else if (screen.find("[Next]") != std::string::npos)
        Do("tap all");
      else if (screen.find("[Skip]") != std::string::npos)
        Do("wait 1");
      else
        Try("go objective");
    }
    ASSERT_TRUE(ReadRace(*session->engine()).has_value()) << "the race did not start";
  }
  /// Runs a line whatever its outcome (a walk that stops early is refused or not by where).
  void Try(const std::string& line) {
    out.str("");
    session->Run(line);
  }
  // A wrong outcome is recorded together with the printed text, and the test carries on. Pass
  // Refused where the refusal itself is expected.
  std::string Do(const std::string& line, PlayOutcome want = PlayOutcome::Done) {
    out.str("");
    EXPECT_EQ(session->Run(line), want) << line << "\n" << out.str();
    return out.str();
  }

  // Declared before the session, which writes to it, so that it is destroyed after the session.
  std::ostringstream out;
  std::unique_ptr<PlaySession> session;
};

TEST_F(RaceSessionTest, TheCarRaceIsDrivenFromLastToFirstAndWon) {
  StartMission(12);
  EXPECT_THAT(Do("look"), AllOf(HasSubstr("  Car race: you are 4th of 4.\n"),
                                HasSubstr("  Next checkpoint: 1 of 8, 43 m north (CP1).\n"),
                                HasSubstr("  Speed: 0 km/h.\n")));
  // In the car race `go` must not send the player off on foot.
  EXPECT_THAT(Do("go checkpoint", PlayOutcome::Refused), Not(HasSubstr("You run")));
  EXPECT_THAT(Do("drive"), AllOf(HasSubstr(" m through CP1 ("), HasSubstr("You are 3rd of 4.")));
  const std::string moving = Do("look");
  EXPECT_THAT(moving, HasSubstr("Next checkpoint: 2 of 8"));
  EXPECT_THAT(moving, Not(HasSubstr("Speed: 0 km/h.")));
  EXPECT_THAT(Do("brake"), HasSubstr("  You brake to a stop ("));
  VehicleController* van = VehicleController::PlayerVehicle();
  ASSERT_NE(van, nullptr);
  // The size of the speed is checked, so slow rolling backwards passes as well as slow rolling
  // forwards.
  EXPECT_LT(std::abs(van->speed), 0.3f);
  std::string last;
  // CP1 is already behind, so seven more drives reach CP8; only the text of the last one is kept.
  for (int i = 0; i < 7; ++i) last = Do("drive");
  EXPECT_THAT(last, AllOf(HasSubstr("through CP8"), HasSubstr("opened Results: You won the race!  [Continue]")));
  EXPECT_THAT(Do("look"), AllOf(HasSubstr("Car race: you are 1st of 4."), Not(HasSubstr("Next checkpoint"))));
  // Between the finish and the Continue button the refusal names the result panel; after leaving
  // the race it says there is no car.
  EXPECT_EQ(Do("drive", PlayOutcome::Refused), "  the race is over (press a button on the result panel)\n");
  EXPECT_THAT(Do("press continue"), HasSubstr("closed Race HUD"));
  EXPECT_THAT(Do("wait 1"), HasSubstr("*** Mission 12 \"Night Drive\" passed! ***"));
  EXPECT_EQ(Do("drive", PlayOutcome::Refused), "  you are not at the wheel of a car (a car race puts you in one)\n");
}

TEST_F(RaceSessionTest, ACarRaceLostOnTheGridRestartsTheGame) {
  StartMission(12);
  // The player never drives off, so the rivals finish and the van is still 4th when the result
  // opens.
  EXPECT_THAT(Do("wait until lot rats won the race"), HasSubstr("opened Results: The Lot Rats won the race.  [Continue]"));
  EXPECT_THAT(Do("look"), HasSubstr("Car race: you are 4th of 4."));
  Do("press continue");
  EXPECT_THAT(Do("look"), AllOf(Not(HasSubstr("Car race")), HasSubstr("Mission 12 \"Night Drive\": not started")));
}

TEST_F(RaceSessionTest, TheFootRaceIsRunCheckpointByCheckpoint) {
  StartMission(8);
  EXPECT_THAT(Do("look"), AllOf(HasSubstr("  Foot race: you are 1st of 2.\n"),
                                HasSubstr("  Next checkpoint: 1 of 5, "), HasSubstr(" west (CP1).\n"),
                                HasSubstr("  Jordan is 0% round her lap, running at 0.2 m/s.\n")));
  // A bare `go` and `go checkpoint` both run to the next checkpoint.
  EXPECT_THAT(Do("go"), HasSubstr("through checkpoint 1 of 5"));
  EXPECT_THAT(Do("go checkpoint"), AllOf(HasSubstr("through checkpoint 2 of 5"), HasSubstr("You are 1st of 2.")));
  EXPECT_THAT(Do("look"), HasSubstr("Next checkpoint: 3 of 5, "));
  Do("go");
  Do("go");
  EXPECT_THAT(Do("go"), AllOf(HasSubstr("through checkpoint 5 of 5"), HasSubstr("*** Mission 8 \"Bell to Bell\" passed! ***")));
  EXPECT_THAT(Do("look"), Not(HasSubstr("Foot race")));
}

TEST_F(RaceSessionTest, DawdlingLetsJordanWinTheFootRace) {
  StartMission(8);
  Do("wait 150");
  EXPECT_THAT(Do("look"), AllOf(HasSubstr("Foot race: you are 2nd of 2."), HasSubstr("Jordan has finished her lap.")));
  // Jordan's finish does not end the race: the player can still run all five checkpoints, and the
  // failure is looked for in the output of the fifth.
  for (int i = 0; i < 4; ++i) Do("go");
  EXPECT_THAT(Do("go"), AllOf(HasSubstr("through checkpoint 5 of 5"), HasSubstr("Mission failed")));
}

}  // namespace
}  // namespace campus::app
