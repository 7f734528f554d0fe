/*
 * Drives a TimelinePlayer through its states and checks its clock, which advances in game time and
 * so follows the engine's time scale. Make() sets the fields on a detached node, since attaching
 * it is what wakes the player and applies playOnAwake. RunFor then advances the engine by real
 * seconds.
 */
#include "platform/world/timeline.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/world/world_fixture.h"

namespace campus {
namespace {

using test::RunFor;
using PS = TimelinePlayer::PlayState;

class TimelineTest : public ::testing::Test {
 protected:
  TimelinePlayer* Make(double duration, bool playOnAwake = true) {
    auto tree = e.CreateDetached("Cutscene");
    auto* p = tree->AddComponent<TimelinePlayer>();
    p->duration = duration;
    p->playOnAwake = playOnAwake;
    e.Attach(std::move(tree));
    return p;
  }
  Engine e;
};

TEST_F(TimelineTest, PlaysOnAwakeAndFinishesAfterItsDurationInGameTime) {
  // A 10-second sequence at a quarter of normal speed takes 40 real seconds.
  e.SetTimeScale(0.25f);
  TimelinePlayer* p = Make(10);
  EXPECT_EQ(p->state(), PS::Playing);
  RunFor(e, 39.9);
  EXPECT_TRUE(p->isPlaying());
  // 39.9 real seconds × 0.25 = 9.975 game seconds, just short of the end.
  EXPECT_NEAR(p->time(), 9.975, 1e-3);
  RunFor(e, 0.2);
  EXPECT_EQ(p->state(), PS::Stopped);
  EXPECT_TRUE(p->finished());
  // 40.1 × 0.25 would be 10.025, so the time is clamped to the duration.
  EXPECT_EQ(p->time(), 10.0);  // holds its last frame
}

TEST_F(TimelineTest, HeldWhileTimeScaleIsZero) {
  TimelinePlayer* p = Make(1);
  e.SetTimeScale(0);
  RunFor(e, 5);
  EXPECT_EQ(p->time(), 0.0);
  EXPECT_TRUE(p->isPlaying());
}

TEST_F(TimelineTest, WithoutPlayOnAwakeWaitsForPlay) {
  TimelinePlayer* p = Make(2, false);
  RunFor(e, 1);
  EXPECT_EQ(p->state(), PS::Stopped);
  EXPECT_EQ(p->time(), 0.0);
  p->Play();
  RunFor(e, 1);
  EXPECT_NEAR(p->time(), 1.0, 1e-3);
}

TEST_F(TimelineTest, PauseHoldsStopRewindsPlayAfterTheEndRestarts) {
  TimelinePlayer* p = Make(2);
  RunFor(e, 1);
  p->Pause();
  RunFor(e, 1);
  EXPECT_EQ(p->state(), PS::Paused);
  EXPECT_NEAR(p->time(), 1.0, 1e-3);
  p->Play();
  // Resumes from 1 s, so the two-second sequence has ended well before this run is over.
  RunFor(e, 2);
  EXPECT_TRUE(p->finished());
  p->Play();
  // Rewound by Play itself, before a tick has run.
  EXPECT_EQ(p->time(), 0.0);
  EXPECT_TRUE(p->isPlaying());
  RunFor(e, 0.5);
  p->Stop();
  EXPECT_EQ(p->state(), PS::Stopped);
  EXPECT_EQ(p->time(), 0.0);
}

TEST_F(TimelineTest, DeactivatingStopsAndReactivatingReplays) {
  TimelinePlayer* p = Make(3);
  RunFor(e, 1);
  p->node()->SetActive(false);
  EXPECT_EQ(p->state(), PS::Stopped);
  p->node()->SetActive(true);
  EXPECT_TRUE(p->isPlaying());
  EXPECT_EQ(p->time(), 0.0);
}

TEST_F(TimelineTest, SetTimeIsClampedToTheSequence) {
  TimelinePlayer* p = Make(3, false);
  // Works on a player that was never started; seeking does not need Play.
  p->SetTime(5);
  EXPECT_EQ(p->time(), 3.0);
  p->SetTime(-1);
  EXPECT_EQ(p->time(), 0.0);
}

}  // namespace
}  // namespace campus
