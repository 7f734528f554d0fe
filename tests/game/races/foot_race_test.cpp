// The foot race against a rival runner on its loop of waypoints: the introduction walk, speeds,
// the player's checkpoints shown one by one, passing and failing the mission, a new attempt, and
// the player's checkpoint volumes reached through the player's trigger router.
#include "game/races/humanRaceController.h"

#include <gtest/gtest.h>

#include "game/missions/mission_fixture.h"
#include "game/world/trigger_zones.h"
#include "platform/engine/log.h"
#include "platform/world/animator.h"

using namespace campus;
using namespace missiontest;

namespace {

using PT = AnimatorController::ParamType;

/// An open world with the foot race: the rival (agent and animator) at (0, 0, 100), dest1 at
/// (0, 0, 104), six waypoints 10 units apart along x from (10, 0, 104), and five player
/// checkpoints tagged "trigger3" 10 units apart along x at z = 120.
class FootRaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    auto* anim = e.assets.Add<AnimatorController>("runner");
    anim->parameters = {{"state", PT::Int}};
    anim->layers = {{{{"idle", 1.f, true}, {"walk", 1.f, true}, {"run", 0.7f, true}}}};
    WorldOptions o;
    o.extra = [&](Engine& eng, std::vector<std::unique_ptr<SceneNode>>& roots) {
      auto race = eng.CreateDetached("FootRace");
      race_ = race->AddComponent<humanRaceController>();
      SceneNode* runner = race->CreateChild("Rival");
      runner->SetLocalPosition({0, 0, 100});
      agent_ = runner->AddComponent<NavAgent>();
      // The base for the speeds in these tests: the race start and each waypoint reached add 0.08,
      // and a new attempt returns to 0.1.
      agent_->speed = 0.1f;
      runner->AddComponent<AnimatorHandle>()->controller = anim;
      race_->rival = runner;
      SceneNode* d = race->CreateChild("Dest1");
      d->SetLocalPosition({0, 0, 104});
      race_->dest1 = d;
      SceneNode* wps = race->CreateChild("Waypoints");
      for (int i = 0; i < 6; ++i) wps->CreateChild("WP" + std::to_string(i))->SetLocalPosition({10.f * (i + 1), 0, 104});
      race_->parentPoints = wps;
      SceneNode* cps = race->CreateChild("Checkpoints");
      for (int i = 0; i < 5; ++i) checkpoints_.push_back(Volume(cps, "CP" + std::to_string(i), "trigger3", {10.f * i, 0, 120}));
      race_->PlayerPoints = cps;
      roots.push_back(std::move(race));
    };
    w = BuildWorld(e, o);
    // Turns entering a checkpoint volume into race progress; without it Enter would move the
    // player and nothing would count.
    w.player->AddComponent<playerTriggers>();
    Leave(e, w.player);
    rival = race_->rival.Get();
  }

  // Gives the index when exactly one checkpoint is shown, -1 for none and -2 for several. With 1
  // and 3 both on, shown ends at 3 but count is 2, so the answer is -2 instead of a misleading
  // index.
  int shownCheckpoint() const {
    int shown = -1, count = 0;
    for (int i = 0; i < 5; ++i)
      if (checkpoints_[i]->activeSelf()) shown = i, ++count;
    return count == 1 ? shown : (count == 0 ? -1 : -2);
  }
  /// Puts the rival at waypoint i and lets the frame's check see it.
  void RivalReaches(int i) {
    // Jumps there instead of waiting for the slow agent. The tests visit waypoints in order,
    // matching indexP, which names the next target.
    rival->SetPosition(race_->parentPoints->GetChild(i)->position());
    e.Tick(kFrame);
  }
  AnimatorHandle* anim() const { return rival->GetComponent<AnimatorHandle>(); }

  Engine e;
  World w;
  humanRaceController* race_ = nullptr;
  NavAgent* agent_ = nullptr;
  SceneNode* rival = nullptr;
  std::vector<SceneNode*> checkpoints_;
};

TEST_F(FootRaceTest, TheIntroductionWalksTheRivalToTheStartAndStopsTheAnimation) {
  // Stopped beforehand, so the later check proves that firstStep sets the agent going.
  agent_->isStopped = true;
  race_->firstStep();
  EXPECT_TRUE(race_->phliBar);
  EXPECT_EQ(race_->InitiPosRival, glm::vec3(0, 0, 100));
  EXPECT_FALSE(agent_->isStopped);
  EXPECT_EQ(agent_->destination(), glm::vec3(0, 0, 104));
  EXPECT_EQ(anim()->GetInteger("state"), humanRaceController::walking);
  EXPECT_EQ(anim()->currentStateName(), "walk");
  RunFor(e, 1.0);
  EXPECT_EQ(anim()->GetInteger("state"), humanRaceController::walking);
  RunFor(e, 0.25);
  EXPECT_EQ(anim()->GetInteger("state"), humanRaceController::standing);
  EXPECT_GT(rival->position().z, 100.f) << "the agent walked";
}

TEST_F(FootRaceTest, TheRivalSpeedsUpAtEveryWaypointAndLoops) {
  race_->init_start();
  race_->secondStep();
  EXPECT_NEAR(agent_->speed, 0.18f, 1e-5);
  EXPECT_EQ(anim()->GetInteger("state"), humanRaceController::running);
  EXPECT_EQ(anim()->currentStateName(), "run");
  EXPECT_EQ(agent_->destination(), glm::vec3(10, 0, 104));
  RivalReaches(0);
  RivalReaches(1);
  // Start plus two arrivals: 0.1 + 3 * 0.08 = 0.34.
  EXPECT_NEAR(agent_->speed, 0.34f, 1e-5);
  EXPECT_EQ(race_->indexP, 2);
  EXPECT_EQ(agent_->destination(), glm::vec3(30, 0, 104));
  // Indices 2 to 4 bring the rival to the fifth waypoint, one short of the loop, so the flag must
  // still be false.
  for (int i = 2; i < 5; ++i) RivalReaches(i);
  EXPECT_FALSE(race_->reachedSecond);
  RivalReaches(5);
  EXPECT_TRUE(race_->reachedSecond) << "arriving at the sixth waypoint completes the loop";
  EXPECT_EQ(race_->indexP, 0);
  EXPECT_EQ(agent_->destination(), glm::vec3(10, 0, 104));
}

TEST_F(FootRaceTest, FifthCheckpointFirstPassesTheMissionAndStopsTheRival) {
  const int cashBefore = playerPrefz::getCash();
  race_->init_start();
  race_->secondStep();
  EXPECT_EQ(shownCheckpoint(), 0) << "only the first checkpoint is shown";
  for (int i = 0; i < 5; ++i) {
    // Checked before entering, so a wrong checkpoint stops the test here instead of sending the
    // player into a hidden volume.
    ASSERT_EQ(shownCheckpoint(), i);
    Enter(e, w.player, checkpoints_[i]);
    Leave(e, w.player);
  }
  // Counted from the -1 that init_start sets: five entries alone would give 4, and secondStep
  // accounts for the other one.
  EXPECT_EQ(race_->playerScore, 5);
  EXPECT_EQ(shownCheckpoint(), -1) << "every checkpoint is hidden after the race";
  EXPECT_TRUE(gameController::GamePlayOver.get());
  EXPECT_EQ(playerPrefz::getCash(), cashBefore + 100) << "mission 1's reward was paid";
  EXPECT_FALSE(w.failedCanvas->activeSelf());
  EXPECT_TRUE(agent_->isStopped);
  EXPECT_EQ(anim()->GetInteger("state"), humanRaceController::standing);
  ASSERT_FALSE(Log::Entries().empty());
  bool calledWin = false;
  for (const LogEntry& l : Log::Entries()) calledWin = calledWin || l.message == "called win";
  EXPECT_TRUE(calledWin);
}

TEST_F(FootRaceTest, TheRivalFinishingItsLoopFirstFailsTheMission) {
  const int cashBefore = playerPrefz::getCash();
  race_->init_start();
  race_->secondStep();
  // Calls the controller directly, without volumes. Four calls leave the player one checkpoint
  // short while the rival runs its full loop.
  for (int i = 0; i < 4; ++i) race_->circulatePlayer();
  for (int i = 0; i < 6; ++i) RivalReaches(i);
  ASSERT_TRUE(race_->reachedSecond);
  // The fifth call would pass the mission, as in the test before; with reachedSecond already set
  // it fails it and pays nothing.
  race_->circulatePlayer();
  EXPECT_TRUE(w.failedCanvas->activeSelf());
  EXPECT_EQ(playerPrefz::getCash(), cashBefore);
  EXPECT_TRUE(agent_->isStopped);
}

TEST_F(FootRaceTest, ANewAttemptPutsTheRivalBackAndStartsOver) {
  // Before any introduction the rival stays where it stands.
  rival->SetPosition({3, 0, 90});
  race_->init_start();
  EXPECT_EQ(rival->position(), glm::vec3(3, 0, 90));
  rival->SetPosition({0, 0, 100});
  // firstStep records this pose, the position and a yaw of 90, as the one init_start later
  // restores.
  rival->SetEulerAngles({0, 90, 0});
  race_->firstStep();
  race_->secondStep();
  for (int i = 0; i < 6; ++i) RivalReaches(i);
  // Adds player progress, so that the reset of playerScore to -1 has something to undo.
  race_->circulatePlayer();
  race_->init_start();
  EXPECT_EQ(race_->indexP, 0);
  EXPECT_EQ(race_->playerScore, -1);
  EXPECT_FALSE(race_->reachedSecond);
  EXPECT_NEAR(agent_->speed, 0.1f, 1e-5);
  EXPECT_NEAR(glm::distance(rival->position(), glm::vec3(0, 0, 100)), 0.f, 1e-4);
  EXPECT_NEAR(rival->eulerAngles().y, 90.f, 1e-3);
}

TEST_F(FootRaceTest, ARivalAtItsWaypointMovesOnEvenBeforeTheRace) {
  // Neither init_start nor secondStep has run, so the check made each frame does not wait for the
  // race: speed becomes 0.1 + 0.08 and the target becomes waypoint 1 at x = 20.
  RivalReaches(0);
  EXPECT_EQ(race_->indexP, 1);
  EXPECT_NEAR(agent_->speed, 0.18f, 1e-5);
  EXPECT_EQ(agent_->destination(), glm::vec3(20, 0, 104));
}

TEST_F(FootRaceTest, TheRouterIgnoresCheckpointVolumesWithoutARace) {
  race_->init_start();
  race_->secondStep();
  // Removes only the component. Its nodes stay, so the checkpoint volume can still be entered.
  e.Destroy(race_);
  // Gives the engine a frame to finish the destruction before instance is read.
  e.Tick(kFrame);
  ASSERT_EQ(humanRaceController::instance->Get(), nullptr);
  Enter(e, w.player, checkpoints_[0]);
  // Checkpoint 0 is still the one shown: the entry moved nothing on.
  EXPECT_EQ(shownCheckpoint(), 0);
  EXPECT_FALSE(gameController::GamePlayOver.get());
}

}  // namespace
