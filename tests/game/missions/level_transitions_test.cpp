// Stage controllers: mission start, kill and trigger stages, objectives with beacon and icon,
// the wait for dialogue, immediate advance, clean-up after a failure and the escort signal.
#include "game/missions/mission_fixture.h"
#include "game/core/links/dialogue.h"

using namespace campus;
using namespace missiontest;

namespace {

/// Receives stage starters and the escort's completion.
class StageProbe : public Component {
  CAMPUS_TYPE(StageProbe, Component)

 public:
  int began = 0;
  int completions = 0;
  void begin() { ++began; }
  void completed() { ++completions; }
};

// Registration makes the operations callable by name. Stage starters hold only an object and the
// text "begin", so an operation left out here could not be reached from scene data.
CAMPUS_DEFINE_TYPE(StageProbe) {
  CAMPUS_FIELD(began);
  CAMPUS_FIELD(completions);
  CAMPUS_OP(begin);
  CAMPUS_OP(completed);
}

using Stages = std::vector<StageSpec>;
// The default specification is a kill stage. Its goal is the number of the controller's own
// enemies, three in the worlds built here unless a test asks for more.
const StageSpec kKill{};
// The zero is the enemy count, which a trigger stage does not use. `start` marks a trigger that
// begins a dialogue.
StageSpec Reach(const std::string& name, bool start = false, bool end = false) {
  return {enum_options::trigger, name, 0, start, end};
}

class StagesTest : public ::testing::Test {
 protected:
  // The flag is static, so a test that stops early with it set would stall every stage change in
  // the tests after it.
  void TearDown() override { conversationLink::dialouge_runnin = false; }

  /// Builds the world with `stages` as mission `mission`'s stage list and accepts it.
  World Accept(int mission, Stages stages, WorldOptions o = {}) {
    // Missions count from 1 and lists from 0. For mission 2 the list gets two entries: a single
    // filler kill stage for mission 1 and the given stages at index 1.
    o.currentMission = mission;
    o.stages.assign(static_cast<std::size_t>(mission), Stages{kKill});
    o.stages[static_cast<std::size_t>(mission - 1)] = std::move(stages);
    World w = BuildWorld(e, o);
    // One frame lets the components start before the marker is used.
    e.Tick(kFrame);
    // Goes the player's way: touching the marker makes the offer and the yes button accepts it.
    // The order matters, since there is nothing to accept before the offer.
    w.markers->Triggered(w.markerNodes[static_cast<std::size_t>(mission - 1)]);
    w.markers->missionYesButton(true);
    return w;
  }
  // Both flags are static and are read together, so a lone GamePlayOver is not taken for a pass.
  bool passed() const { return gameController::GamePlayOver.get() && gameController::pressOnlyOneTime.get(); }

  Engine e;
};

// Ties a mission number to whether its gate also gets the target icon. The beacon is expected in
// both cases.
struct ObjectiveCase {
  int mission;
  bool icon;
};

class ThreeStageMissionTest : public StagesTest, public ::testing::WithParamInterface<ObjectiveCase> {};

// Walks one mission from its first kill to its reward and checks both sides of each wait. Stage
// changes take 0.1 s, and the pass follows 2.5 s after the last of them.
TEST_P(ThreeStageMissionTest, KillThreeThenReachTheGateThenTheDoor) {
  const ObjectiveCase c = GetParam();
  World w = Accept(c.mission, {kKill, Reach("zeeGate"), Reach("door")});
  levelTransitions* stages = w.stages[static_cast<std::size_t>(c.mission - 1)];
  SceneNode* gate = w.trigger("zeeGate");
  SceneNode* door = w.trigger("door");
  auto* gateIcon = gate->AddComponent<MapIcon>();
  // Read before any stage runs, so the final comparison shows that exactly one reward was added.
  const int cashBefore = playerPrefz::getCash();

  // Stage 0: three kills.
  stages->oneEnemyDown();
  stages->oneEnemyDown();
  RunFor(e, 0.5);
  // Two of three kills are not enough, and 0.5 s is longer than the stage gap, so a premature
  // advance would have shown by now.
  EXPECT_EQ(stages->currentLevelChunk, 0);
  EXPECT_FALSE(gate->activeSelf());
  stages->oneEnemyDown();
  // On the last kill the counter stops being a count and takes a marker value, which keeps further
  // kills from reaching the goal a second time.
  EXPECT_EQ(stages->enemyKilled, levelTransitions::goalReached);
  RunFor(e, 0.05);
  EXPECT_FALSE(gate->activeSelf()) << "the next stage waits 0.1 s";

  // Stage 1: the gate is a visible objective.
  RunFor(e, 0.1);
  EXPECT_TRUE(gate->activeSelf());
  // The gate is active but its mesh is not drawn; the beacon at the same position tells the player
  // where to go.
  EXPECT_FALSE(gate->GetComponent<MeshRenderer>()->enabled());
  EXPECT_TRUE(w.beacon->activeSelf());
  EXPECT_EQ(w.beacon->position(), gate->position());
  EXPECT_EQ(w.targetIcon->node()->activeSelf(), c.icon);
  if (c.icon) {
    EXPECT_TRUE(w.targetIcon->shown);
    EXPECT_EQ(w.targetIcon->node()->position(), gate->position());
  }
  stages->Triggered(gate);
  // Reaching the gate clears everything that pointed to it at once, without waiting for the next
  // stage. Its own map icon is destroyed, while the shared beacon and target icon are only
  // switched off for reuse.
  EXPECT_FALSE(gate->activeSelf());
  EXPECT_FALSE(gateIcon->shown);
  EXPECT_TRUE(gateIcon->destroyed);
  EXPECT_FALSE(w.beacon->activeSelf());
  EXPECT_FALSE(w.targetIcon->node()->activeSelf());

  // Stage 2: the door is only switched on.
  RunFor(e, 0.15);
  EXPECT_TRUE(door->activeSelf());
  // The door keeps its visible mesh and gets neither beacon nor icon, unlike the gate before it.
  EXPECT_TRUE(door->GetComponent<MeshRenderer>()->enabled());
  EXPECT_FALSE(w.beacon->activeSelf());
  EXPECT_FALSE(w.targetIcon->node()->activeSelf());
  stages->Triggered(door);
  EXPECT_FALSE(door->activeSelf());

  // Past the last stage: the mission passes 2.5 s after the stage gap.
  RunFor(e, 2.55);
  // The gap and the wait add up to 2.6 s. This point is at 2.55 s and the next check at 2.67 s.
  EXPECT_FALSE(passed());
  RunFor(e, 0.12);
  EXPECT_TRUE(passed());
  EXPECT_EQ(playerPrefz::getCash(), cashBefore + w.level->gameObject().GetComponent<missionDescriptions>()
                                                     ->missions_descriptions[static_cast<std::size_t>(c.mission - 1)]
                                                     .reward);
}

INSTANTIATE_TEST_SUITE_P(Missions, ThreeStageMissionTest,
                         ::testing::Values(ObjectiveCase{1, false}, ObjectiveCase{3, true}));

// Kills landing in the 0.1 s gap belong to no stage. They must neither advance twice nor count
// towards the stage that follows.
TEST_F(StagesTest, AKillBetweenStagesDoesNotFinishTheNextStage) {
  World w = Accept(2, {kKill, kKill});
  levelTransitions* stages = w.stages[1];
  for (int i = 0; i < 3; ++i) stages->oneEnemyDown();
  stages->oneEnemyDown();  // during the gap
  // The stray kill moves the marker value up by one instead of starting a new count.
  EXPECT_EQ(stages->enemyKilled, levelTransitions::goalReached + 1);
  RunFor(e, 0.15);
  EXPECT_EQ(stages->currentLevelChunk, 1);
  // The count is cleared when the stage begins, not when the goal is reached; that is what
  // discards the stray kill.
  EXPECT_EQ(stages->enemyKilled, 0);
  EXPECT_EQ(stages->enemyTempCount, 3);
  stages->oneEnemyDown();
  stages->oneEnemyDown();
  // Two kills of three, then 3 s. That is longer than the 2.6 s a pass needs, so a stage finished
  // too early would show up.
  RunFor(e, 3);
  EXPECT_FALSE(passed());
  stages->oneEnemyDown();
  RunFor(e, 2.7);
  EXPECT_TRUE(passed());
}

TEST_F(StagesTest, KillsDuringATriggerStageNeverAdvanceIt) {
  World w = Accept(2, {kKill, Reach("door")});
  levelTransitions* stages = w.stages[1];
  for (int i = 0; i < 3; ++i) stages->oneEnemyDown();
  RunFor(e, 0.2);
  ASSERT_TRUE(w.trigger("door")->activeSelf());
  // Far more kills than any kill stage here asks for, so a goal left over from stage 0 would
  // certainly be met.
  for (int i = 0; i < 20; ++i) stages->oneEnemyDown();
  RunFor(e, 3);
  EXPECT_EQ(stages->currentLevelChunk, 1);
  EXPECT_TRUE(w.trigger("door")->activeSelf());
  EXPECT_FALSE(passed());
}

TEST_F(StagesTest, EnemiesOfAnotherNodeSetTheGoalOfTheirStage) {
  // The first stage counts two enemies under a different node, so two kills finish it although the
  // controller has three of its own.
  World w = Accept(2, {StageSpec{enum_options::enemyCountInTransformOpt, "", 2}, kKill});
  levelTransitions* stages = w.stages[1];
  EXPECT_EQ(stages->enemyTempCount, 2);
  stages->oneEnemyDown();
  stages->oneEnemyDown();
  RunFor(e, 0.2);
  EXPECT_EQ(stages->currentLevelChunk, 1);
  EXPECT_EQ(stages->enemyTempCount, 3) << "the next kill stage counts the controller's own children";
}

TEST_F(StagesTest, OnlyTheRunningStagesTriggerCounts) {
  World w = Accept(2, {Reach("gate"), Reach("door")});
  levelTransitions* stages = w.stages[1];
  SceneNode* gate = w.trigger("gate");
  ASSERT_TRUE(gate->activeSelf());
  // Tries a later stage's trigger, a mission marker and null. Each must be ignored, and the null
  // must not be dereferenced.
  for (SceneNode* other : {w.trigger("door"), w.markerNodes[0], static_cast<SceneNode*>(nullptr)}) {
    stages->Triggered(other);
  }
  RunFor(e, 0.5);
  EXPECT_EQ(stages->currentLevelChunk, 0);
  EXPECT_TRUE(gate->activeSelf());
}

TEST_F(StagesTest, ASingleTriggerStagePassesAboutTwoPointSixSecondsAfterTheTrigger) {
  World w = Accept(2, {Reach("zeeFlag")});
  w.stages[1]->Triggered(w.trigger("zeeFlag"));
  // The single stage is also the last, so the pass comes after 0.1 s plus 2.5 s: not yet at 2.58
  // s, done at 2.68 s.
  RunFor(e, 2.58);
  EXPECT_FALSE(passed());
  RunFor(e, 0.1);
  EXPECT_TRUE(passed());
}

TEST_F(StagesTest, TheNextStageWaitsForTheRunningDialogue) {
  World w = Accept(2, {kKill, Reach("door")});
  levelTransitions* stages = w.stages[1];
  // Set after the mission was accepted, so it holds back only the change to the second stage.
  conversationLink::dialouge_runnin = true;
  for (int i = 0; i < 3; ++i) stages->oneEnemyDown();
  RunFor(e, 2);
  EXPECT_FALSE(w.trigger("door")->activeSelf());
  conversationLink::dialouge_runnin = false;
  // The goal was met long ago and the gap is over, so the change needs no new event and follows
  // within two frames of the dialogue's end.
  RunFor(e, 2 * kFrame);
  EXPECT_TRUE(w.trigger("door")->activeSelf());
}

TEST_F(StagesTest, ADialogueStageTurnsThePlayerToTheTrigger) {
  World w = Accept(2, {Reach("bench", true), kKill});
  SceneNode* bench = w.trigger("bench");
  // Turned by 90 degrees so that the player's new rotation can be told from the one before.
  bench->SetLocalEulerAngles({0, 90, 0});
  const glm::vec3 where = w.player->position();
  w.stages[1]->Triggered(bench);
  EXPECT_NEAR(glm::dot(w.player->rotation(), bench->rotation()), 1.f, 1e-5f);
  // The player is turned on the spot and not moved to the bench.
  EXPECT_EQ(w.player->position(), where);
}

TEST_F(StagesTest, StartersFireWhenTheirStageBegins) {
  // The last root is the player's node, which is why the probe is looked up on w.player below.
  World w = Accept(2, {kKill, kKill}, {.extra = [](Engine&, std::vector<std::unique_ptr<SceneNode>>& roots) {
                                          roots.back()->AddComponent<StageProbe>();
                                        }});
  auto* probe = w.player->GetComponent<StageProbe>();
  ASSERT_NE(probe, nullptr);
  // Starters are scene data: bind them now and start the mission again.
  for (missionOption& stage : w.stages[1]->levelC.levelChunks) stage.starters.calls.push_back({Ref<Object>(probe), "begin", {}});
  // Accepting had already begun stage 0 before any starter was bound, so a fresh start is needed
  // to see the first call.
  w.stages[1]->Start1();
  EXPECT_EQ(probe->began, 1);
  for (int i = 0; i < 3; ++i) w.stages[1]->oneEnemyDown();
  RunFor(e, 0.2);
  EXPECT_EQ(probe->began, 2);
}

TEST_F(StagesTest, ImmediateAdvanceShowsTheNextTriggerAndPassesAfterTheLast) {
  World w = Accept(2, {Reach("gate"), Reach("door")});
  levelTransitions* stages = w.stages[1];
  // A value other than zero, so that a reset by the immediate advance would be visible.
  stages->enemyKilled = 2;
  // No time passes between this call and the checks: this path skips the stage gap and, after the
  // last stage, the finishing wait.
  stages->nextChunkInit1();
  EXPECT_EQ(stages->currentLevelChunk, 1);
  EXPECT_TRUE(w.trigger("door")->activeSelf());
  EXPECT_EQ(stages->enemyKilled, 2) << "no kill reset";
  EXPECT_FALSE(passed());
  stages->nextChunkInit1();
  EXPECT_TRUE(passed()) << "past the last stage the mission passes at once";
}

// The registered controller is mission 1's while mission 2 is the one that fails. A clean-up that
// went only through the registered instance would leave mission 2's triggers standing.
TEST_F(StagesTest, CleanUpAfterAFailureReachesTheFailedMissionsTriggers) {
  WorldOptions o;
  o.currentMission = 1;
  o.stages = {{Reach("zeeA")}, {Reach("zeeB"), Reach("zeeC")}};
  World w = BuildWorld(e, o);
  e.Tick(kFrame);
  // Mission 1 passes: its controller is the first one registered.
  w.markers->Mission_Direct_Play(1);
  w.stages[0]->Triggered(w.trigger("zeeA"));
  RunFor(e, 2.8);
  ASSERT_TRUE(passed());
  w.hud->openWorld_missionComplete();
  // The point of the scenario: without this the clean-up could find the right controller by
  // chance.
  ASSERT_EQ(levelTransitions::instance->Get(), w.stages[0]);

  // Mission 2 fails while its gate is shown; the player continues.
  w.markers->Triggered(w.markerNodes[1]);
  w.markers->missionYesButton(true);
  ASSERT_TRUE(w.trigger("zeeB")->activeSelf());
  ASSERT_TRUE(w.beacon->activeSelf());
  w.trigger("zeeC")->SetActive(true);  // a later trigger a scene event switched on
  w.level->LevelFailed_openWorld();
  // The failure is reported first; the clean-up checked below is complete once the player
  // continues from the failed screen.
  w.hud->openWorld_missionFailed();

  EXPECT_FALSE(w.trigger("zeeB")->activeSelf());
  // This trigger belongs to a stage that never began, so the clean-up has to cover the whole stage
  // list and not just the current entry.
  EXPECT_FALSE(w.trigger("zeeC")->activeSelf());
  EXPECT_FALSE(w.beacon->activeSelf());
  EXPECT_FALSE(w.targetIcon->node()->activeSelf());
  EXPECT_TRUE(w.markerNodes[1]->activeSelf()) << "the same mission is offered again";

  // Accepting again restarts from stage 0.
  w.markers->Triggered(w.markerNodes[1]);
  w.markers->missionYesButton(true);
  EXPECT_EQ(w.stages[1]->currentLevelChunk, 0);
  EXPECT_TRUE(w.trigger("zeeB")->activeSelf());
}

TEST_F(StagesTest, AFailureDuringTheFinishingWaitDropsThePendingPass) {
  World w = Accept(2, {Reach("door")});
  w.stages[1]->Triggered(w.trigger("door"));
  RunFor(e, 1);  // the pass is 1.6 s away
  w.level->LevelFailed_openWorld();
  w.hud->openWorld_missionFailed();
  w.markers->Triggered(w.markerNodes[1]);  // the offer again: the next ending would be accepted
  // Twice as long as the 1.6 s that were left, so a pass still pending would have fired.
  RunFor(e, 3);
  EXPECT_FALSE(gameController::GamePlayOver.get()) << "the failed attempt cannot pass later";
}

TEST_F(StagesTest, AcceptingAgainDuringAStageGapStartsCleanlyFromStageZero) {
  World w = Accept(2, {kKill, Reach("door")}, {.extra = [](Engine&, std::vector<std::unique_ptr<SceneNode>>& roots) {
                                                 roots.back()->AddComponent<StageProbe>();
                                               }});
  auto* probe = w.player->GetComponent<StageProbe>();
  levelTransitions* stages = w.stages[1];
  for (missionOption& stage : stages->levelC.levelChunks) stage.starters.calls.push_back({Ref<Object>(probe), "begin", {}});
  stages->Start1();
  for (int i = 0; i < 3; ++i) stages->oneEnemyDown();
  // Three kills have already scheduled the move to the door. Starting again has to cancel it, or
  // it would carry the new attempt past stage 0.
  stages->Start1();  // before the gap ends
  EXPECT_EQ(probe->began, 2);
  RunFor(e, 0.5);
  // One call for each Start1. A leftover advance would have begun the door stage and made it
  // three.
  EXPECT_EQ(probe->began, 2) << "the earlier attempt's advance does not begin a stage";
  EXPECT_EQ(stages->currentLevelChunk, 0);
  EXPECT_FALSE(w.trigger("door")->activeSelf());
  EXPECT_EQ(stages->enemyTempCount, 3);
}

TEST_F(StagesTest, CleanUpOfAControllerThatNeverStartedOnlyHidesTheSharedMarkers) {
  World w = Accept(2, {Reach("zeeGate")});
  ASSERT_TRUE(w.beacon->activeSelf());
  w.stages[3]->saferMethod();
  // The gate belongs to mission 2, so mission 4's controller leaves it alone. The beacon is shared
  // by all controllers and goes off whoever cleans up.
  EXPECT_TRUE(w.trigger("zeeGate")->activeSelf());
  EXPECT_FALSE(w.beacon->activeSelf());
}

TEST_F(StagesTest, TheEscortEndsTwoSecondsAfterItsLastEnemy) {
  WorldOptions o;
  // Five children are needed so that child 4 exists to carry the escort's probe.
  o.enemiesPerMission = 5;
  o.extra = [](Engine&, std::vector<std::unique_ptr<SceneNode>>& roots) {
    for (auto& r : roots)
      if (r->name == "Missions") r->GetChild(1)->GetChild(4)->AddComponent<StageProbe>();
  };
  World w = Accept(2, {kKill}, o);
  levelTransitions* stages = w.stages[1];
  // Fetched through the named constant, so the probe placed on child 4 is found only while the
  // constant means that same child.
  auto* escort = stages->node()->GetChild(levelTransitions::escortChild)->GetComponent<StageProbe>();
  // Lowered to two so that the first kill is clearly not the last.
  stages->totalNumberEnemies = 2;
  stages->EnemyKilled();
  // Waits longer than the two-second delay to show that the first kill started no countdown.
  RunFor(e, 3);
  EXPECT_EQ(escort->completions, 0);
  stages->EnemyKilled();
  // 1.9 s and then 2.1 s after the last enemy lie on either side of the delay. The final count of
  // one also rules out a repeated signal.
  RunFor(e, 1.9);
  EXPECT_EQ(escort->completions, 0);
  RunFor(e, 0.2);
  EXPECT_EQ(escort->completions, 1);
}

TEST_F(StagesTest, InvokePassReportsOnceAndInitVariablesResets) {
  World w = Accept(2, {kKill});
  levelTransitions* stages = w.stages[1];
  stages->invokePass();
  EXPECT_TRUE(passed());
  // Cleared by hand so that a second report would set it again and be seen.
  gameController::GamePlayOver = false;
  stages->invokePass();
  EXPECT_FALSE(gameController::GamePlayOver.get()) << "once";

  // Leaves the values of a half-played mission behind, so each zero below is the work of the
  // reset.
  stages->enemiesKilled = 4;
  stages->currentLevelChunk = 2;
  stages->enemyKilled = 7;
  stages->init_variables();
  EXPECT_EQ(stages->enemiesKilled, 0);
  EXPECT_EQ(stages->current, 0);
  EXPECT_EQ(stages->enemyTempCount, levelTransitions::noKillTarget);
  EXPECT_EQ(stages->enemyKilled, 0);
  EXPECT_EQ(stages->currentLevelChunk, 0);
}

TEST_F(StagesTest, ALaterControllerSaysItViolatesTheSingletonAndStaysUnregistered) {
  World w = BuildWorld(e, {.currentMission = 1});
  // Limits the search to messages logged from here on, so an earlier warning cannot satisfy it.
  const std::size_t from = Log::Size();
  w.stages[0]->node()->SetActive(true);
  w.stages[1]->node()->SetActive(true);
  // The first controller switched on keeps the registration; the second only logs its node's name.
  EXPECT_EQ(levelTransitions::instance->Get(), w.stages[0]);
  EXPECT_TRUE(Log::Contains("this G.O is violating singelton pattern : Mission2", from));
}

TEST_F(StagesTest, AMissionWithoutStagesStartsWithoutAGoal) {
  World w = Accept(2, {});
  levelTransitions* stages = w.stages[1];
  EXPECT_EQ(stages->enemyTempCount, levelTransitions::noKillTarget);
  // More kills than the controller has enemies, so falling back to the usual goal of three would
  // end the mission here.
  for (int i = 0; i < 5; ++i) stages->oneEnemyDown();
  RunFor(e, 3);
  EXPECT_FALSE(passed());
}

}  // namespace
