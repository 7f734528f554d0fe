// The small prop, camera and menu behaviours against their per-step rules.
#include "game/world/small_behaviours.h"

#include <gtest/gtest.h>

#include <set>

#include "game/core/statics_.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/packages/joystick.h"
#include "platform/physics/physics.h"
#include "platform/world/navigation.h"
#include "platform/world/rendering.h"

using namespace campus;

namespace {

// Runs small prop, camera and menu behaviours in a live engine and compares the result with
// figures worked out from their rates. A test builds its nodes by hand, adds the component under
// test, and then moves time on with Frames or with direct ticks, so nothing changes between two
// checks. Log and fixed step are set before each test, and GoogleTest makes a new fixture object
// per test, so the engine is new as well. Expected values are sampled at frame counts where a
// turning point or a halfway point falls.
class SmallBehavioursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    // With this step a tick of 0.02 s makes one physics step, which lets the camera test count its
    // ticks as steps.
    e.time.fixedDeltaTime = 0.02f;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) e.Tick(1.f / 60);
  }
  Engine e;
};

TEST_F(SmallBehavioursTest, RotateScriptSwingsATenthOfADegreeAFrameReversingEveryFiveSeconds) {
  SceneNode* sign = e.CreateNode("Sign");
  sign->AddComponent<rotate_script>();
  // This frame already counts, which is why done starts at 1 below: the first sample runs 149 more
  // frames to reach 150, the second another 150 to reach 300.
  Frames(1);  // started
  struct Sample {
    int frames;  // frames since the start
    float yaw;
  };
  // At 0.1 degree a frame, 150 frames give 15 degrees and 300 give 30. The direction turns there,
  // so 450 is back at 15, 600 at 0, and 750 at 15 again.
  const Sample samples[] = {{150, 15.f}, {300, 30.f}, {450, 15.f}, {600, 0.f}, {750, 15.f}};
  int done = 1;
  for (const Sample& s : samples) {
    Frames(s.frames - done);
    done = s.frames;
    float yaw = sign->localEulerAngles().y;
    // A yaw slightly below zero can read as almost 360, so it is folded back; otherwise the sample
    // at 600 frames could miss 0 by a full turn.
    if (yaw > 180.f) yaw -= 360.f;
    EXPECT_NEAR(yaw, s.yaw, 0.25f) << "after " << s.frames << " frames";
  }
}

TEST_F(SmallBehavioursTest, BillboardTurnsWithTheCameraHeadingOnly) {
  SceneNode* cam = e.CreateNode("Cam");
  cam->SetLocalEulerAngles({20, 130, 5});
  SceneNode* board = e.CreateNode("Board");
  // The board starts tilted so that the check of zero on x and z proves the tilt is cleared, not
  // merely that the camera's 20 and 5 were left out.
  board->SetLocalEulerAngles({40, 0, 40});
  board->AddComponent<billboardCameraY>()->cam = cam;
  Frames(2);
  const glm::vec3 a = board->localEulerAngles();
  EXPECT_NEAR(a.x, 0.f, 1e-3f);
  EXPECT_NEAR(a.y, cam->localEulerAngles().y, 1e-3f);
  EXPECT_NEAR(a.z, 0.f, 1e-3f);
}

TEST_F(SmallBehavioursTest, ScaleEffectPulsesXAndYBetweenTheSceneScaleAndTheTarget) {
  SceneNode* n = e.CreateNode("Pulse");
  n->SetLocalScale({2, 2, 2});
  auto* s = n->AddComponent<scaleEffect>();
  s->scl = 3;
  Frames(1);
  // The pulse needs 60 frames from 2 up to 3 and 60 back, so frames 30, 90 and 150 all fall
  // halfway, at 2.5.
  const struct {
    int frames;
    float xy;
  } samples[] = {{30, 2.5f}, {60, 3.f}, {90, 2.5f}, {120, 2.f}, {150, 2.5f}};
  int done = 1;
  for (const auto& p : samples) {
    Frames(p.frames - done);
    done = p.frames;
    EXPECT_NEAR(n->localScale().x, p.xy, 0.05f) << p.frames;
    EXPECT_NEAR(n->localScale().y, p.xy, 0.05f) << p.frames;
    EXPECT_FLOAT_EQ(n->localScale().z, 2.f);
  }
}

TEST_F(SmallBehavioursTest, MaskListHandsOutParentlessCopiesOfItsChildren) {
  SceneNode* list = e.CreateNode("Masks");
  for (const char* name : {"Skull", "Clown", "Hockey"}) list->CreateChild(name);
  list->AddComponent<mask_placement>();
  Frames(1);
  maskListLink* masks = coreLink<maskListLink>::Find();
  ASSERT_NE(masks, nullptr);
  std::set<std::string> names;
  // Forty draws from three children must repeat names; the set drops the repeats, and the check
  // after the loop needs each child to have turned up at least once.
  for (int i = 0; i < 40; ++i) {
    SceneNode* copy = masks->getAMask();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), nullptr);
    names.insert(copy->name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"Skull(Clone)", "Clown(Clone)", "Hockey(Clone)"}));
  EXPECT_EQ(list->childCount(), 3);
  // The newer list takes over the lookup, and having no children it yields null although the first
  // list still holds three.
  SceneNode* empty = e.CreateNode("NoMasks");
  empty->AddComponent<mask_placement>();
  Frames(1);
  EXPECT_EQ(mask_placement::GetAMask(), nullptr) << "the last list created is the one used";
}

TEST_F(SmallBehavioursTest, NavCameraZoomsFromHundredToThirtyFiveDegreesOverFiveHundredSteps) {
  SceneNode* rig = e.CreateNode("Rig");
  rig->AddComponent<NavAgent>();
  auto* cam = rig->CreateChild("Cam")->AddComponent<Camera>();
  SceneNode* dest = e.CreateNode("Dest");
  dest->SetPosition({10, 0, 0});
  rig->AddComponent<navAgentCamScript>()->dest = dest;
  auto* script = rig->GetComponent<navAgentCamScript>();
  // A frame of 1/60 s is shorter than the fixed step, so this starts the components without a
  // physics step and the count can begin at 0.
  Frames(1);
  struct Sample {
    int steps;
    float fov;
  };
  // The angle falls 65 degrees in 500 steps, 0.13 a step, and the first step still shows 100. Step
  // 251 is therefore 100 - 250 * 0.13 = 67.5, and from step 501 on it stays at 35.
  const Sample samples[] = {{1, 100.f}, {251, 67.5f}, {501, 35.f}, {800, 35.f}};
  int steps = 0;
  for (const Sample& s : samples) {
    while (steps < s.steps) {
      e.Tick(0.02f);
      ++steps;
    }
    EXPECT_NEAR(cam->fieldOfView, s.fov, 0.2f) << "after " << s.steps << " steps";
  }
  // The progress value runs on past 1 while the angle stays at 35, so it must not be read as a
  // fraction of the zoom.
  EXPECT_GT(script->lerpValue, 1.5f);
  EXPECT_EQ(rig->GetComponent<NavAgent>()->destination(), dest->position());
}

TEST_F(SmallBehavioursTest, SliderFillFollowsValueOverMaximum) {
  SceneNode* n = e.CreateNode("Bar");
  auto* image = n->AddComponent<ImageWidget>();
  auto* slider = e.CreateNode("Slider")->AddComponent<Slider>();
  slider->maxValue = 4;
  slider->value = 3;
  n->AddComponent<sliderFillImage>()->slider = slider;
  Frames(1);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.75f);
  slider->value = 1;
  Frames(1);
  EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
}

TEST_F(SmallBehavioursTest, TurntableTurnsWithTheDragOnlyOverItsCollider) {
  SceneNode* table = e.CreateNode("Turntable");
  table->AddComponent<BoxCollider>();
  auto* r = table->AddComponent<Rotate>();
  r->RotationSpeed = 6;
  SceneNode* bare = e.CreateNode("NoCollider");
  bare->AddComponent<Rotate>();
  Frames(2);
  EXPECT_TRUE(PointerInput::Drag(*table, 2.f));
  // Drag times speed times frame time: 2 * 6 / 60 is 0.2 degrees.
  EXPECT_NEAR(table->eulerAngles().y, 2.f * 6.f / 60.f, 1e-3f);
  EXPECT_FALSE(PointerInput::Drag(*bare, 2.f));
  EXPECT_NEAR(bare->eulerAngles().y, 0.f, 1e-5f);
  // Ending the drag must leave the axis at zero, so that code reading it later sees no movement.
  PointerInput::EndDrag();
  EXPECT_EQ(VirtualInput::GetAxis("Mouse X"), 0.f);
}

TEST_F(SmallBehavioursTest, FollowerCopiesThePlayersPositionAndTalkingIdleReplacesTheIdleClip) {
  SceneNode* follower = e.CreateNode("Follower");
  follower->AddComponent<exp_playerFollow>();
  Frames(1);
  EXPECT_EQ(follower->position(), glm::vec3(0.f)) << "no player: stays";
  SceneNode* player = e.CreateNode("Player");
  player->SetPosition({3, 1, -2});
  // The player is set after the follower has started, so the follower has to look it up while
  // running and not just once at its start.
  statics_::currentPlayer = Ref<SceneNode>(player);
  Frames(1);
  EXPECT_EQ(follower->position(), glm::vec3(3, 1, -2));

  SceneNode* npc = e.CreateNode("Npc");
  auto* animator = npc->AddComponent<AnimatorHandle>();
  auto* change = npc->AddComponent<exp_changeAnim>();
  change->AOC = animator;
  change->aclip_talking = AnimationClip{"talking", 2.f};
  Frames(1);
  const AnimationClip* clip = animator->FindClipOverride("Idle");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "talking");
}

TEST_F(SmallBehavioursTest, TentHoldsItsLastPoseOnceAndRewindsBrieflyOnRequest) {
  auto* ctrl = e.assets.Add<AnimatorController>("tent");
  ctrl->parameters = {{"speed", AnimatorController::ParamType::Float}};
  // The clip lasts one second, so the share played equals speed times seconds.
  ctrl->layers = {{{{"Unroll", 1.f, true}}}};
  SceneNode* n = e.CreateNode("Tent");
  auto* a = n->AddComponent<AnimatorHandle>();
  a->controller = ctrl;
  a->speedParameter = "speed";
  auto* tent = n->AddComponent<tentCont>();
  tent->anim = a;
  Frames(1);
  EXPECT_EQ(tentCont::instance->Get(), tent);
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), 0.4f);
  Frames(150);  // 2.5 s at 0.4: the end of one play
  EXPECT_TRUE(tent->checkOnce);
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), 0.f);
  const float held = a->normalizedTime();
  EXPECT_GT(held, 0.97f);
  Frames(30);
  EXPECT_FLOAT_EQ(a->normalizedTime(), held) << "held";
  tent->inc_();
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), -1.2f);
  // A quarter of a second at -1.2 takes back about 0.3 of the clip. With the next 16 frames 31
  // have passed, just over the half second after which the speed returns.
  Frames(15);
  EXPECT_LT(a->normalizedTime(), held);
  Frames(16);
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), 0.4f) << "dec_ after 0.5 s";
  // The rewind took back about 0.6, and two seconds at 0.4 add 0.8, so the pose passes the point
  // where it was first held.
  Frames(120);
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), 0.4f) << "not stopped a second time";
  EXPECT_GT(a->normalizedTime(), held);
}

}  // namespace
