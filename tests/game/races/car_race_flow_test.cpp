// The car race's mission flow: switching between the world and the race set, the race root and
// the vehicle camera, and the mission passing one second after a won race's continue.
#include "game/races/carRaceMissionFlowScript.h"

#include <gtest/gtest.h>

#include "game/missions/mission_fixture.h"
#include "game/races/raceRank.h"

using namespace campus;
using namespace missiontest;

namespace {

/// Records the order in which its operations are called, into one shared journal.
class FlowJournal : public Component {
  CAMPUS_TYPE(FlowJournal, Component)

 public:
  // Static, so tests read it without a component pointer; it also outlives each test, which is why
  // SetUp clears it.
  static inline std::vector<std::string> calls;
  void carOn() { calls.push_back("car on"); }
  void carOff() { calls.push_back("car off"); }
  void worldOn() { calls.push_back("world on"); }
  void worldOff() { calls.push_back("world off"); }
};

// The event calls in SetUp name these operations by string, so a renamed method needs its string
// changed there too.
CAMPUS_DEFINE_TYPE(FlowJournal) {
  CAMPUS_OP(carOn);
  CAMPUS_OP(carOff);
  CAMPUS_OP(worldOn);
  CAMPUS_OP(worldOff);
}

// Builds the mission world plus one flow component with two sets of nodes, three for the race and
// two for the world after it, and a journal wired to all four on and off events.
class CarRaceFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FlowJournal::calls.clear();
    WorldOptions o;
    o.extra = [&](Engine& eng, std::vector<std::unique_ptr<SceneNode>>& roots) {
      auto n = eng.CreateDetached("CarFlow");
      flow = n->AddComponent<carRaceMissionFlowScript>();
      auto* journal = n->AddComponent<FlowJournal>();
      auto sets = eng.CreateDetached("Sets");
      for (int i = 0; i < 3; ++i) car.push_back(sets->CreateChild("Car" + std::to_string(i)));
      for (int i = 0; i < 2; ++i) after.push_back(sets->CreateChild("After" + std::to_string(i)));
      // One node of each set starts off, so a switch has to set every node's state; merely
      // flipping them would leave the set mixed.
      car[1]->SetActive(false);
      after[0]->SetActive(false);
      for (SceneNode* c : car) flow->S_CarSceneThings.arrayThings.emplace_back(c);
      for (SceneNode* a : after) flow->S_AfterCarSceneThings.arrayThings.emplace_back(a);
      flow->S_CarSceneThings.eventThingsON.calls.push_back({Ref<Object>(journal), "carOn", {}});
      flow->S_CarSceneThings.eventThingsOFF.calls.push_back({Ref<Object>(journal), "carOff", {}});
      flow->S_AfterCarSceneThings.eventThingsON.calls.push_back({Ref<Object>(journal), "worldOn", {}});
      flow->S_AfterCarSceneThings.eventThingsOFF.calls.push_back({Ref<Object>(journal), "worldOff", {}});
      root = sets->CreateChild("RaceRoot");
      cam = sets->CreateChild("VehicleCam");
      root->SetActive(false);
      cam->SetActive(false);
      flow->carSceneG = root;
      flow->vehicleCamGO = cam;
      // Ownership moves to roots, but the nodes stay at their addresses, so the raw pointers kept
      // by the fixture remain valid.
      roots.push_back(std::move(n));
      roots.push_back(std::move(sets));
    };
    w = BuildWorld(e, o);
  }
  // Looks at each node's own flag, not its parents', and is true for an empty list.
  bool allActive(const std::vector<SceneNode*>& nodes, bool active) const {
    for (SceneNode* n : nodes)
      if (n->activeSelf() != active) return false;
    return true;
  }

  Engine e;
  World w;
  carRaceMissionFlowScript* flow = nullptr;
  std::vector<SceneNode*> car, after;
  SceneNode* root = nullptr;
  SceneNode* cam = nullptr;
};

TEST_F(CarRaceFlowTest, EachSwitchTurnsOneSetOnAndTheOtherOffAndFiresTwoEvents) {
  flow->carScene();
  EXPECT_TRUE(allActive(car, true));
  EXPECT_TRUE(allActive(after, false));
  // The order counts: the world's event comes before the car's in both directions.
  EXPECT_EQ(FlowJournal::calls, (std::vector<std::string>{"world off", "car on"}));
  FlowJournal::calls.clear();
  flow->afterCarScene();
  EXPECT_TRUE(allActive(car, false));
  EXPECT_TRUE(allActive(after, true));
  EXPECT_EQ(FlowJournal::calls, (std::vector<std::string>{"world on", "car off"}));
}

TEST_F(CarRaceFlowTest, RaceObjectShowsAndHidesTheRaceRootAndTheCamera) {
  flow->RaceObject(true);
  EXPECT_TRUE(root->activeSelf());
  EXPECT_TRUE(cam->activeSelf());
  flow->RaceObject(false);
  EXPECT_FALSE(root->activeSelf());
  EXPECT_FALSE(cam->activeSelf());
}

TEST_F(CarRaceFlowTest, TheMissionPassesOneSecondAfterTheWonRacesContinue) {
  // The reward is checked as a difference, so the test does not depend on the cash already stored.
  const int cashBefore = playerPrefz::getCash();
  flow->carScene();
  flow->RaceObject(true);
  FlowJournal::calls.clear();
  // The scene switches at once; only the mission pass is delayed.
  flow->continueWin();
  EXPECT_FALSE(root->activeSelf());
  EXPECT_FALSE(cam->activeSelf());
  EXPECT_TRUE(allActive(after, true));
  EXPECT_TRUE(allActive(car, false));
  EXPECT_EQ(FlowJournal::calls, (std::vector<std::string>{"world on", "car off"}));
  // Pressed twice within the second: two passes are scheduled, the second is refused.
  RunFor(e, 0.5);
  // Timed from the first press, this one comes at 0.5 s, so the passes fall due at 1.0 and 1.5 s.
  // The later checks come at 0.9, 1.1 and 2.1 s, and the last shows the cash went up by 100 just
  // once.
  flow->continueWin();
  EXPECT_FALSE(gameController::GamePlayOver.get());
  RunFor(e, 0.4);
  EXPECT_FALSE(gameController::GamePlayOver.get()) << "not before one second";
  RunFor(e, 0.2);
  EXPECT_TRUE(gameController::GamePlayOver.get());
  EXPECT_EQ(playerPrefz::getCash(), cashBefore + 100);
  RunFor(e, 1.0);
  EXPECT_EQ(playerPrefz::getCash(), cashBefore + 100) << "the level controller ignores the second pass";
}

TEST_F(CarRaceFlowTest, AWonRaceContinuesThroughTheResultPanel) {
  auto* rank = e.CreateNode("Race")->AddComponent<raceRank>();
  rank->playerWin = true;
  flow->carScene();
  // The ranking is given no reference to the flow here, so the button has to reach it by itself;
  // 1.1 s then covers the one-second delay.
  rank->continueButton();
  RunFor(e, 1.1);
  EXPECT_TRUE(gameController::GamePlayOver.get());
  EXPECT_TRUE(allActive(after, true));
}

}  // namespace
