// Checkpoint ranking: places from scores and facing, in-order checkpoint counting through real
// trigger entries, finish decisions and the result panel, and the marker in front of the player.
#include "game/races/raceRank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/links/scene_flow.h"
#include "game/races/carRaceMissionFlowScript.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/physics/physics.h"

using namespace campus;

namespace {

constexpr float kFrame = 1.f / 60;

int CountLog(const std::string& message) {
  return static_cast<int>(std::count_if(Log::Entries().begin(), Log::Entries().end(),
                                        [&](const LogEntry& e) { return e.message == message; }));
}

/// Stands in for the main scene flow's restart.
class RestartProbe : public sceneFlowLink {
 public:
  int restarts = 0, menus = 0;
  void restartGameButton() override { ++restarts; }
  void mainMenuButton() override { ++menus; }
};

/// A race scene: the ranking with `checkpoints` trigger children 20 units apart along x, racers
/// with kinematic bodies (entry 0 the player, facing +z), the rank and lap labels, the result
/// panel with its win and loss content.
class RaceRankTest : public ::testing::Test {
 protected:
  void Build(int racerCount, int checkpoints = 4, int finish = 1) {
    Log::Clear();
    auto race = e.CreateDetached("Race");
    rank = race->AddComponent<raceRank>();
    rank->finshLineIndex = finish;
    for (int i = 0; i < checkpoints; ++i) {
      SceneNode* cp = race->CreateChild("Checkpoint" + std::to_string(i));
      cp->SetLocalPosition({20.f * (i + 1), 0, 0});
      auto* box = cp->AddComponent<BoxCollider>();
      box->isTrigger = true;
      box->size = glm::vec3(4.f);
      cp->AddComponent<raceTriggersRank>();
      gates.push_back(cp);
    }
    auto ui = e.CreateDetached("RaceUI");
    rank->rankT = ui->CreateChild("Rank")->AddComponent<TextLabel>();
    rank->LapText = ui->CreateChild("Lap")->AddComponent<TextLabel>();
    rank->LapText->text = "1";
    SceneNode* panel = ui->CreateChild("Results");
    panel->SetActive(false);
    rank->resultsPanel = panel;
    rank->winG = panel->CreateChild("Win");
    rank->loseG = panel->CreateChild("Lose");
    auto racersRoot = e.CreateDetached("Racers");
    for (int i = 0; i < racerCount; ++i) {
      SceneNode* car = racersRoot->CreateChild(i == 0 ? "Player" : "Rival" + std::to_string(i));
      car->SetLocalPosition({0, 0, -30.f - 5.f * i});
      car->AddComponent<BoxCollider>()->size = glm::vec3(1.f);
      auto* body = car->AddComponent<Rigidbody>();
      body->isKinematic = true;
      body->useGravity = false;
      racers.push_back(car);
      RacingActors actor;
      actor.trans = car;
      rank->raceAc.push_back(actor);
    }
    std::vector<std::unique_ptr<SceneNode>> roots;
    roots.push_back(std::move(race));
    roots.push_back(std::move(ui));
    roots.push_back(std::move(racersRoot));
    e.AttachRoots(std::move(roots));
    e.Tick(kFrame);
  }

  /// Racer i passes its checkpoints in order `times` times (calls, no physics).
  void Pass(int i, int times) {
    for (int k = 0; k < times; ++k) rank->checkActor(racers[i], rank->raceAc[i].nextCheckpointNumber);
  }
  void Place(int i, glm::vec3 at) { racers[i]->SetPosition(at); }

  Engine e;
  raceRank* rank = nullptr;
  std::vector<SceneNode*> gates;
  std::vector<SceneNode*> racers;
};

TEST_F(RaceRankTest, PlaceFromScoresAndWhatLiesInFrontOfThePlayer) {
  struct Case {
    const char* what;
    int playerPasses, rivalPasses;
    glm::vec3 rivalAt;
    float playerYaw;  // degrees about the vertical axis; 0 faces +z
    int place;
  };
  const Case cases[] = {
      {"level score, rival ahead", 0, 0, {0, 0, 5}, 0, 2},
      {"level score, rival exactly level", 0, 0, {3, 0, 0}, 0, 1},
      {"level score, rival behind", 0, 0, {0, 0, -5}, 0, 1},
      {"level score, player turned round", 0, 0, {0, 0, 5}, 180, 1},
      {"rival a checkpoint ahead, but behind the player", 0, 1, {0, 0, -50}, 0, 2},
      {"player a checkpoint ahead, rival in front", 1, 0, {0, 0, 50}, 0, 1},
  };
  Build(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rank->maxScore = 0;
    for (RacingActors& a : rank->raceAc) a.score = a.nextCheckpointNumber = 0;
    Place(0, {0, 0, 0});
    racers[0]->SetEulerAngles({0, c.playerYaw, 0});
    Pass(0, c.playerPasses);
    Pass(1, c.rivalPasses);
    Place(1, c.rivalAt);
    // The maximum rises during a pass: a player overtaken in score is last from the next frame.
    e.Tick(kFrame);
    e.Tick(kFrame);
    EXPECT_EQ(rank->rankUpdMain, c.place);
    EXPECT_EQ(rank->rankT->text, std::to_string(c.place));
  }
}

TEST_F(RaceRankTest, OvertakingAndBeingOvertakenAmongFourCars) {
  Build(4);
  Place(0, {0, 0, 0});
  for (int i = 1; i < 4; ++i) Place(i, {2.f * i, 0, -3.f});
  e.Tick(kFrame);
  EXPECT_EQ(rank->rankUpdMain, 1);
  // Rival 2 draws level on score and pulls in front: 2nd.
  Place(2, {4, 0, 3});
  e.Tick(kFrame);
  EXPECT_EQ(rank->rankUpdMain, 2);
  // The player passes the next checkpoint first: the only one at the leading score.
  Pass(0, 1);
  e.Tick(kFrame);
  EXPECT_EQ(rank->rankUpdMain, 1);
  // Two rivals pass it too and are in front; one more passes it but is behind.
  Pass(1, 1);
  Pass(2, 1);
  Pass(3, 1);
  Place(1, {0, 0, 6});
  Place(3, {0, 0, -6});
  e.Tick(kFrame);
  EXPECT_EQ(rank->rankUpdMain, 3);
  // A rival ahead on score puts the player last, wherever it is.
  Pass(3, 1);
  e.Tick(kFrame);
  e.Tick(kFrame);
  EXPECT_EQ(rank->rankUpdMain, 4);
  EXPECT_EQ(rank->rankT->text, "4");
}

TEST_F(RaceRankTest, OnlyTheNextCheckpointCountsAndTheLastWrapsToTheFirst) {
  Build(2, 4, 100);
  RacingActors& p = rank->raceAc[0];
  rank->checkActor(racers[0], 1);  // must pass 0 first
  EXPECT_EQ(p.score, 0);
  EXPECT_EQ(p.nextCheckpointNumber, 0);
  for (int cp : {0, 1, 1, 3, 2, 3}) rank->checkActor(racers[0], cp);
  EXPECT_EQ(p.score, 4);
  EXPECT_EQ(p.nextCheckpointNumber, 0) << "passing checkpoint 3 of 4 wraps to 0";
  EXPECT_EQ(rank->raceAc[1].score, 0) << "the other racer's count is its own";
  // A node that is not a racer changes nothing.
  rank->checkActor(gates[0], 0);
  EXPECT_EQ(rank->raceAc[1].score, 0);
  EXPECT_EQ(p.score, 4);
}

TEST_F(RaceRankTest, RacersDrivingThroughTheCheckpointTriggers) {
  Build(2, 3, 100);
  auto driveThrough = [&](int racer, int gate) {
    racers[racer]->SetPosition(gates[gate]->position());
    e.Tick(kFrame);
    e.Tick(kFrame);
    racers[racer]->SetPosition({0, 0, -40.f - racer});
    e.Tick(kFrame);
    e.Tick(kFrame);
  };
  driveThrough(0, 0);
  driveThrough(0, 2);  // skipped ahead: not counted
  driveThrough(0, 1);
  driveThrough(1, 0);
  EXPECT_EQ(rank->raceAc[0].score, 2);
  EXPECT_EQ(rank->raceAc[0].nextCheckpointNumber, 2);
  EXPECT_EQ(rank->raceAc[1].score, 1);
  EXPECT_EQ(gates[2]->GetComponent<raceTriggersRank>()->childNumber, 2);
}

TEST_F(RaceRankTest, TheFinishDecisionFollowsThePlaceOfTheLastFrame) {
  Build(2, 4, 8);
  Place(0, {0, 0, 0});
  Place(1, {0, 0, -5});
  e.Tick(kFrame);
  Pass(0, 8);
  EXPECT_FALSE(rank->resultsPanel->activeSelf()) << "eight passes are not beyond the finish count";
  EXPECT_EQ(CountLog("race is finished"), 0);
  Pass(0, 1);
  EXPECT_TRUE(rank->resultsPanel->activeSelf());
  EXPECT_TRUE(rank->playerWin);
  EXPECT_TRUE(rank->winG->activeSelf());
  EXPECT_FALSE(rank->loseG->activeSelf());
  EXPECT_EQ(rank->LapText->text, "2");
  EXPECT_EQ(CountLog("race is finished"), 1);
  // Every later pass repeats the decision; from the 17th on the line comes twice.
  Pass(0, 7);
  EXPECT_EQ(CountLog("race is finished"), 8);
  Pass(0, 1);
  EXPECT_EQ(CountLog("race is finished"), 10);
  EXPECT_EQ(CountLog("lose"), 0);
}

TEST_F(RaceRankTest, ARivalFinishingFirstShowsTheLossAndALaterPassCanTurnItBack) {
  Build(3, 4, 2);
  Place(0, {0, 0, 0});
  Place(1, {0, 0, 5});
  Place(2, {0, 0, -5});
  e.Tick(kFrame);
  Pass(1, 3);
  e.Tick(kFrame);
  EXPECT_TRUE(rank->resultsPanel->activeSelf());
  EXPECT_FALSE(rank->playerWin);
  EXPECT_TRUE(rank->loseG->activeSelf());
  EXPECT_FALSE(rank->winG->activeSelf());
  EXPECT_EQ(CountLog("lose"), 1);
  EXPECT_EQ(CountLog("race is finished"), 0) << "only the player's finish says so";
  EXPECT_EQ(rank->LapText->text, "1");
  // The player catches up: level on score with the rival in front, its finish is still a loss;
  // once it leads on score for a frame, its next pass shows a win.
  Pass(0, 3);
  EXPECT_FALSE(rank->playerWin);
  Pass(0, 1);
  e.Tick(kFrame);
  EXPECT_EQ(rank->rankUpdMain, 1);
  Pass(0, 1);
  EXPECT_TRUE(rank->playerWin);
  EXPECT_TRUE(rank->winG->activeSelf());
  EXPECT_FALSE(rank->loseG->activeSelf());
}

TEST_F(RaceRankTest, ContinueAfterALossRestartsAndAfterAWinGoesOnWithTheMissionFlow) {
  RestartProbe restart;
  coreLink<sceneFlowLink>::Provide([&restart]() -> sceneFlowLink* { return &restart; });
  Build(2);
  SceneNode* flowNode = e.CreateNode("CarFlow");
  auto* flow = flowNode->AddComponent<carRaceMissionFlowScript>();
  SceneNode* raceSet = e.CreateNode("RaceSet");
  flow->carSceneG = raceSet;

  rank->playerWin = false;
  rank->continueButton();
  EXPECT_EQ(restart.restarts, 1);
  EXPECT_TRUE(raceSet->activeSelf());

  rank->playerWin = true;
  rank->continueButton();
  EXPECT_EQ(restart.restarts, 1);
  EXPECT_FALSE(raceSet->activeSelf()) << "the win goes to the car race flow";
  EXPECT_TRUE(flow->IsInvoking("win1"));
  coreLink<sceneFlowLink>::Provide(nullptr);
  // Without a scene flow the restart is skipped, never a crash.
  rank->playerWin = false;
  rank->continueButton();
  EXPECT_EQ(restart.restarts, 1);
}

TEST_F(RaceRankTest, OneRacerIsAlwaysFirstAndNoRacersIsNoCrash) {
  Build(1);
  Pass(0, 1);
  e.Tick(kFrame);
  EXPECT_EQ(rank->rankT->text, "1");
  rank->raceAc.clear();
  e.Tick(kFrame);
  EXPECT_EQ(rank->rankUpdMain, 1);
}

TEST(RaceTriggersRankAlone, ACheckpointWithoutARankingLogsAndIgnoresEntries) {
  Engine e;
  Log::Clear();
  SceneNode* parent = e.CreateNode("NotARace");
  SceneNode* cp = parent->CreateChild("Checkpoint");
  auto* box = cp->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = glm::vec3(4.f);
  cp->AddComponent<raceTriggersRank>();
  SceneNode* car = e.CreateNode("Car");
  car->SetPosition({0, 0, 30});
  car->AddComponent<BoxCollider>();
  car->AddComponent<Rigidbody>()->isKinematic = true;
  e.Tick(kFrame);
  EXPECT_EQ(CountLog("cannot find raceRank component"), 1);
  car->SetPosition({0, 0, 0});
  e.Tick(kFrame);
  e.Tick(kFrame);
  EXPECT_EQ(CountLog("cannot find raceRank component"), 1);
}

TEST(RaceCodeMarker, TheMarkerStartsAtItsPositionAndAdvancesWithWrapping) {
  Engine e;
  SceneNode* points = e.CreateNode("Points");
  for (int i = 0; i < 3; ++i) points->CreateChild("P" + std::to_string(i))->SetPosition({10.f * i, 0, 5});
  SceneNode* cylinder = e.CreateNode("Cylinder");
  auto* marker = e.CreateNode("Marker")->AddComponent<raceCode>();
  marker->parentCheckPoints = points;
  marker->CylinderCheck = cylinder;
  marker->index = 1;
  e.Tick(kFrame);
  EXPECT_EQ(cylinder->position(), glm::vec3(10, 0, 5));
  marker->nextCheckPoint();
  EXPECT_EQ(cylinder->position(), glm::vec3(20, 0, 5));
  marker->nextCheckPoint();
  EXPECT_EQ(marker->index, 0);
  EXPECT_EQ(cylinder->position(), glm::vec3(0, 0, 5));
}

}  // namespace
