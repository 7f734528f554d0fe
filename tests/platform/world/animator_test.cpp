/*
 * Tests animation playback on scene nodes: a controller asset supplies parameters and layers of
 * states, a handle on a node plays them, and engine ticks advance time, consume triggers, fire
 * events and call the IK receivers. The usual pattern is to change the handle, run the engine for
 * a while and read the normalized time, where 1 is one full play of the clip. The first fixture
 * has two layers without events or transitions; the second, further down, has both.
 */
#include "platform/world/animator.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/world/animation_system.h"
#include "platform/world/world_fixture.h"

namespace campus {
namespace {

using test::RunFor;
using PT = AnimatorController::ParamType;

/// Places the right hand on `target` while `reach` is set (the pulley lever's reach).
class HandReach final : public Component, public AnimatorIKReceiver {
  CAMPUS_TYPE(HandReach, Component)

 public:
  bool reach = false;
  glm::vec3 target{0.f};
  int passes = 0;
  void AnimatorIK(int) override {
    // Counted before the test of reach, so a receiver that was called but did nothing can be told
    // from one that was not called.
    ++passes;
    // Leaving without setting weights is enough to let go of the hand, since weights do not carry
    // over from the frame before.
    if (!reach) return;
    AnimatorHandle* a = GetComponent<AnimatorHandle>();
    a->SetIKPositionWeight(IKGoal::RightHand, 1);
    a->SetIKRotationWeight(IKGoal::RightHand, 1);
    a->SetIKPosition(IKGoal::RightHand, target);
  }
};
CAMPUS_DEFINE_TYPE(HandReach) { CAMPUS_FIELD(reach); }

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    ctrl = e.assets.Add<AnimatorController>("girl");
    ctrl->parameters = {{"talk", PT::Trigger}, {"walk", PT::Bool}, {"state", PT::Int}, {"speed", PT::Float}};
    // Each state is a name, a clip length in seconds and whether it loops. Layer 0 has a 2 s
    // one-shot and loops of 1 s and 0.5 s; layer 1 has a single 4 s one-shot. The expected times
    // below all follow from these lengths.
    ctrl->layers = {
        {{{"cs1", 2.f, false}, {"walk", 1.f, true}, {"run", 0.5f, true}}},
        {{{"wave", 4.f, false}}},
    };
  }
  // The node name matters, because warnings are logged with the node's path, such as /Girl.
  AnimatorHandle* Make(const std::string& name = "Girl") {
    SceneNode* n = e.CreateNode(name);
    auto* a = n->AddComponent<AnimatorHandle>();
    a->controller = ctrl;
    return a;
  }

  Engine e;
  AnimatorController* ctrl = nullptr;
};

TEST_F(AnimatorTest, LayersStartInTheirFirstState) {
  AnimatorHandle* a = Make();
  EXPECT_EQ(a->layerCount(), 2);
  EXPECT_EQ(a->currentStateName(0), "cs1");
  EXPECT_EQ(a->currentStateName(1), "wave");
  EXPECT_EQ(a->normalizedTime(0), 0.f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("cs1"));
  EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(0).IsName("walk"));
  // There are only two layers; asking for one that does not exist gives an empty name.
  EXPECT_EQ(a->currentStateName(5), "");
}

// The expected value is real seconds times time scale times speed, divided by the clip length, and
// held at 1 for a one-shot. For cs1 at time scale 0.25 over 4 s that is 1 s of game time in a 2 s
// clip, so 0.5.
struct ProgressCase {
  const char* state;
  float speed;
  float timeScale;
  double realSeconds;
  float expected;
};

class AnimatorProgress : public AnimatorTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(AnimatorProgress, NormalizedTimeFollowsGameTimeAndSpeed) {
  const ProgressCase& c = GetParam();
  AnimatorHandle* a = Make();
  a->speed = c.speed;
  e.SetTimeScale(c.timeScale);
  a->Play(c.state);
  RunFor(e, c.realSeconds);
  EXPECT_NEAR(a->normalizedTime(0), c.expected, 1e-3) << c.state;
  EXPECT_EQ(a->currentStateName(0), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorProgress,
    ::testing::Values(ProgressCase{"cs1", 1, 1, 1.0, 0.5f},     // half of a 2 s clip
                      ProgressCase{"cs1", 1, 1, 3.0, 1.0f},     // a one-shot holds its end
                      ProgressCase{"walk", 1, 1, 2.5, 2.5f},    // a loop counts its plays
                      ProgressCase{"run", 1, 1, 1.0, 2.0f},     // 0.5 s loop, twice per second
                      ProgressCase{"cs1", 2, 1, 0.5, 0.5f},     // double speed
                      ProgressCase{"cs1", 0, 1, 1.0, 0.0f},     // frozen
                      ProgressCase{"cs1", 1, 0.25f, 4.0, 0.5f},  // slowed game time
                      ProgressCase{"cs1", 1, 0, 5.0, 0.0f}));   // paused game time

// Half a second backwards takes 0.25 off the 2 s clip, from 0.5 to 0.25. Two more seconds would
// lead to -0.75, but a clip that does not loop is held at 0.
TEST_F(AnimatorTest, BackwardsPlayStopsAtTheStart) {
  AnimatorHandle* a = Make();
  a->Play("cs1", 0, 0.5f);
  a->speed = -1;
  RunFor(e, 0.5);
  EXPECT_NEAR(a->normalizedTime(0), 0.25f, 1e-3);
  RunFor(e, 2);
  EXPECT_EQ(a->normalizedTime(0), 0.f);
}

// The same second is half of the 2 s clip on layer 0 and a quarter of the 4 s clip on layer 1.
TEST_F(AnimatorTest, LayersAdvanceIndependently) {
  AnimatorHandle* a = Make();
  RunFor(e, 1);
  EXPECT_NEAR(a->normalizedTime(0), 0.5f, 1e-3);
  EXPECT_NEAR(a->normalizedTime(1), 0.25f, 1e-3);
}

// Asking for the state that is already playing leaves it at 0.5, so a script may call Play every
// frame. An explicit time of 0 restarts it, and a change of state starts at 0 without one.
TEST_F(AnimatorTest, PlayKeepsARunningStateUnlessATimeIsGiven) {
  AnimatorHandle* a = Make();
  a->Play("walk");
  RunFor(e, 0.5);
  a->Play("walk");
  EXPECT_NEAR(a->normalizedTime(0), 0.5f, 1e-3);
  a->Play("walk", 0, 0.f);
  EXPECT_EQ(a->normalizedTime(0), 0.f);
  a->Play("cs1");
  EXPECT_EQ(a->currentStateName(0), "cs1");
  EXPECT_EQ(a->normalizedTime(0), 0.f);
}

TEST_F(AnimatorTest, PlayFindsTheLayerThatHasTheState) {
  AnimatorHandle* a = Make();
  // Layer -1 means the layer is looked up by the state; layer 0 has no wave and must be left
  // alone.
  a->Play("wave", -1, 0.5f);
  EXPECT_EQ(a->currentStateName(0), "cs1");
  EXPECT_EQ(a->currentStateName(1), "wave");
  EXPECT_EQ(a->normalizedTime(1), 0.5f);
}

// Three different failures, each with its own warning: a state that no layer has, a state that
// exists but not on the layer asked for, and a layer that does not exist.
TEST_F(AnimatorTest, PlayingAnUnknownStateWarnsAndChangesNothing) {
  AnimatorHandle* a = Make();
  a->Play("jump");
  a->Play("walk", 1);
  a->Play("walk", 7);
  EXPECT_EQ(a->currentStateName(0), "cs1");
  EXPECT_TRUE(Log::Contains("AnimatorHandle /Girl: no state \"jump\""));
  EXPECT_TRUE(Log::Contains("AnimatorHandle /Girl: no state \"walk\" on layer 1"));
  EXPECT_TRUE(Log::Contains("AnimatorHandle /Girl: no layer 7 to play \"walk\" on"));
}

TEST_F(AnimatorTest, ParametersKeepTheirValues) {
  AnimatorHandle* a = Make();
  EXPECT_EQ(a->GetInteger("state"), 0);
  EXPECT_FALSE(a->GetBool("walk"));
  a->SetInteger("state", 2);
  a->SetBool("walk", true);
  a->SetFloat("speed", 0.4f);
  RunFor(e, 0.1);
  EXPECT_EQ(a->GetInteger("state"), 2);
  EXPECT_TRUE(a->GetBool("walk"));
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), 0.4f);
  EXPECT_TRUE(a->HasParameter("talk"));
  // Parameter names are case-sensitive.
  EXPECT_FALSE(a->HasParameter("Talk"));
}

TEST_F(AnimatorTest, WrongParametersWarnAndAreIgnored) {
  AnimatorHandle* a = Make();
  a->SetInteger("Talk", 3);
  // The type must match as well as the name: the float is dropped, not rounded, and the integer
  // stays 0.
  a->SetFloat("state", 1.5f);
  EXPECT_EQ(a->GetInteger("state"), 0);
  EXPECT_TRUE(Log::Contains("AnimatorHandle /Girl: no parameter \"Talk\""));
  EXPECT_TRUE(Log::Contains("AnimatorHandle /Girl: parameter \"state\" is a int, not a float"));

  // Without a controller there are no parameters at all; setting one warns and reading it gives
  // false.
  AnimatorHandle* bare = e.CreateNode("Bare")->AddComponent<AnimatorHandle>();
  bare->SetBool("Sit", true);
  EXPECT_FALSE(bare->GetBool("Sit"));
  EXPECT_TRUE(Log::Contains("AnimatorHandle /Bare: no controller (parameter \"Sit\")"));
}

// A trigger reads as true through GetBool while it is pending. One tick clears it and adds its
// name to firedTriggers, although no transition in this controller uses it.
TEST_F(AnimatorTest, TriggerIsConsumedByTheNextAnimationUpdate) {
  AnimatorHandle* a = Make();
  a->SetTrigger("talk");
  EXPECT_TRUE(a->GetBool("talk"));
  e.Tick(1.f / 60);
  EXPECT_FALSE(a->GetBool("talk"));
  EXPECT_EQ(a->firedTriggers, std::vector<std::string>{"talk"});
}

TEST_F(AnimatorTest, ResetTriggerClearsItBeforeItFires) {
  AnimatorHandle* a = Make();
  a->SetTrigger("talk");
  a->ResetTrigger("talk");
  EXPECT_FALSE(a->GetBool("talk"));
}

// A pending trigger is not lost while the component is disabled; it is consumed by the first tick
// after it is enabled again.
TEST_F(AnimatorTest, TriggerWaitsWhileTheAnimatorIsOff) {
  AnimatorHandle* a = Make();
  a->SetEnabled(false);
  a->SetTrigger("talk");
  RunFor(e, 1);
  EXPECT_TRUE(a->GetBool("talk"));
  EXPECT_EQ(a->normalizedTime(0), 0.f);  // and no time passed
  a->SetEnabled(true);
  e.Tick(1.f / 60);
  EXPECT_FALSE(a->GetBool("talk"));
}

TEST_F(AnimatorTest, InactiveNodeFreezesTheAnimator) {
  AnimatorHandle* a = Make();
  a->node()->SetActive(false);
  RunFor(e, 1);
  EXPECT_EQ(a->normalizedTime(0), 0.f);
  a->node()->SetActive(true);
  // The inactive second is not made up: only this one counts, which is half of the 2 s clip.
  RunFor(e, 1);
  EXPECT_NEAR(a->normalizedTime(0), 0.5f, 1e-3);
}

// The parameter multiplies the playback rate. At 0.5 for 2 s, one second of the 2 s clip passes,
// giving 0.5; at 0 it holds; at -1.2 for 0.5 s it goes back 0.6 s, which is 0.3 of the clip,
// leaving 0.2.
TEST_F(AnimatorTest, SpeedParameterScalesPlaybackAndCanHoldOrRewind) {
  AnimatorHandle* a = Make();
  a->speedParameter = "speed";
  a->SetFloat("speed", 0.5f);
  RunFor(e, 2);
  EXPECT_NEAR(a->normalizedTime(0), 0.5f, 1e-3);
  a->SetFloat("speed", 0);
  RunFor(e, 1);
  EXPECT_NEAR(a->normalizedTime(0), 0.5f, 1e-3);
  a->SetFloat("speed", -1.2f);
  RunFor(e, 0.5);
  EXPECT_NEAR(a->normalizedTime(0), 0.2f, 1e-3);
}

// The state keeps its name, so transitions and IsName still work, while clip and length come from
// the override: one second of 4 s gives 0.25. A second override for the same state replaces the
// first, and clearing it brings back the clip of 1 s.
TEST_F(AnimatorTest, ClipOverrideReplacesTheClipAndItsLength) {
  AnimatorHandle* a = Make();
  a->Play("walk");
  a->OverrideClip("walk", AnimationClip{"talking", 4.f});
  AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(info.name, "walk");
  EXPECT_EQ(info.clip, "talking");
  EXPECT_EQ(info.length, 4.f);
  RunFor(e, 1);
  EXPECT_NEAR(a->normalizedTime(0), 0.25f, 1e-3);

  a->OverrideClip("walk", AnimationClip{"shout", 2.f});
  EXPECT_EQ(a->clipOverrides.size(), 1u);
  a->ClearClipOverride("walk");
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).clip, "walk");
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 1.f);

  a->OverrideClip("Idle", AnimationClip{"talking", 4.f});
  EXPECT_TRUE(Log::Contains("AnimatorHandle /Girl: no state \"Idle\" to override"));
}

// The controller is a plain field, and the handle notices a change on the next call without a tick
// in between. Parameter values do not move over: state was 1 and reads 0 again, although both
// controllers have it.
TEST_F(AnimatorTest, ControllerAssignedLaterIsPickedUp) {
  AnimatorHandle* a = e.CreateNode("Late")->AddComponent<AnimatorHandle>();
  EXPECT_EQ(a->layerCount(), 0);
  a->controller = ctrl;
  EXPECT_EQ(a->currentStateName(0), "cs1");
  a->SetInteger("state", 1);
  AnimatorController* other = e.assets.Add<AnimatorController>("other");
  other->parameters = {{"state", PT::Int}};
  a->controller = other;
  EXPECT_EQ(a->GetInteger("state"), 0);  // a new controller starts from its defaults
  EXPECT_EQ(a->layerCount(), 0);
}

// The search goes through all levels below the node, here three deep, and gives null when no
// descendant has the name.
TEST_F(AnimatorTest, BoneIsADescendantFoundByName) {
  AnimatorHandle* a = Make();
  SceneNode* head = a->node()->CreateChild("Hips")->CreateChild("Spine")->CreateChild("Head");
  EXPECT_EQ(a->GetBoneTransform("Head"), head);
  EXPECT_EQ(a->GetBoneTransform("LeftFoot"), nullptr);
  EXPECT_EQ(a->GetBoneTransform("Girl"), nullptr);  // the animator's own node is no bone
}

// Goal weights have to be set again in each frame. Once the receiver stops setting them they read
// 0 after the next tick, and a disabled receiver is not called, so the count stays at 2 after the
// third tick.
TEST_F(AnimatorTest, IKGoalsAreSetEachFrameByTheReceivers) {
  AnimatorHandle* a = Make();
  auto* hand = a->node()->AddComponent<HandReach>();
  hand->target = {1, 2, 3};
  hand->reach = true;
  e.Tick(1.f / 60);
  EXPECT_EQ(hand->passes, 1);
  EXPECT_EQ(a->GetIKPositionWeight(IKGoal::RightHand), 1.f);
  EXPECT_EQ(a->GetIKRotationWeight(IKGoal::RightHand), 1.f);
  EXPECT_EQ(a->GetIKPosition(IKGoal::RightHand), glm::vec3(1, 2, 3));
  EXPECT_EQ(a->GetIKPositionWeight(IKGoal::LeftHand), 0.f);

  hand->reach = false;
  e.Tick(1.f / 60);
  EXPECT_EQ(a->GetIKPositionWeight(IKGoal::RightHand), 0.f);  // the animation drives the hand again

  hand->SetEnabled(false);
  e.Tick(1.f / 60);
  EXPECT_EQ(hand->passes, 2);
}

TEST_F(AnimatorTest, ReceiversAddedOrRemovedLaterAreFollowed) {
  AnimatorHandle* a = Make();
  e.Tick(1.f / 60);  // no receiver yet
  auto* first = a->node()->AddComponent<HandReach>();
  e.Tick(1.f / 60);
  EXPECT_EQ(first->passes, 1);
  auto* second = a->node()->AddComponent<HandReach>();
  second->target = {4, 5, 6};
  second->reach = true;
  e.Tick(1.f / 60);
  // Both receivers are called in the same frame, and the first, which does nothing, does not wipe
  // out the goal set by the second.
  EXPECT_EQ(first->passes, 2);
  EXPECT_EQ(second->passes, 1);
  EXPECT_EQ(a->GetIKPosition(IKGoal::RightHand), glm::vec3(4, 5, 6));
  e.DestroyImmediate(second);
  e.Tick(1.f / 60);
  EXPECT_EQ(first->passes, 3);
  EXPECT_EQ(a->GetIKPositionWeight(IKGoal::RightHand), 0.f);
}

TEST_F(AnimatorTest, RoutineCanWaitForAStateToNearItsEnd) {
  AnimatorHandle* a = Make("Cutscene");
  SceneNode* host = e.CreateNode("Host");
  // Used only because a routine has to be started on a component; its reach stays off.
  auto* hostComp = host->AddComponent<HandReach>();
  double endedAt = -1;
  // The lambda takes its values as parameters because a coroutine copies those into its frame.
  // Captures would stay in the lambda object, a temporary that is gone after this statement while
  // the routine still runs.
  hostComp->StartRoutine([](AnimatorHandle* anim, Engine* eng, double* out) -> Routine {
    co_await waitUntil([anim] {
      AnimatorStateInfo s = anim->GetCurrentAnimatorStateInfo(0);
      return s.IsName("cs1") && s.normalizedTime > 0.95f;
    });
    *out = eng->time.time;
  }(a, &e, &endedAt));
  RunFor(e, 3);
  // 95 % of the 2-second clip: the first frame past 1.9 s.
  EXPECT_NEAR(endedAt, 1.9, 1.5 / 60);
}

}  // namespace
}  // namespace campus

namespace campus {
namespace {

/// Counts the animation events that reach it.
class EventCounter final : public Component {
  CAMPUS_TYPE(EventCounter, Component)

 public:
  int shots = 0;
  int done = 0;
  void Shot() { ++shots; }
  void Done() { ++done; }
};
// The controller's events name Shot and Done as text, and these entries list the methods under the
// same names.
CAMPUS_DEFINE_TYPE(EventCounter) {
  CAMPUS_OP(Shot);
  CAMPUS_OP(Done);
}

// Builds a gun whose first layer switches between idle and shoot on one bool, and whose second
// layer plays a one-shot from the start. Handle and counter sit on the same node, where the events
// look for their receiver.
class AnimatorEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    ctrl = e.assets.Add<AnimatorController>("gun");
    ctrl->parameters = {{"firing", PT::Bool}};
    AnimatorController::State idle{"idle", 1.f, true};
    idle.transitions = {{"shoot", "firing", true}};
    AnimatorController::State shoot{"shoot", 0.5f, true};
    // The event time is a fraction of the clip, not seconds: 0.5 of a 0.5 s clip is 0.25 s into
    // each play.
    shoot.events = {{0.5f, "Shot"}};
    // A transition is a target state, a bool parameter and the value that sets it off, so true
    // leads to shoot and false leads back to idle.
    shoot.transitions = {{"idle", "firing", false}};
    AnimatorController::State spawn{"spawn", 0.4f, false};
    spawn.events = {{1.f, "Done"}};
    // The first state of a layer is the one it starts in. A layer of its own lets spawn run to its
    // end whatever the firing bool does.
    ctrl->layers = {{{idle, shoot}}, {{spawn}}};
    SceneNode* n = e.CreateNode("Gun");
    anim = n->AddComponent<AnimatorHandle>();
    anim->controller = ctrl;
    counter = n->AddComponent<EventCounter>();
  }
  // Ticks in steps of 0.05 s. The small margin keeps rounding in the summed time from adding a
  // step, so one second is 20 ticks and not 21.
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 0.05f) e.Tick(0.05f);
  }

  Engine e;
  AnimatorController* ctrl = nullptr;
  AnimatorHandle* anim = nullptr;
  EventCounter* counter = nullptr;
};

TEST_F(AnimatorEventsTest, BoolTransitionsSwitchStatesAndEventsFireOncePerPlay) {
  Run(1.f);
  EXPECT_EQ(anim->currentStateName(0), "idle");
  EXPECT_EQ(counter->shots, 0);
  anim->SetBool("firing", true);
  // Half a second of a 0.5 s loop with its event in the middle: one shot per play, at 0.25 s.
  Run(1.f);
  EXPECT_EQ(anim->currentStateName(0), "shoot");
  // One second covers two plays of the 0.5 s loop, with shots at about 0.25 s and 0.75 s.
  EXPECT_EQ(counter->shots, 2);
  anim->SetBool("firing", false);
  Run(1.f);
  EXPECT_EQ(anim->currentStateName(0), "idle");
  EXPECT_EQ(counter->shots, 2);
}

// The spawn clip is 0.4 s long, so nothing has fired at 0.35 s. Holding the last frame for two
// more seconds must not repeat the event, but playing the clip again from 0 fires it a second
// time.
TEST_F(AnimatorEventsTest, AnEventAtTheEndOfAClipThatHoldsFiresOnce) {
  Run(0.35f);
  EXPECT_EQ(counter->done, 0);
  Run(2.f);
  EXPECT_EQ(counter->done, 1);
  anim->Play("spawn", 1, 0.f);
  Run(0.5f);
  EXPECT_EQ(counter->done, 2);
}

}  // namespace
}  // namespace campus
