// The level countdown on the physics step.
#include "game/core/core_fixture.h"

using namespace campus;
using namespace coretest;

namespace {

constexpr float kStep = 0.02f;  // one physics step per frame

class TimerTest : public ::testing::Test {
 protected:
  Engine e;
  Recorder services;
  LinkedServices linked{&services};
  GameScene s;

  // The order counts: first-run values are stored before the scene reads them, and the tick lets
  // the components start, so that a test's own first tick is an ordinary countdown step.
  void SetUp() override {
    playerPrefz::onceInADevice();
    s = BuildGameScene(e);
    e.Tick(kStep);  // Started
  }
};

// One step takes 30 to 29.98, and the whole-second value drops the fraction, so it reads 29
// straight away. The label is checked a tick later.
TEST_F(TimerTest, StartTimerLevelShowsTheDisplayAndCountsDownEachStep) {
  s.timer->startTimerLevel(30);
  EXPECT_TRUE(s.timerUI->activeSelf());
  EXPECT_TRUE(s.timer->start);
  e.Tick(kStep);
  EXPECT_EQ(timeController::timeI.get(), 29);
  EXPECT_NEAR(timeController::time.get(), 29.98f, 1e-4);
  e.Tick(kStep);
  EXPECT_EQ(s.timeText->text, "29");
}

TEST_F(TimerTest, RunningOutReportsOnTheStepThatFirstDropsBelowATenth) {
  s.timer->startTimerLevel(30);
  float before = timeController::time.get();
  int steps = 0;
  // The countdown needs about (30 - 0.1) / 0.02 = 1495 steps. The limit of 2000 ends the loop if
  // the timer never stops, and the ASSERT after it then fails.
  while (s.timer->start && steps < 2000) {
    // Keeps the value from before the step, because running out sets the time to 0 and hides how
    // far it had really come.
    before = timeController::time.get();
    ASSERT_EQ(services.count("missionFailed_f"), 0) << "reported early at " << before;
    e.Tick(kStep);
    ++steps;
  }
  ASSERT_FALSE(s.timer->start);
  EXPECT_GE(before, 0.1f) << "the step before was still at or above 0.1";
  EXPECT_LT(before - kStep, 0.1f) << "this step took it below 0.1";
  EXPECT_GT(before - kStep, 0.f) << "not at 0";
  EXPECT_EQ(timeController::time.get(), 0.f);
  EXPECT_EQ(timeController::timeI.get(), 0);
  EXPECT_FALSE(s.timerUI->activeSelf());
  EXPECT_EQ(services.count("missionFailed_f"), 1);
  EXPECT_TRUE(gameController::GamePlayOver.get());
  RunFor(e, 1, kStep);
  EXPECT_EQ(services.count("missionFailed_f"), 1) << "reported once";
}

// Sets the fields directly, without `startTimerLevel`. The first step leaves 0.05 - 0.02 = 0.03,
// already below 0.1.
TEST_F(TimerTest, TinyTimeSetByTheSceneFailsOnTheFirstStep) {
  timeController::time = 0.05f;
  s.timer->start = true;
  e.Tick(kStep);
  EXPECT_FALSE(s.timer->start);
  EXPECT_EQ(services.count("missionFailed_f"), 1);
}

TEST_F(TimerTest, CountdownHoldsWhileTimeIsStoppedAndCreepsBehindTheMap) {
  s.timer->startTimerLevel(10);
  e.SetTimeScale(0);
  RunFor(e, 2, kStep);
  EXPECT_FLOAT_EQ(timeController::time.get(), 10.f);
  e.SetTimeScale(0.035f);
  RunFor(e, 20, kStep);  // 0.7 game seconds
  // 20 seconds at scale 0.035 are 0.7 game seconds. The tolerance is just over one step of 0.02,
  // as time is taken off in whole steps.
  EXPECT_NEAR(timeController::time.get(), 9.3f, 0.021f);
}

TEST_F(TimerTest, CloseStopsTheCountdownAndAPassedMissionIgnoresALateReport) {
  s.timer->startTimerLevel(5);
  e.Tick(kStep);
  s.timer->closeTimerLevel();
  const float left = timeController::time.get();
  RunFor(e, 1, kStep);
  EXPECT_FLOAT_EQ(timeController::time.get(), left);
  EXPECT_FALSE(s.timerUI->activeSelf());

  s.level->LevelPassed_openWorld();
  // Read after the pass, so its reward is already included and any later change would come from
  // the timer.
  const int cash = playerPrefz::getCash();
  s.timer->startTimerLevel(0.2f);
  // Ten steps, while 0.2 seconds fall below 0.1 after about six, so the late report is certain to
  // be made.
  RunFor(e, 0.2, kStep);
  EXPECT_FALSE(s.timer->start);
  EXPECT_EQ(services.count("missionFailed_f"), 0) << "the level controller refused the late failure";
  EXPECT_EQ(playerPrefz::getCash(), cash);
}

TEST_F(TimerTest, SecondTimerDestroysItsOwnNodeAndDoesNothingElse) {
  SceneNode* other = e.CreateNode("OtherTimer");
  auto* second = other->AddComponent<timeController>();
  // Watches the node through a Ref, since the raw pointers dangle once the tick has destroyed it.
  Ref<SceneNode> gone(other);
  EXPECT_EQ(timeController::instance->Get(), s.timer);
  (void)second;
  e.Tick(kStep);
  EXPECT_FALSE(gone);
}

// Both statics are moved off 100 first, so the values seen after the relaunch must come from the
// reset.
TEST_F(TimerTest, FreshProcessStartsAtOneHundredSeconds) {
  timeController::time = 3.f;
  timeController::timeI = 3;
  e.Relaunch();
  EXPECT_FLOAT_EQ(timeController::time.get(), 100.f);
  EXPECT_EQ(timeController::timeI.get(), 100);
}

}  // namespace
