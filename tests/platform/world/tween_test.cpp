/*
 * Checks that tweens move, turn and scale nodes in game time and report their end by calling an
 * operation by name. A call to Tween only registers the work; the engine's ticks, driven by
 * RunFor, wait out the delay, interpolate and then send oncomplete to the tweened node or to a
 * named target. TweenProbe is the receiver and records when it was called. The log is shared
 * between tests, so the fixture clears it before each one.
 */
#include "platform/world/tween.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/world/world_fixture.h"

namespace campus {
namespace {

using test::RunFor;

/// Receives tween completions; also runs a rise-and-sink cycle like a spike trap.
class TweenProbe final : public Component {
  CAMPUS_TYPE(TweenProbe, Component)

 public:
  int completions = 0;
  std::vector<double> at;  // game time of each completion
  // yUP and yDOWN are the local heights of the cycle; upTime and downTime are the rests at the top
  // and at the bottom, used as tween delays.
  float yUP = 1, yDOWN = 0, upTime = 0.5f, downTime = 0.5f;
  void done() {
    ++completions;
    at.push_back(Engine::Current().time.time);
  }
  // Runs when the node has reached the bottom: it rests there for downTime, rises for 1 s and then
  // has down() called. Together the two form an endless loop.
  void up() {
    done();
    Tween::MoveTo(node(), {.y = yUP, .time = 1, .delay = downTime, .isLocal = true, .oncomplete = "down"});
  }
  // The counterpart at the top: rests for upTime, sinks, then has up() called. It also counts as a
  // completion, even when a test calls it directly.
  void down() {
    done();
    Tween::MoveTo(node(), {.y = yDOWN, .time = 1, .delay = upTime, .isLocal = true, .oncomplete = "up"});
  }
};
// oncomplete holds a name and not a pointer, so the callbacks have to be registered as operations
// to be found.
CAMPUS_DEFINE_TYPE(TweenProbe) {
  CAMPUS_OP(done);
  CAMPUS_OP(up);
  CAMPUS_OP(down);
}

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    node = e.CreateNode("Door");
    probe = node->AddComponent<TweenProbe>();
  }
  Engine e;
  SceneNode* node = nullptr;
  TweenProbe* probe = nullptr;
};

TEST_F(TweenTest, MoveToWaitsItsDelayThenRunsItsTimeAndCallsBack) {
  node->SetLocalPosition({3, 0, 5});
  // Delay 2 plus time 2.5 puts the end at 4.5 s. Only y is given, so x and z must keep their
  // values.
  Tween::MoveTo(node, {.y = 7.46f, .time = 2.5f, .delay = 2, .isLocal = true, .oncomplete = "done"});
  RunFor(e, 2);
  EXPECT_NEAR(node->localPosition().y, 0, 1e-4);  // the delay has just run out
  EXPECT_EQ(node->localPosition().x, 3.f);
  RunFor(e, 1.25);
  // Halfway through the move, 1.25 of 2.5 s, so half of 7.46 with the default linear easing.
  EXPECT_NEAR(node->localPosition().y, 3.73f, 0.01f);
  EXPECT_EQ(probe->completions, 0);
  // The extra 1/60 s makes sure a tick falls past the end despite rounding.
  RunFor(e, 1.25 + 1.0 / 60);
  EXPECT_EQ(node->localPosition(), glm::vec3(3, 7.46f, 5));  // lands exactly; other axes untouched
  ASSERT_EQ(probe->completions, 1);
  EXPECT_NEAR(probe->at[0], 4.5, 1.5 / 60);
  EXPECT_EQ(Tween::Count(node), 0u);
  EXPECT_FALSE(Log::Contains("SendMessage done has no receiver!"));
}

TEST_F(TweenTest, StatusTellsTheTargetAndHowLongUntilTheMoveStartsAndEnds) {
  EXPECT_FALSE(Tween::Status(node).has_value());
  EXPECT_FALSE(Tween::Status(nullptr).has_value());
  Tween::MoveTo(node, {.y = 7.46f, .time = 2.5f, .delay = 2, .isLocal = true, .oncomplete = "done"});
  RunFor(e, 0.5);
  std::optional<TweenStatus> s = Tween::Status(node);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->args.y, 7.46f);
  // Axes left out of the call stay empty in the status, which tells them apart from a target of 0.
  EXPECT_FALSE(s->args.x.has_value());
  // After 0.5 s, 2 - 0.5 = 1.5 s of delay remain, and 4.5 - 0.5 = 4 s until the end.
  EXPECT_NEAR(s->untilStart, 1.5, 2.0 / 60);
  EXPECT_NEAR(s->untilEnd, 4.0, 2.0 / 60);
  RunFor(e, 2.5);  // moving, 1 s in
  s = Tween::Status(node);
  ASSERT_TRUE(s.has_value());
  // Once the move is under way this stays at 0 and does not go negative.
  EXPECT_EQ(s->untilStart, 0.0);
  EXPECT_NEAR(s->untilEnd, 1.5, 2.0 / 60);
  RunFor(e, 2);
  EXPECT_FALSE(Tween::Status(node).has_value()) << "ended";
  // A stopped tween has no status either.
  Tween::MoveTo(node, {.y = 0, .time = 1});
  Tween::Stop(node);
  EXPECT_FALSE(Tween::Status(node).has_value());
}

// expectedY is 10 × min(1, realSeconds × timeScale / 2). At scale 0.25, 4 real seconds make 1 game
// second and y = 5; at 1.5, 2 real seconds make 3, past the end, so y = 10.
struct ScaleCase {
  float timeScale;
  double realSeconds;
  float expectedY;
};

class TweenUnderTimeScale : public TweenTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TweenUnderTimeScale, RunsInGameTime) {
  const ScaleCase& c = GetParam();
  e.SetTimeScale(c.timeScale);
  Tween::MoveTo(node, {.y = 10, .time = 2, .isLocal = true});
  RunFor(e, c.realSeconds);
  EXPECT_NEAR(node->localPosition().y, c.expectedY, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, TweenUnderTimeScale,
                         ::testing::Values(ScaleCase{1, 1, 5}, ScaleCase{0.5f, 2, 5}, ScaleCase{0, 10, 0},
                                           ScaleCase{1.5f, 2, 10}, ScaleCase{0.25f, 4, 5}));

TEST_F(TweenTest, PausedGameTimeHoldsTheDelayAndTheCompletion) {
  Tween::MoveTo(node, {.x = 1, .time = 1, .delay = 1, .oncomplete = "done"});
  RunFor(e, 0.5);
  e.SetTimeScale(0);
  RunFor(e, 30);
  EXPECT_EQ(node->position().x, 0.f);
  EXPECT_EQ(probe->completions, 0);
  e.SetTimeScale(1);
  // Half of the delay had passed before the pause, leaving 0.5 + 1 = 1.5 s to run; the 30 paused
  // seconds count for nothing.
  RunFor(e, 1.6);
  EXPECT_EQ(node->position().x, 1.f);
  EXPECT_EQ(probe->completions, 1);
}

TEST_F(TweenTest, PingPongScalesBackAndForthCallingBackEachPass) {
  node->SetLocalScale({1, 1, 1});
  Tween::ScaleTo(node, {.x = 1.1f, .y = 1.1f, .time = 1, .looptype = LoopType::pingPong, .oncomplete = "done"});
  RunFor(e, 0.5 + 1.0 / 60);
  EXPECT_NEAR(node->localScale().x, 1.05f, 0.002f);
  RunFor(e, 0.5);
  EXPECT_NEAR(node->localScale().x, 1.1f, 0.002f);
  EXPECT_EQ(node->localScale().z, 1.f);
  RunFor(e, 1);
  EXPECT_NEAR(node->localScale().y, 1.f, 0.002f);
  RunFor(e, 0.5);
  EXPECT_NEAR(node->localScale().y, 1.05f, 0.002f);
  // About 2.5 s have passed: one pass up ended at 1 s and one back at 2 s, and the third is half
  // done.
  EXPECT_EQ(probe->completions, 2);
  e.SetTimeScale(0);
  RunFor(e, 5);
  EXPECT_NEAR(node->localScale().y, 1.05f, 0.002f);
  EXPECT_EQ(Tween::Count(node), 1u);  // forever
}

TEST_F(TweenTest, RotateToTurnsTheShortWayAboutOneAxis) {
  Tween::RotateTo(node, {.x = 40, .time = 1, .isLocal = true});
  RunFor(e, 1.1);
  EXPECT_NEAR(node->localEulerAngles().x, 40, 1e-3);
  // From 40 to -40 is a turn of -80 degrees, so a quarter of the time gives 40 - 20 = 20. Going
  // the other way would pass through larger angles.
  Tween::RotateTo(node, {.x = -40, .time = 1, .isLocal = true});
  RunFor(e, 0.25);
  EXPECT_NEAR(node->localEulerAngles().x, 20, 0.05);  // towards 0, not round the back
  RunFor(e, 0.5);
  // Three quarters through, 40 - 60 = -20, which reads back as 340 because the angles are reported
  // from 0 to 360.
  EXPECT_NEAR(node->localEulerAngles().x, 340, 0.05);
  RunFor(e, 0.3);
  EXPECT_NEAR(node->localEulerAngles().x, 320, 1e-3);
  EXPECT_NEAR(node->localEulerAngles().y, 0, 1e-3);
}

TEST_F(TweenTest, RotateByAndMoveByAddToTheCurrentValues) {
  node->SetEulerAngles({0, 30, 0});
  node->SetPosition({1, 2, 3});
  // The two run side by side, as they are of different kinds. The turn ends at 30 + 90 = 120, the
  // move at x = 1 - 1 and z = 3 + 2, and the omitted y adds nothing.
  Tween::RotateBy(node, {.y = 90, .time = 1});
  Tween::MoveBy(node, {.x = -1, .z = 2, .time = 1});
  RunFor(e, 1.1);
  EXPECT_NEAR(node->eulerAngles().y, 120, 1e-3);
  EXPECT_NEAR(node->position().x, 0, 1e-4);
  EXPECT_NEAR(node->position().y, 2, 1e-4);
  EXPECT_NEAR(node->position().z, 5, 1e-4);
}

TEST_F(TweenTest, WorldAndLocalSpaceDiffer) {
  SceneNode* parent = e.CreateNode("Parent");
  parent->SetPosition({0, 10, 0});
  SceneNode* child = parent->CreateChild("Child");
  Tween::MoveTo(child, {.y = 2, .time = 1, .isLocal = true});
  RunFor(e, 1.1);
  // Local 2 under a parent at 10 is 12 in the world. The second move omits isLocal, so its 2 is a
  // world height.
  EXPECT_NEAR(child->position().y, 12, 1e-4);
  Tween::MoveTo(child, {.y = 2, .time = 1});
  RunFor(e, 1.1);
  EXPECT_NEAR(child->position().y, 2, 1e-4);
}

TEST_F(TweenTest, EasingFollowsTheCurve) {
  Tween::MoveTo(node, {.x = 1, .time = 1, .easetype = EaseType::easeInQuad});
  RunFor(e, 0.5);
  EXPECT_NEAR(node->position().x, 0.25f, 0.02f);
  // Ease takes the curve, the fraction done, the start and the end: 2 + 0.25 × (6 - 2) = 3.
  EXPECT_FLOAT_EQ(Ease(EaseType::linear, 0.25f, 2, 6), 3);
  EXPECT_FLOAT_EQ(Ease(EaseType::easeInQuad, 0.5f, 0, 1), 0.25f);
  EXPECT_FLOAT_EQ(Ease(EaseType::easeOutQuad, 0.5f, 0, 1), 0.75f);
}

TEST_F(TweenTest, CompletionGoesToTheNamedTarget) {
  SceneNode* other = e.CreateNode("Other");
  auto* otherProbe = other->AddComponent<TweenProbe>();
  Tween::MoveTo(node, {.x = 1, .time = 0.5f, .oncomplete = "done", .oncompletetarget = other});
  RunFor(e, 1);
  EXPECT_EQ(otherProbe->completions, 1);
  EXPECT_EQ(probe->completions, 0);
}

TEST_F(TweenTest, DestroyedTargetOrNodeEndsSilently) {
  SceneNode* other = e.CreateNode("Other");
  Tween::MoveTo(node, {.x = 1, .time = 0.5f, .oncomplete = "done", .oncompletetarget = other});
  // Destroyed before the first tick, so the move has still to run its full course and then find
  // its receiver gone.
  e.DestroyImmediate(other);
  RunFor(e, 1);
  EXPECT_EQ(probe->completions, 0);  // not redirected to the tweened node
  EXPECT_EQ(node->position().x, 1.f);

  SceneNode* doomed = e.CreateNode("Doomed");
  auto* doomedProbe = doomed->AddComponent<TweenProbe>();
  (void)doomedProbe;
  Tween::MoveTo(doomed, {.x = 1, .time = 0.5f, .oncomplete = "done"});
  RunFor(e, 0.2);
  e.Destroy(doomed);
  RunFor(e, 1);
  EXPECT_EQ(Tween::Count(doomed), 0u);
  // Covers both halves of the test: neither the lost target nor the lost node may log a missing
  // receiver.
  EXPECT_EQ(Log::Size(), 0u);
}

TEST_F(TweenTest, StopEndsTheNodesTweensWithoutCallingBack) {
  Tween::MoveTo(node, {.x = 1, .time = 1, .oncomplete = "done"});
  Tween::ScaleTo(node, {.x = 2, .time = 1, .oncomplete = "done"});
  RunFor(e, 0.5);
  // A move and a scale are different kinds, so neither replaces the other.
  EXPECT_EQ(Tween::Count(node), 2u);
  Tween::Stop(node);
  float x = node->position().x;
  RunFor(e, 1);
  EXPECT_EQ(node->position().x, x);
  EXPECT_EQ(probe->completions, 0);
  EXPECT_EQ(Tween::Count(node), 0u);
}

TEST_F(TweenTest, ANewTweenOfTheSameKindTakesOverWhenItStarts) {
  // The door starts closing while it is still opening.
  Tween::MoveTo(node, {.y = 8, .time = 2, .isLocal = true, .oncomplete = "done"});
  RunFor(e, 0.5);
  // Due to start at 1 s, while the first move would run until 2 s. Until then the first keeps
  // opening the door, so replacement happens at the start of the new tween and not at this call.
  Tween::MoveTo(node, {.y = 0, .time = 1, .delay = 0.5f, .isLocal = true});
  RunFor(e, 0.25);
  EXPECT_EQ(Tween::Count(node), 2u);  // the newer one is still waiting
  RunFor(e, 0.25 + 1.0 / 60);
  EXPECT_EQ(Tween::Count(node), 1u);
  float y = node->localPosition().y;
  RunFor(e, 1);
  // The closing move sets off from the height reached at the takeover, about 4, and needs 1 s from
  // there.
  EXPECT_LT(node->localPosition().y, y);
  EXPECT_NEAR(node->localPosition().y, 0, 1e-4);
  EXPECT_EQ(probe->completions, 0);  // the replaced tween never completes
}

TEST_F(TweenTest, AnIdenticalTweenDoesNotRestartTheRunningOne) {
  // Asks for the same move on each of 30 frames, half a second in all. With 0.55 s more the total
  // is 1.05 s, enough for one uninterrupted move; had each call restarted it, the node would fall
  // short of 3.
  for (int i = 0; i < 30; ++i) {
    Tween::MoveTo(node, {.x = 3, .time = 1});
    e.Tick(1.f / 60);
  }
  RunFor(e, 0.55);
  EXPECT_NEAR(node->position().x, 3, 1e-4);
}

TEST_F(TweenTest, InactiveNodeHoldsItsTween) {
  Tween::MoveTo(node, {.x = 2, .time = 1});
  RunFor(e, 0.5);
  node->SetActive(false);
  RunFor(e, 2);
  // Held at the halfway point; the 2 s spent inactive do not count towards the move.
  EXPECT_NEAR(node->position().x, 1, 0.05);
  node->SetActive(true);
  RunFor(e, 0.6);
  EXPECT_EQ(node->position().x, 2.f);
}

TEST_F(TweenTest, CompletionsChainACycle) {
  // Stay up 0.5 s, sink for 1 s, stay down 0.5 s, rise for 1 s, and so on.
  node->SetLocalPosition({0, 1, 0});
  // Starts the cycle by hand. The call counts itself as a completion, so the records are reset
  // before time runs.
  probe->down();
  probe->completions = 0;
  probe->at.clear();
  RunFor(e, 1.0);
  // The rest lasts until 0.5 s and the sinking until 1.5 s, so at 1 s the node is halfway down.
  EXPECT_NEAR(node->localPosition().y, 0.5f, 0.03f);
  RunFor(e, 0.6);
  EXPECT_EQ(node->localPosition().y, 0.f);
  RunFor(e, 1.8);
  EXPECT_EQ(node->localPosition().y, 1.f);  // risen at 3 s, staying up until 3.5 s
  // One for reaching the bottom at about 1.5 s and one for reaching the top at about 3 s; the next
  // descent has not begun at 3.4 s.
  ASSERT_EQ(probe->completions, 2);
  EXPECT_NEAR(probe->at[0], 1.5, 2.5 / 60);
  EXPECT_NEAR(probe->at[1], 3.0, 4.5 / 60);  // each link starts the frame after the last one ended
}

TEST_F(TweenTest, NullNodeIsReported) {
  // A null node leads to a logged message instead of a crash.
  Tween::MoveTo(nullptr, {.x = 1});
  EXPECT_TRUE(Log::Contains("Tween.MoveTo: no node to tween"));
}

}  // namespace
}  // namespace campus
