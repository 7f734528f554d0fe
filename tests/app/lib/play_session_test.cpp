// The terminal game: pressing buttons by label, walking with `go`, the narration after each
// command, and the commands refused with a reason. On the test game tests/games/mini for what
// any game has, on the bundled game for the open world.

#include "app/lib/play_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/lib/game_readings.h"
#include "app/lib/player_lookup.h"
#include "platform/store/store_test_support.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/packages/ai.h"
#include "platform/packages/character_base.h"
#include "platform/physics/colliders.h"
#include "platform/physics/static_obstacles.h"
#include "platform/world/nav_surface.h"
#include "platform/world/navigation.h"

namespace campus::app {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

class SessionTest : public ::testing::Test {
 protected:
  void Open(const std::string& game) {
    RunnerOptions options;
    options.game = game;
    options.reportPasses = true;
    session = std::make_unique<PlaySession>(options, out);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
  }
  /// Runs a line, checks its outcome, returns what it printed.
  std::string Do(const std::string& line, PlayOutcome want = PlayOutcome::Done) {
    out.str("");
    EXPECT_EQ(session->Run(line), want) << line << "\n" << out.str();
    return out.str();
  }
  std::string Text(const std::string& path) {
    SceneNode* n = session->engine()->FindNode(path);
    auto* l = n ? n->GetComponent<TextLabel>() : nullptr;
    return l ? l->text : "(no label at " + path + ")";
  }

  std::ostringstream out;
  std::unique_ptr<PlaySession> session;
};

TEST_F(SessionTest, PressesButtonsByTheirLabel) {
  Open("tests/games/mini");
  EXPECT_EQ(
      Do("wait 0.6"),
      "  closed Screen\n"
      "  opened Screen: Mini game · Count: 0  [Add button] [Locked button (greyed out)] [Link button] [Pause button]\n"
      "  Sign: \"Ticks: 0\"\n");
  EXPECT_EQ(Do("press ADD button"),
            "  Screen: Mini game · Count: 1  [Add button] [Locked button (greyed out)] [Link button] [Pause button]\n");
  EXPECT_EQ(Do("press add"),
            "  Screen: Mini game · Count: 2  [Add button] [Locked button (greyed out)] [Link button] [Pause button]\n");
  EXPECT_EQ(Do("press screen/add"),
            "  Screen: Mini game · Count: 3  [Add button] [Locked button (greyed out)] [Link button] [Pause button]\n");
  EXPECT_EQ(Text("/Canvas/CountLabel"), "Count: 3");
}

TEST_F(SessionTest, SaysOnceWhenProgressCannotBeSavedAndOnceWhenItIsSavedAgain) {
  store_test::ScratchDir dir;
  RunnerOptions options;
  options.game = "tests/games/mini";
  options.dataDir = dir.path();
  options.storeFile = dir / "store.sqlite3";
  session = std::make_unique<PlaySession>(options, out);
  std::string error;
  ASSERT_TRUE(session->Start(error)) << error;
  Do("wait 0.6");
  const std::string failed = "  progress could not be saved: database is locked\n";
  const std::string again = "  progress is being saved again\n";
  EXPECT_THAT(Do("press add"), AllOf(Not(HasSubstr(failed)), Not(HasSubstr(again))));
  {
    store_test::RawConnection other(dir / "store.sqlite3");
    other.Run("BEGIN EXCLUSIVE");  // another program holds the file
    EXPECT_THAT(Do("press add"), HasSubstr(failed));
    EXPECT_THAT(Do("press add"), Not(HasSubstr(failed)));
    other.Run("ROLLBACK");
  }
  EXPECT_THAT(Do("press add"), HasSubstr(again));
  EXPECT_THAT(Do("press add"), Not(HasSubstr(again)));
}

struct RefusalCase {
  const char* line;
  const char* says;
};

TEST_F(SessionTest, RefusesWhatIsNotOnScreenAndSaysWhy) {
  Open("tests/games/mini");
  Do("wait 0.6");
  const RefusalCase cases[] = {
      {"press locked", "  [Locked button] is greyed out\n"},
      {"press button",
       "  \"button\" could be \"Add button\", \"Locked button\", \"Link button\" or \"Pause button\"; say which\n"},
      {"press l", "  \"l\" could be \"Locked button\" or \"Link button\"; say which\n"},
      {"press close",
       "  no button \"close\" on screen; you can press [Add button] [Locked button (greyed out)] [Link button] [Pause "
       "button]\n"},
      {"press menu/add",
       "  no panel \"menu\" with buttons on screen; you can press [Add button] [Locked button "
       "(greyed out)] [Link button] [Pause button]\n"},
      {"go park", "  no place called \"park\"; places: marker, objective\n"},
      {"attack", "  you are not out in the world (press play first)\n"},
      {"tap", "  there is no dialogue to tap\n"},
      {"wait soon", "  wait how long? a number of seconds, e.g. wait 2\n"},
      {"dance", "  unknown command \"dance\" (type help)\n"},
  };
  for (const RefusalCase& c : cases) EXPECT_EQ(Do(c.line, PlayOutcome::Refused), c.says) << c.line;
  EXPECT_EQ(Text("/Canvas/CountLabel"), "Count: 0") << "nothing was pressed";
}

// What a player typed is quoted back as a short excerpt, however long the line.
TEST_F(SessionTest, LongInputIsQuotedBackAsAShortExcerpt) {
  Open("tests/games/mini");
  Do("wait 0.6");
  const std::string huge(1000, 'x');
  for (const std::string& line : {huge, "press " + huge, "press " + huge + "/add", "go " + huge,
                                  "wait until \"" + huge + "\"", "print /" + huge.substr(1)}) {
    SCOPED_TRACE(line.substr(0, 20));
    const std::string said = Do(line, PlayOutcome::Refused);
    EXPECT_LT(said.size(), 400u) << said.substr(0, 400);
    EXPECT_THAT(said, HasSubstr("… (1000 characters)"));
  }
}

TEST_F(SessionTest, ScenarioCommandsStillWorkAndAreNarratedToo) {
  Open("tests/games/mini");
  Do("wait 0.6");
  EXPECT_EQ(Do("press /Canvas/AddButton"),
            "  Screen: Mini game · Count: 1  [Add button] [Locked button (greyed out)] [Link button] [Pause button]\n");
  EXPECT_EQ(Do("expect text /Canvas/CountLabel \"Count: 1\""), "ok\n");
  EXPECT_THAT(Do("expect text /Canvas/CountLabel \"Count: 2\"", PlayOutcome::Refused),
              HasSubstr("expected text /Canvas/CountLabel \"Count: 2\", got \"Count: 1\""));
  EXPECT_EQ(Do("press pause"), "  (time stands still)\n");
  EXPECT_THAT(Do("look"), HasSubstr("Time stands still.\n"));
}

TEST_F(SessionTest, WaitUntilATextShowsIsBounded) {
  Open("tests/games/mini");
  EXPECT_THAT(Do("wait until add button"), HasSubstr("  (0.5 s later)\n  closed Screen\n"));
  EXPECT_EQ(Do("wait until count: 0"), "  (0.0 s later)\n");
  EXPECT_EQ(Do("wait until \"Count: 1\"", PlayOutcome::Refused),
            "  gave up waiting after 300 s: \"Count: 1\" never came\n  Sign: \"Ticks: 300\"\n");
}

// The bundled game from a fresh start: the menu, mission 1 starting by itself with its
// cutscene, walking.
class CampusSessionTest : public SessionTest {
 protected:
  void SetUp() override {
    Open("");
    Do("wait until play");
    // The loading panel is waited out: the press ends with Dana's first line typed, while the
    // mission's cutscene plays slowed down.
    const std::string play = Do("press play");
    EXPECT_THAT(play, HasSubstr("Mission 1 \"First Day\" begins.\n  Dana: \""));
    EXPECT_THAT(play, HasSubstr("opened Cutscene: The 7:40 bus wheezes to a stop"));
    EXPECT_EQ(Do("wait until typed"), "  (0.0 s later)\n");
    EXPECT_THAT(Do("look"), AllOf(HasSubstr("Cutscene: "), HasSubstr("[Skip]"), HasSubstr("Time crawls.")));
    EXPECT_EQ(Do("skip"), "  (time runs fast)\n");
    EXPECT_THAT(Do("wait 2"), AllOf(HasSubstr("closed Cutscene"), HasSubstr("opened Objective panel: Get past the bullies")));
    EXPECT_THAT(Do("press ok"), HasSubstr("(time runs at normal speed)"));
    EXPECT_EQ(Do("skip", PlayOutcome::Refused), "  there is nothing to skip\n");
  }
  SceneNode* Player() { return FindPlayer(*session->engine()); }
};

TEST_F(CampusSessionTest, TheConversationHoldsThePlayerUntilTappedThrough) {
  Do("tap all");
  // Dana's conversation at the tutorial's first spot.
  EXPECT_THAT(Do("go objective"), HasSubstr("a conversation starts.\n  Dana: \"You walk with the stick"));
  EXPECT_EQ(Do("go library", PlayOutcome::Refused),
            "  you cannot walk now: the controls are hidden during the conversation (tap to go on)\n");
  EXPECT_EQ(Do("attack", PlayOutcome::Refused),
            "  you cannot attack now: the controls are hidden during the conversation (tap to go on)\n");
  EXPECT_THAT(Do("tap"), AllOf(HasSubstr("  You: \""), Not(HasSubstr("conversation ends"))));
  EXPECT_THAT(Do("tap all"), AllOf(HasSubstr("  Dana: \""), HasSubstr("opened Controls: [Attack]"),
                                   HasSubstr("(the conversation ends)")));
  EXPECT_EQ(Do("tap", PlayOutcome::Refused), "  there is no dialogue to tap\n");
}

TEST_F(CampusSessionTest, GoWalksToANamedPlaceAtWalkingSpeed) {
  Do("tap all");
  // From the Quad: the way to the library is open ground.
  Do("place " + Player()->Path() + " 0 0 0");
  const glm::vec3 library = session->engine()->FindNode("/World/Landmarks/Library")->position();
  const double before = session->engine()->time.time;
  EXPECT_THAT(Do("go lib"), HasSubstr("  You walk 42 m to Library ("));
  const glm::vec3 at = Player()->position();
  EXPECT_LT(std::hypot(at.x - library.x, at.z - library.z), 1.0f);
  // Walking speed 3 m/s in the bundled game.
  EXPECT_NEAR(session->engine()->time.time - before, std::hypot(40.0, 15.0) / 3.0 + 0.25, 1.0);
  EXPECT_EQ(Do("go library"), "  You are at Library already.\n");
  EXPECT_THAT(Do("look"), HasSubstr("You are at Library."));
}

TEST_F(CampusSessionTest, GoObjectiveFollowsTheTutorialsSpotsAndLookShowsTheFinger) {
  Do("tap all");
  EXPECT_EQ(Do("go marker", PlayOutcome::Refused),
            "  no mission marker is out right now (finish the mission you are on first)\n");
  EXPECT_THAT(Do("go objective"),
              HasSubstr("  You walk 3 m towards Bus shelter and stop, 1 m short: a conversation starts.\n"));
  // The spot was entered on foot: the tutorial moved on to the next one.
  EXPECT_FALSE(session->engine()->FindNode("/World/Tutorial/Spots/zeeBusShelter")->activeSelf());
  Do("tap all");
  EXPECT_THAT(Do("go objective"), HasSubstr("towards Lookout"));
  Do("tap all");
  EXPECT_THAT(Do("go objective"), AllOf(HasSubstr("towards Training"), HasSubstr("the finger points at [Try: Attack]"),
                                        HasSubstr("the lock-on takes training targets only")));
  Do("tap all");
  EXPECT_THAT(Do("look"), AllOf(HasSubstr("Tutorial: the finger points at [Try: Attack]."),
                                HasSubstr("Lock-on: training targets only (EnemyM).")));
  // Until the map is revealed there is no spot to walk to: the finger's buttons come first.
  EXPECT_EQ(Do("go objective", PlayOutcome::Refused),
            "  the current goal is not a place to walk to (look at the HUD's goal)\n");
  EXPECT_THAT(Do("press try: attack"), HasSubstr("the finger points at [Try: Heavy attack]"));
}

TEST_F(CampusSessionTest, TheFenceSendsTheWalkThroughTheGateAndAClosedRingHasNoWay) {
  Do("tap all");
  // From the bus stop outside the fence the library is reached through North Gate, where the
  // bullies (the tutorial's training targets) stop the walk.
  EXPECT_THAT(Do("go lib"), AllOf(HasSubstr("towards Library and stop, "), HasSubstr(" m short: you are being hit.")));
  // Walled in where it stands: no way anywhere.
  Engine& e = *session->engine();
  const glm::vec3 at = Player()->position();
  const glm::vec3 sides[4][2] = {{{0, 1.5f, 3}, {6.6f, 3, 0.6f}}, {{0, 1.5f, -3}, {6.6f, 3, 0.6f}},
                                 {{3, 1.5f, 0}, {0.6f, 3, 6.6f}}, {{-3, 1.5f, 0}, {0.6f, 3, 6.6f}}};
  for (const auto& side : sides) {
    SceneNode* wall = e.CreateNode("Ring");
    wall->SetPosition(at + side[0]);
    wall->AddComponent<BoxCollider>()->size = side[1];
  }
  e.FindNode("/Environment/Ground")->GetComponent<NavMeshSurface>()->Rebuild();
  const std::string refused = Do("go quad", PlayOutcome::Refused);
  EXPECT_THAT(refused, HasSubstr("  There is no way to The Quad from here: no path leads there ("));
  EXPECT_LT(glm::distance(Player()->position(), at), 0.01f) << "not a step taken";
}

TEST_F(CampusSessionTest, TheCampusAIPatrolsAndChasesAlongPathsAndNeverStandsInABuilding) {
  Do("tap all");
  Engine& e = *session->engine();
  // Seen from above: the outline of every static solid taller than a step (buildings, fences).
  std::vector<std::vector<glm::vec2>> solids;
  for (Collider* c : e.FindObjectsOfType<Collider>()) {
    glm::vec3 corners[8];
    if (!IsStaticSolid(*c) || !ColliderBoxCorners(*c, corners)) continue;
    std::vector<glm::vec2> flat;
    float top = corners[0].y;
    for (const glm::vec3& k : corners) {
      flat.push_back({k.x, k.z});
      top = std::max(top, k.y);
    }
    if (top > 0.4f) solids.push_back(ConvexHull(flat));
  }
  ASSERT_GE(solids.size(), 5u) << "the campus has its buildings as solid colliders";
  const auto inSolid = [&](const glm::vec3& p) {
    for (const std::vector<glm::vec2>& hull : solids) {
      bool inside = hull.size() >= 3;
      for (std::size_t i = 0; inside && i < hull.size(); ++i) {
        const glm::vec2 a = hull[i], b = hull[(i + 1) % hull.size()];
        inside = (b.x - a.x) * (p.z - a.y) - (b.y - a.y) * (p.x - a.x) > 0.05f * glm::distance(a, b);
      }
      if (inside) return true;
    }
    return false;
  };
  ASSERT_TRUE(inSolid(e.FindNode("/Environment/Buildings/LabBuilding")->position()));
  int patrolSteps = 0;
  for (int second = 0; second < 20; ++second) {
    Do("wait 1");
    for (AIController* ai : e.FindObjectsOfType<AIController>()) {
      if (!ai->isActiveAndEnabled()) continue;
      EXPECT_FALSE(inSolid(ai->node()->position())) << ai->node()->Path() << " inside a building";
      if (ai->currentState != AIState::PatrolWaypoints && ai->currentState != AIState::PatrolSubPoints) continue;
      const NavAgent* agent = ai->GetComponent<NavAgent>();
      ASSERT_NE(agent, nullptr) << ai->node()->Path() << " patrols without a navigation agent";
      EXPECT_TRUE(agent->hasPath()) << ai->node()->Path();
      ++patrolSteps;
    }
  }
  EXPECT_GE(patrolSteps, 20 * 10) << "at least ten characters walk their patrols";
  // The tutorial's bullies at North Gate go for the player on the way to the library.
  EXPECT_THAT(Do("go lib"), HasSubstr("you are being hit."));
  int chasing = 0;
  for (AIController* ai : e.FindObjectsOfType<AIController>()) {
    if (ai->currentState != AIState::Chase) continue;
    const NavAgent* agent = ai->GetComponent<NavAgent>();
    ASSERT_NE(agent, nullptr) << ai->node()->Path() << " chases without a navigation agent";
    EXPECT_TRUE(agent->hasPath()) << ai->node()->Path();
    ++chasing;
  }
  EXPECT_GE(chasing, 1);
}

// Mission 7 from the terminal: the escorted friend's health and distance shown while the escort
// runs, his health falling as the bullies reach him, and the escort over when he is down.
TEST_F(SessionTest, TheEscortShowsTheFriendsHealthAndDistanceUntilHeIsDown) {
  Open("");
  Do("setkey CURRENTLEVEL1 7");
  Do("setkey OPENLEVELS 7");
  Do("relaunch");
  Do("wait until play");
  Do("press play");
  Do("go marker");
  EXPECT_THAT(Do("press accept"), HasSubstr("Mission 7 \"Circuit Breaker\" begins."));
  Do("tap all");
  Do("skip");
  for (int i = 0; i < 20 && Do("look").find("Objective panel:") == std::string::npos; ++i) Do("wait 1");
  Do("press ok");
  // Milo stands by the library until the bullies' taunt on the lab path is over.
  EXPECT_THAT(Do("look"), Not(HasSubstr("Escort:")));
  EXPECT_THAT(Do("go objective"), HasSubstr("a conversation starts."));
  EXPECT_THAT(Do("tap all"), HasSubstr("escorting Milo (60/60)"));
  const std::string escorting = Do("look");
  EXPECT_THAT(escorting, ::testing::ContainsRegex("Escort: Milo 60/60, [0-9]+ m [a-z-]+\\."));
  EXPECT_THAT(escorting, Not(HasSubstr("(Clone)"))) << "copies are named as their originals";
  // The player hangs back: the bullies catch him on his way.
  std::string hurt;
  for (int i = 0; i < 80 && hurt.empty(); ++i) {
    const std::string said = Do("wait 0.5");
    if (said.find("Milo 60 -> ") != std::string::npos) hurt = said;
  }
  EXPECT_THAT(hurt, HasSubstr("Milo 60 -> "));
  EXPECT_THAT(Do("look"), AllOf(HasSubstr("Escort: Milo "), Not(HasSubstr("Escort: Milo 60/60"))));
  EXPECT_THAT(Do("wait until failed"), AllOf(HasSubstr("the escort is over"), HasSubstr("Mission 7 \"Circuit Breaker\" failed.")));
  EXPECT_THAT(Do("look"), Not(HasSubstr("Escort:")));
}

TEST_F(CampusSessionTest, UseOpensTheShortcutsDoorAndWalksGoThroughItOnlyWhileItIsOpen) {
  Do("tap all");
  // Beyond the closed door: the way to its lever goes round the wall.
  Do("place " + Player()->Path() + " 72 0 -7");
  EXPECT_THAT(Do("look"), HasSubstr("Door (shortcut): closed; its lever 8 m south-west."));
  EXPECT_EQ(Do("use", PlayOutcome::Refused), "  there is nothing to use here (Use shows at a lever)\n");
  EXPECT_THAT(Do("go pulley lever"), AllOf(HasSubstr("  You walk 2"), HasSubstr(" m to Pulley Lever"),
                                           HasSubstr("[Use]")));
  EXPECT_THAT(Do("look"), HasSubstr("Door (shortcut): closed; its lever right here."));
  EXPECT_THAT(Do("use"), HasSubstr("  You pull the lever.\n  The door slides up: it is open (6.5 s).\n"));
  EXPECT_THAT(Do("look"), HasSubstr("Door (shortcut): open; its lever right here."));
  // Now straight through the doorway.
  EXPECT_THAT(Do("go back field"), HasSubstr("  You walk 6 m to Back Field"));
  Do("go pulley lever");
  EXPECT_THAT(Do("use"), HasSubstr("The door slides down: it is shut (6.5 s)."));
  EXPECT_THAT(Do("go back field"), HasSubstr("  You walk 2"));
}

TEST_F(CampusSessionTest, LookTellsTheSpikeTrapsRhythmAndWalkingOverItIsSafeOnlyWhileItIsDown) {
  Do("tap all");
  Do("place " + Player()->Path() + " -30 0 -39");
  const std::string seen = Do("look");
  EXPECT_THAT(seen, HasSubstr("Spike trap (basement): "));
  EXPECT_THAT(seen, HasSubstr("; 6 m south (up 2 s, down 2 s, 1 s each way; deadly while up)."));
  // Waits until the trap reads `state`, a tenth of a second at a time.
  auto waitFor = [&](const std::string& state) {
    for (int i = 0; i < 80; ++i) {
      for (const ThingReading& t : ReadThings(*session->engine()))
        if (t.name == "Spike trap (basement)" && t.state.rfind(state, 0) == 0) return true;
      Do("wait 0.1");
    }
    return false;
  };
  // Set off as it starts sinking: down when reached, crossed before it rises.
  ASSERT_TRUE(waitFor("sinking"));
  EXPECT_THAT(Do("go boiler room"), HasSubstr("  You walk 11 m to Boiler Room"));
  EXPECT_FALSE(Player()->GetComponent<CharacterBase>()->isDead);
  // Set off as it starts rising: up when reached.
  ASSERT_TRUE(waitFor("rising"));
  EXPECT_THAT(Do("go basement stairs"), HasSubstr("  You go down on the way, "));
  EXPECT_TRUE(Player()->GetComponent<CharacterBase>()->isDead);
}

TEST_F(CampusSessionTest, SitAndStandOnTheLawnBench) {
  Do("tap all");
  Do("place " + Player()->Path() + " 0 0 0");
  EXPECT_EQ(Do("sit", PlayOutcome::Refused), "  there is no seat here (stand in front of a bench)\n");
  EXPECT_EQ(Do("stand", PlayOutcome::Refused), "  you are not sitting\n");
  EXPECT_THAT(Do("go lawn bench"), HasSubstr("[SIT]"));
  EXPECT_THAT(Do("sit"), AllOf(HasSubstr("  You sit down.\n"), HasSubstr("[STAND]")));
  EXPECT_THAT(Do("look"), HasSubstr(" · sitting"));
  EXPECT_EQ(Do("sit", PlayOutcome::Refused), "  you are sitting already (stand to get up)\n");
  EXPECT_EQ(Do("go library", PlayOutcome::Refused), "  you are sitting (stand first)\n");
  EXPECT_THAT(Do("stand"), AllOf(HasSubstr("  You stand up.\n"), HasSubstr("[SIT]")));
  EXPECT_THAT(Do("look"), Not(HasSubstr("sitting")));
  EXPECT_THAT(Do("go library"), HasSubstr("  You walk "));
}

// What a real-time front end sends: a point to walk to, the stick held in a direction.
TEST_F(CampusSessionTest, GoWalksToAPointAndSteerHoldsTheStick) {
  Do("tap all");
  // From the bus stop up the road: open ground.
  EXPECT_THAT(Do("go 0 90"), HasSubstr("  You walk 15 m to the spot (0, 90) ("));
  EXPECT_LT(std::hypot(Player()->position().x - 0.f, Player()->position().z - 90.f), 0.5f);
  EXPECT_EQ(Do("steer north"), "  You head north.\n");
  const glm::vec3 start = Player()->position();
  Do("wait 1");
  // Walking speed 3 m/s, the stick held the whole second (and the frame of the command).
  EXPECT_NEAR(Player()->position().z - start.z, 3.0f, 0.3f);
  EXPECT_NEAR(Player()->position().x, start.x, 0.05f);
  EXPECT_EQ(Do("steer stop"), "  You stand still.\n");
  const glm::vec3 stopped = Player()->position();
  Do("wait 1");
  EXPECT_LT(glm::distance(Player()->position(), stopped), 0.05f);
  struct Refused {
    const char* line;
    const char* said;
  };
  for (const Refused& r : std::vector<Refused>{
           {"steer up", "  usage: steer north|north-east|east|south-east|south|south-west|west|north-west|stop\n"},
           {"steer", "  usage: steer north|north-east|east|south-east|south|south-west|west|north-west|stop\n"},
           {"go 1e9 0", "  go X Z takes two numbers of metres within a million\n"},
           {"go nan 3", "  go X Z takes two numbers of metres within a million\n"},
       })
    EXPECT_EQ(Do(r.line, PlayOutcome::Refused), r.said) << r.line;
}

TEST_F(CampusSessionTest, TheFrameHookSeesEveryFrameAndStopsAWalkWhenACommandWaits) {
  Do("tap all");
  long long seen = 0;
  long long stopAfter = -1;
  session->SetFrameHook([&] { return ++seen == stopAfter; });
  const long long before = seen;
  Do("wait 1");
  EXPECT_EQ(seen - before, 60);
  session->Idle();
  EXPECT_EQ(seen - before, 61);
  stopAfter = seen + 30;
  const glm::vec3 start = Player()->position();
  EXPECT_THAT(Do("go 0 100"), HasSubstr("towards the spot (0, 100) and stop, "));
  EXPECT_THAT(out.str(), HasSubstr("short: you turn to something else."));
  // Half a second of walking at 3 m/s.
  EXPECT_NEAR(glm::distance(Player()->position(), start), 1.5f, 0.3f);
}

}  // namespace
}  // namespace campus::app
