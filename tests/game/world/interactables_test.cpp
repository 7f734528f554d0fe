// Seats, pulley doors and spike traps in small scenes with real trigger entries, tweens and the
// animator.
#include "game/world/interactables.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "game/core/links/dialogue.h"
#include "game/core/statics_.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/packages/ai.h"
#include "platform/packages/character_base.h"
#include "platform/packages/joystick.h"
#include "platform/packages/keyboard.h"
#include "platform/packages/melee_input.h"
#include "platform/packages/ragdoll.h"
#include "platform/physics/character_motion.h"
#include "platform/physics/physics.h"
#include "platform/world/animator.h"
#include "platform/world/nav_surface.h"
#include "platform/world/navigation.h"
#include "platform/world/rendering.h"

using namespace campus;

namespace {

// Two frames last about 0.033 s, longer than the 0.02 s physics step set by the pulley and spike
// tests, so two frames contain at least one physics step there.
constexpr float kFrame = 1.f / 60;

/// The dialogue controller as the seat sees it: only its sit button.
class SitButtonHolder : public dialogueLink {
 public:
  SceneNode* button = nullptr;
  void initialize_for_next_level() override {}
  SceneNode* TalkButton() override { return nullptr; }
  SceneNode* SkipButton() override { return nullptr; }
  SceneNode* TalkLabel() override { return nullptr; }
  SceneNode* PlayerNode() override { return nullptr; }
  SceneNode* SitButton() override { return button; }
};

// Returns the node it was given, so a node can be created and turned into a trigger volume in one
// expression.
SceneNode* TriggerBox(SceneNode* n, glm::vec3 size) {
  auto* box = n->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = size;
  return n;
}

class InteractablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    ctrl = e.assets.Add<AnimatorController>("player");
    ctrl->parameters = {{"Sit", AnimatorController::ParamType::Bool}};
    // There is a single state, so sitting is read from the "Sit" flag and no sit or stand
    // animation runs in these tests.
    ctrl->layers = {{{{"Idle", 1.f, true}}}};
  }
  void TearDown() override {
    // The seat tests install a provider that captures the fixture, and the partner is kept in a
    // global slot. Both are emptied so that the next test starts without them.
    coreLink<dialogueLink>::Provide(nullptr);
    conversationPartner::Set(nullptr);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) e.Tick(kFrame);
  }
  // Adding one half rounds to the nearest frame. Without it, a product such as 35.999 from a
  // difference of two times would lose a frame.
  void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

  /// The player: tagged "Player", capsule on a kinematic body, input, animator.
  SceneNode* AddPlayer(std::vector<std::unique_ptr<SceneNode>>& roots) {
    auto p = e.CreateDetached("Player");
    p->tag = "Player";
    // This is far from the volumes, so nothing is entered until a test moves the player. Leave
    // puts the player back here.
    p->SetLocalPosition({0, 0, -50});
    p->AddComponent<CapsuleCollider>();
    auto* body = p->AddComponent<Rigidbody>();
    // A kinematic body still takes part in trigger entries but does not fall, so the player stays
    // where a test puts it.
    body->isKinematic = true;
    p->AddComponent<MeleeInput>();
    p->AddComponent<AnimatorHandle>()->controller = ctrl;
    SceneNode* raw = p.get();
    roots.push_back(std::move(p));
    return raw;
  }

  Engine e;
  AnimatorController* ctrl = nullptr;
};

// --- Seats -------------------------------------------------------------------------------------

class SeatTest : public InteractablesTest {
 protected:
  void SetUp() override {
    InteractablesTest::SetUp();
    std::vector<std::unique_ptr<SceneNode>> roots;
    player = AddPlayer(roots);
    seat = player->AddComponent<SitOnScript>();
    auto ui = e.CreateDetached("Dialogue");
    holder.button = ui->CreateChild("Sit");
    // Hidden at first, so that finding it active shows that the seat offered itself.
    holder.button->SetActive(false);
    label = holder.button->CreateChild("Text")->AddComponent<TextLabel>();
    label->SetText("SIT");
    roots.push_back(std::move(ui));
    auto bench = e.CreateDetached("Bench");
    bench->SetLocalPosition({5, 0, 0});
    // Two volumes are needed because the slide differs: "Front" takes the player fully onto the
    // spot, while "Left" moves it along one axis.
    for (const char* side : {"Left", "Front"}) {
      SceneNode* v = bench->CreateChild(side);
      TriggerBox(v, glm::vec3(2.f));
      v->SetLocalPosition(std::string(side) == "Left" ? glm::vec3(0, 0, 0) : glm::vec3(0, 0, 10));
      // A quarter turn about y carries local x to world -z. The spot at (0.5, 0.3, 0) therefore
      // lies at (0, 0.3, -0.5) from the volume, so code that mixed up local and world space would
      // miss it.
      v->SetLocalRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
      v->CreateChild("Spot")->SetLocalPosition({0.5f, 0.3f, 0.f});
    }
    auto ai = e.CreateDetached("Bully");
    ai->SetLocalPosition({40, 0, 40});
    chaser = ai->AddComponent<AIController>();
    chaser->SetEnabled(false);  // its state is set by the test, not by its own rules
    roots.push_back(std::move(ai));
    roots.push_back(std::move(bench));
    e.AttachRoots(std::move(roots));
    coreLink<dialogueLink>::Provide([this]() -> dialogueLink* { return &holder; });
    Frames(1);
  }
  SceneNode* volume(const std::string& name) { return e.FindNode("Bench/" + name); }
  // The move is a jump, so the frames after it are needed for physics to notice the overlap. An
  // offset must stay inside the 2 m box, that is within 1 m of its centre on each axis.
  void Enter(const std::string& name, glm::vec3 offset = {0, 0, 0}) {
    player->SetPosition(volume(name)->position() + offset);
    Frames(2);
  }
  void Leave() {
    player->SetPosition({0, 0, -50});
    Frames(2);
  }
  bool locked() const { return player->GetComponent<MeleeInput>()->lockInput; }
  bool sitting() const { return player->GetComponent<AnimatorHandle>()->GetBool("Sit"); }
  /// What the stand-up animation's event restores.
  void StandUpEvent() {
    // The test controller has no stand-up animation to raise the event, so a test that stands up
    // through the button must call this itself to get gravity, the capsule and input back.
    player->GetComponent<Rigidbody>()->useGravity = true;
    player->GetComponent<CapsuleCollider>()->SetEnabled(true);
    player->GetComponent<MeleeInput>()->SetLockInput(false);
  }

  SitButtonHolder holder;
  SceneNode* player = nullptr;
  SitOnScript* seat = nullptr;
  TextLabel* label = nullptr;
  AIController* chaser = nullptr;
};

TEST_F(SeatTest, SittingLocksTheSeatedPlayerAndSlidesItOntoTheSpotFacingTheVolume) {
  struct Case {
    const char* volume;
    // In "Left" the name of the spot picks the axis. The player starts at (5.4, 0.2, -0.6): with
    // "Spot" x goes to 5 and the rest stays, with "Z" z goes to -0.5 and the rest stays.
    const char* spotName;
    glm::vec3 expected;  // where the player ends, sitting down at volume + (0.4, 0.2, -0.6)
  };
  // The spot is at volume + (0, 0.3, -0.5) in world space (turned a quarter about y).
  const Case cases[] = {
      {"Front", "Spot", {5.f, 0.3f, 9.5f}},
      {"Left", "Spot", {5.f, 0.2f, -0.6f}},  // along x only
      {"Left", "Z", {5.4f, 0.2f, -0.5f}},    // along z only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.volume) + "/" + c.spotName);
    // Renaming the child lets one volume serve both axis cases.
    volume(c.volume)->GetChild(0)->name = c.spotName;
    Enter(c.volume, {0.4f, 0.2f, -0.6f});
    ASSERT_TRUE(holder.button->activeSelf());
    // SitDir is shared by the class and holds the volume the player is in. It is null again once
    // the player has left.
    EXPECT_EQ(SitOnScript::SitDir->Get(), volume(c.volume));
    // One call serves both ways: it sits down while PreState is true and stands up while it is
    // false.
    seat->Sit_StandCall();
    EXPECT_FALSE(seat->PreState);
    EXPECT_TRUE(locked());
    EXPECT_TRUE(sitting());
    EXPECT_FALSE(player->GetComponent<Rigidbody>()->useGravity);
    EXPECT_FALSE(player->GetComponent<CapsuleCollider>()->enabled());
    EXPECT_EQ(label->text, "STAND");
    // One frame into the slide the player must still be more than 0.05 m away. The shortest slide,
    // "Left" with "Z", is 0.1 m long, so less than half of it may be covered by now.
    Frames(1);
    const float firstStep = glm::distance(player->position(), c.expected);
    Seconds(2);
    // Turning its collider off is not walking out: the player stays seated.
    EXPECT_FALSE(seat->PreState);
    EXPECT_NEAR(glm::distance(player->position(), c.expected), 0.f, 1e-3f);
    EXPECT_GT(firstStep, 0.05f) << "the slide is gradual";
    // A quaternion and its negative describe the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(player->rotation(), volume(c.volume)->rotation())), 1.f, 1e-4f);

    seat->Sit_StandCall();
    EXPECT_TRUE(seat->PreState);
    EXPECT_FALSE(sitting());
    EXPECT_EQ(label->text, "SIT");
    EXPECT_TRUE(locked()) << "input comes back with the stand-up animation";
    StandUpEvent();
    // With the capsule on again, physics reports the player inside the volume, which brings the
    // button back without any walking.
    Frames(2);
    EXPECT_TRUE(holder.button->activeSelf()) << "standing in the volume, the seat is offered again";
    Leave();
    EXPECT_FALSE(holder.button->activeSelf());
    EXPECT_EQ(SitOnScript::SitDir->Get(), nullptr);
    // The player was turned to face the volume. Resetting the rotation makes the next case turn it
    // again.
    player->SetRotation(glm::quat(1, 0, 0, 0));
  }
}

TEST_F(SeatTest, WalkingOutOfTheVolumeStandsUpAndUnlocksInput) {
  Enter("Front");
  seat->Sit_StandCall();
  // Sitting turned the capsule off, and without a collider the later exit would go unnoticed. The
  // two frames after this let the volume register the player before it leaves.
  player->GetComponent<CapsuleCollider>()->SetEnabled(true);  // as if the seat volume were left seated
  Frames(2);
  Leave();
  EXPECT_TRUE(seat->PreState);
  // Walking out gives input back at once, whereas standing up through the button leaves it locked
  // until the animation's event.
  EXPECT_FALSE(locked());
  EXPECT_FALSE(sitting());
  EXPECT_EQ(label->text, "SIT");
  EXPECT_FALSE(holder.button->activeSelf());
}

TEST_F(SeatTest, AChasingPartnerHidesTheSeatUntilItIsDead) {
  seatPartnerLink* partnerLink = coreLink<seatPartnerLink>::Find();
  // The same component answers both links, so the partner and the seat are handled by one object.
  ASSERT_EQ(partnerLink, seat);
  ASSERT_EQ(coreLink<seatLink>::Find(), seat);
  SitOnScript::SetThisObject(chaser->node());
  // The state stays as written because the controller is disabled and its own rules do not run.
  chaser->currentState = AIState::Chase;
  Enter("Front");
  EXPECT_FALSE(holder.button->activeSelf());
  EXPECT_TRUE(seat->Chase);
  Leave();

  chaser->currentState = AIState::PatrolWaypoints;
  EXPECT_FALSE(seat->Chase_Status());
  EXPECT_TRUE(chaser->node()->activeSelf()) << "a live partner that stopped chasing stays";

  // The partner is set chasing again before it dies, so the test shows that death outweighs a
  // chase state that is still set.
  chaser->currentState = AIState::Chase;
  chaser->ChangeHealth(-1000);
  ASSERT_TRUE(chaser->dead());
  Enter("Front");
  EXPECT_TRUE(holder.button->activeSelf());
  // The dead partner is hidden and also forgotten, so it cannot block the seat again.
  EXPECT_FALSE(chaser->node()->activeSelf());
  EXPECT_EQ(seat->ThisObject(), nullptr);
}

TEST_F(SeatTest, ADummyPlayerIsOfferedNothingAndLeavingDoesNothing) {
  player->tag = "PlayerDummy";
  Enter("Front");
  EXPECT_FALSE(holder.button->activeSelf());
  EXPECT_EQ(SitOnScript::SitDir->Get(), nullptr);
  // The button and the label are put by hand into a state that a real exit would change. If
  // leaving were handled for the dummy, the button would be hidden and the label would read "SIT".
  holder.button->SetActive(true);
  label->SetText("STAND");
  Leave();
  EXPECT_TRUE(holder.button->activeSelf());
  EXPECT_EQ(label->text, "STAND");
}

// --- Pulley doors ------------------------------------------------------------------------------

class PulleyTest : public InteractablesTest {
 protected:
  void SetUp() override {
    InteractablesTest::SetUp();
    // A fixed step is set here because the zoom check below counts steps: 5 s at 0.02 s make 250.
    e.time.fixedDeltaTime = 0.02f;
    std::vector<std::unique_ptr<SceneNode>> roots;
    player = AddPlayer(roots);
    reach = player->AddComponent<player_triggers1>();
    auto site = e.CreateDetached("Shortcut");
    SceneNode* leverVolume = TriggerBox(site->CreateChild("Lever"), glm::vec3(2.f));
    leverVolume->SetLocalPosition({3, 1, 0});
    lever = site->CreateChild("Pulley");
    handle = lever->CreateChild("Handle");
    // The handle hangs from the lever 1 m above its pivot, so it travels with the swing, and the
    // point the hand reaches for travels with it.
    handle->SetLocalPosition({0, 1, 0});
    door = site->CreateChild("Door");
    door->SetLocalPosition({0, 0, 10});
    // The box is 0.5 m thick around z = 10, so its near face is at 9.75. A walker that ends below
    // that value was stopped by the door.
    door->AddComponent<BoxCollider>()->size = {6, 4, 0.5f};
    SceneNode* view = site->CreateChild("DoorView");
    view->SetLocalPosition({0, 3, 4});
    auto mgrNode = e.CreateDetached("Pulleys");
    manager = mgrNode->AddComponent<managerPulleysDoors>();
    SceneNode* cam = mgrNode->CreateChild("CutAway");
    camera = cam->AddComponent<Camera>();
    manager->cameraGO = cam;
    pulley = leverVolume->AddComponent<pulley_trigger>();
    pulley->door = door;
    pulley->doorCamRef = view;
    pulley->pulley = lever;
    pulley->hand = handle;
    pulley->pManager = manager;
    roots.push_back(std::move(site));
    roots.push_back(std::move(mgrNode));
    e.AttachRoots(std::move(roots));
    // The player is made known before the wait below, during which the manager does its lookup.
    statics_::currentPlayer = Ref<SceneNode>(player);
    Seconds(1.2);  // the manager finds the player's hand after 1 s
  }
  void StandAtLever() {
    player->SetPosition(pulley->node()->position());
    Frames(3);
  }
  /// Where a character walking in small steps from z = 7 to z = 13 through the doorway ends.
  float WalkThroughDoorway() {
    player->SetPosition({0, 0, 7});
    Frames(2);
    // 120 steps of 0.05 m make the 6 m from z = 7 to z = 13. The steps are far shorter than the
    // door is thick, so the walker cannot jump across it.
    for (int i = 0; i < 120; ++i) player->SetPosition(MoveCharacter(*player, player->position() + glm::vec3(0, 0, 0.05f), 0.4f, 1.8f));
    return player->position().z;
  }

  SceneNode* player = nullptr;
  player_triggers1* reach = nullptr;
  SceneNode* lever = nullptr;
  SceneNode* handle = nullptr;
  SceneNode* door = nullptr;
  managerPulleysDoors* manager = nullptr;
  Camera* camera = nullptr;
  pulley_trigger* pulley = nullptr;
};

TEST_F(PulleyTest, APressSwingsTheLeverReachesForTheHandleThenOpensTheDoorAndASecondPressMidSwingIsRefused) {
  // The rest of the test depends on the manager having found this reach component during SetUp, so
  // it stops here if that failed.
  ASSERT_EQ(manager->pTriggers.Get(), reach);
  EXPECT_FALSE(manager->cameraGO->activeSelf());
  StandAtLever();
  KeyboardInput::TapKey("E");
  Frames(2);
  // canNotTrig marks a pull in progress and refuses further ones. stateUp flips when a press is
  // accepted, so it tells whether a press counted.
  EXPECT_TRUE(pulley->canNotTrig);
  EXPECT_FALSE(pulley->stateUp);
  EXPECT_TRUE(reach->actNow);
  EXPECT_EQ(reach->rightHandObj.Get(), handle);
  // The hand's target and its weight are read after one more frame, when the animator has been
  // given them.
  Frames(1);
  AnimatorHandle* animator = player->GetComponent<AnimatorHandle>();
  EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(IKGoal::RightHand), 1.f);
  EXPECT_NEAR(glm::distance(animator->GetIKPosition(IKGoal::RightHand), handle->position()), 0.f, 1e-5f);

  Seconds(0.8);  // about 0.85 s after the press
  EXPECT_NEAR(lever->localEulerAngles().x, 0.f, 1e-3f) << "the lever waits 1 s before swinging";
  KeyboardInput::TapKey("E");  // mid-swing: refused
  Frames(2);
  EXPECT_FALSE(pulley->stateUp);
  EXPECT_TRUE(pulley->canNotTrig);
  // The swing consists of a 1 s wait and a 1 s turn. Both flags are released at its end, and the
  // same moment places the camera and starts the door's own wait.
  Seconds(1.2);  // about 2.1 s: the swing has ended
  EXPECT_FALSE(pulley->canNotTrig);
  EXPECT_FALSE(reach->actNow);
  EXPECT_NEAR(lever->localEulerAngles().x, 40.f, 0.01f);
  EXPECT_TRUE(manager->cameraAct);
  EXPECT_TRUE(manager->cameraGO->activeSelf());
  EXPECT_NEAR(glm::distance(manager->cameraGO->position(), pulley->doorCamRef->position()), 0.f, 1e-5f);
  // The swing ended about 2 s after the press, so the 2 s wait of the door runs until about 4 s.
  // At 3.9 s it must still be down.
  Seconds(1.8);  // about 3.9 s
  EXPECT_NEAR(door->localPosition().y, 0.f, 1e-4f) << "the door waits 2 s";
  Seconds(2.7);  // about 6.6 s
  EXPECT_NEAR(door->localPosition().y, 7.46f, 1e-4f);
  EXPECT_TRUE(manager->cameraAct);
  EXPECT_LT(camera->fieldOfView, 60.f) << "the cut-away camera zooms in";
  Seconds(0.5);  // about 7.1 s: 5 s after it was placed
  EXPECT_FALSE(manager->cameraAct);
  EXPECT_FALSE(manager->cameraGO->activeSelf());
  // The field of view closes in from 100 towards 35. After 250 steps 99.6 % of the 65 degrees are
  // covered, which gives about 35.3.
  EXPECT_NEAR(camera->fieldOfView, 100.f - 65.f * 0.996f, 0.6f) << "about 250 steps of zoom";
}

TEST_F(PulleyTest, HoldingTheOnScreenActionButtonOpensOnceThenClosesWhenTheSwingEnds) {
  StandAtLever();
  // The button stays held until it is released below, so it is seen again at each physics step
  // while the first swing is still running.
  VirtualInput::PressButton("zAction");
  Seconds(1.9);
  EXPECT_FALSE(pulley->stateUp);
  EXPECT_TRUE(pulley->canNotTrig);
  // This makes 2.2 s, just past the end of the first swing, so the held button has started the
  // second one and stateUp has flipped back.
  Seconds(0.3);
  EXPECT_TRUE(pulley->stateUp) << "the held button is accepted again once the swing ended";
  VirtualInput::ReleaseButton("zAction");
  Seconds(7);
  // Angles are read from 0 to 360, so -40 degrees appears as 320.
  EXPECT_NEAR(lever->localEulerAngles().x, 320.f, 0.02f) << "the second swing goes to -40 degrees";
  EXPECT_NEAR(door->localPosition().y, 0.f, 1e-4f) << "closed again";
}

TEST_F(PulleyTest, AQuickTouchOfTheOnScreenButtonBetweenTwoStepsStillPullsTheLever) {
  StandAtLever();
  // Pressed and let go between two physics steps: never held at a step.
  VirtualInput::TapButton("zAction");
  // Confirms that the button is already up. The pull can then come only from a remembered touch,
  // not from a held button.
  ASSERT_FALSE(VirtualInput::GetButton("zAction"));
  Frames(2);
  EXPECT_FALSE(pulley->stateUp) << "the touch was seen by the next step";
  EXPECT_TRUE(pulley->canNotTrig);
}

TEST_F(PulleyTest, TheClosedDoorBlocksTheWayAndTheOpenOneDoesNot) {
  EXPECT_LT(WalkThroughDoorway(), 10.f - 0.25f);
  StandAtLever();
  KeyboardInput::TapKey("E");
  // The door arrives about 6.6 s after the press, so 7 s are enough for the whole sequence.
  Seconds(7);
  ASSERT_NEAR(door->localPosition().y, 7.46f, 1e-4f);
  EXPECT_NEAR(WalkThroughDoorway(), 13.f, 1e-4f);
  player->SetPosition({0, 0, -50});
  Frames(2);
  StandAtLever();
  KeyboardInput::TapKey("E");
  Seconds(7);
  EXPECT_LT(WalkThroughDoorway(), 10.f - 0.25f) << "closed again";
}

TEST_F(PulleyTest, WalksAreLedThroughTheDoorwayOnceTheDoorHasOpenedAndRoundTheWallOnceItHasClosed) {
  // A floor, and walls on both sides of the 6 m door out to 12 m from it.
  auto* floor = e.CreateNode("Ground")->AddComponent<NavMeshSurface>();
  floor->groundSize = {40, 40};
  floor->cellSize = 0.25f;
  // A wall is 9 m wide around x = 7.5 or -7.5, so it reaches from 3 m to 12 m. It meets the edge
  // of the door and leaves no gap beside it.
  for (float x : {-7.5f, 7.5f}) {
    SceneNode* wall = e.CreateNode("Wall");
    wall->SetPosition({x, 0, 10});
    auto* box = wall->AddComponent<BoxCollider>();
    box->center = {0, 2, 0};
    box->size = {9, 4, 0.5f};
  }
  // Lifts the door's box to stand on the floor from 0 to 4 m, like the walls. When the door is
  // open, the box is 7.46 m higher and clear of the path.
  door->GetComponent<BoxCollider>()->center = {0, 2, 0};
  // Gives -1 when there is no complete path, so a missing route cannot pass for a short one in the
  // comparisons below.
  auto way = [] {
    NavPath p = NavigationSystem::Current()->FindPath({0, 0, 7}, {0, 0, 13});
    return p.status == NavPathStatus::Complete ? p.Length() : -1.f;
  };
  const float closed = way();
  // The end of a wall is 12 m to the side and 3 m ahead, so going to it and on to the goal takes
  // at least 2 x 12.37 = 24.74 m.
  EXPECT_GT(closed, 2 * std::hypot(12.f, 3.f)) << "round a wall's end";
  StandAtLever();
  KeyboardInput::TapKey("E");
  Seconds(6.2);  // the door is still on its way
  EXPECT_NEAR(way(), closed, 0.01f) << "the mesh is made again once the door has arrived";
  Seconds(0.6);
  ASSERT_NEAR(door->localPosition().y, 7.46f, 1e-4f);
  // From z = 7 to z = 13 is 6 m, so a length near 6 leaves no room for a detour.
  EXPECT_NEAR(way(), 6.f, 0.05f) << "straight through";
  // The player has stood at the lever all along. Stepping away and back makes the second pull
  // start from a new entry.
  player->SetPosition({0, 0, -50});
  Frames(2);
  StandAtLever();
  KeyboardInput::TapKey("E");
  Seconds(7);
  ASSERT_NEAR(door->localPosition().y, 0.f, 1e-4f);
  EXPECT_NEAR(way(), closed, 0.01f) << "round again";
}

TEST_F(PulleyTest, ADoorOpensByItselfAfterTwoSeconds) {
  SceneNode* gate = e.CreateNode("Gate");
  SceneNode* hinge = e.CreateNode("Hinge");
  // Without Y the door is moved, and doorYUP is how far it rises. With Y set, as on the hinge,
  // doorYUP is an angle about the y axis.
  auto* lift = gate->AddComponent<doorOpen>();
  lift->door = gate;
  lift->doorYUP = 3;
  auto* swing = hinge->AddComponent<doorOpen>();
  swing->door = hinge;
  swing->doorYUP = 90;
  swing->Y = true;
  swing->time = 2;
  Seconds(1.9);
  EXPECT_NEAR(gate->localPosition().y, 0.f, 1e-5f);
  // At about 3.1 s the gate has arrived, while the hinge, which takes 2 s, is 1.1 s into its turn:
  // about half of its 90 degrees.
  Seconds(1.2);
  EXPECT_NEAR(gate->localPosition().y, 3.f, 1e-4f);
  EXPECT_NEAR(hinge->localEulerAngles().y, 45.f, 5.f);
  Seconds(1.2);
  EXPECT_NEAR(hinge->localEulerAngles().y, 90.f, 0.01f);
  // The hinge has turned but has not been lifted, so the two ways of opening do not mix.
  EXPECT_NEAR(hinge->localPosition().y, 0.f, 1e-5f);
}

// --- Spike traps -------------------------------------------------------------------------------

class SpikeTest : public InteractablesTest {
 protected:
  void SetUp() override {
    InteractablesTest::SetUp();
    e.time.fixedDeltaTime = 0.02f;
    SceneNode* trap = e.CreateNode("Trap");
    trap->SetPosition({0, 0, 0});
    spikesNode = trap->CreateChild("Spikes");
    // The trigger sits on the moving child, so it sinks and rises with the spikes while the trap
    // node stays in place.
    TriggerBox(spikesNode, {2, 1, 2});
    spikes = spikesNode->AddComponent<zSpikes>();
    spikes->yDOWN = -1;
    spikes->yUP = 0;
    spikes->downTime = 2;
    spikes->upTime = 3;
  }
  /// A character with two body parts (physics body and collision message each).
  CharacterBase* Character(const std::string& name, glm::vec3 at) {
    SceneNode* root = e.CreateNode(name);
    root->SetPosition(at);
    auto* c = root->AddComponent<CharacterBase>();
    root->AddComponent<Ragdoll>();
    // The colliders are on the parts and not on the root, so one character causes two entries.
    // This is what tests that a second entry in the same step is ignored.
    for (const char* part : {"Leg", "Arm"}) {
      SceneNode* n = root->CreateChild(part);
      n->AddComponent<SphereCollider>()->radius = 0.2f;
      auto* body = n->AddComponent<Rigidbody>();
      // The part must not fall or be pushed, so that it is carried along when a test moves the
      // root.
      body->isKinematic = true;
      body->useGravity = false;
      n->AddComponent<CollisionMessage>();
    }
    return c;
  }

  SceneNode* spikesNode = nullptr;
  zSpikes* spikes = nullptr;
};

TEST_F(SpikeTest, TheSpikesStayUpSinkStayDownAndRiseForever) {
  struct Sample {
    double at;  // seconds since the start
    float y;
  };
  // Up 3 s, sink 1 s, down 2 s, rise 1 s: a 7 s cycle.
  const Sample samples[] = {{2.9, 0.f}, {3.5, -0.5f}, {4.1, -1.f}, {5.9, -1.f}, {6.5, -0.5f},
                            {7.1, 0.f}, {9.9, 0.f},   {10.5, -0.5f}, {13.5, -0.5f}};
  double now = 0;
  for (const Sample& s : samples) {
    // Sample times count from the start, so the run advances by the difference. The sample at 10.5
    // s equals the one at 3.5 s because a whole cycle of 7 s lies between them.
    Seconds(s.at - now);
    now = s.at;
    // The spikes move 1 unit per second, about 0.017 per frame, so the tolerance forgives one
    // frame of delay but not two.
    EXPECT_NEAR(spikesNode->localPosition().y, s.y, 0.03f) << "at " << s.at << " s";
  }
}

TEST_F(SpikeTest, TheFirstCharacterIsPinnedAndKilledAfterAShortMomentAndNobodyElse) {
  CharacterBase* victim = Character("Victim", {0, 0, 20});
  CharacterBase* second = Character("Second", {4, 0, 20});
  // The fraction shows how the damage is worked out: the whole part, 37, is taken away and 0.6 is
  // left.
  victim->currentHealth = 37.6f;
  Frames(2);
  // The parts are given some speed so that the zero velocity checked later proves they were
  // stopped by the trap.
  for (Rigidbody* b : victim->node()->GetComponentsInChildren<Rigidbody>()) b->velocity = {1, 0, 0};
  // Both body parts of the victim enter in the same step: one is handled.
  victim->node()->SetPosition({0, 0, 0});
  Frames(2);
  EXPECT_TRUE(spikes->inConect);
  ASSERT_NE(spikes->impaled.Get(), nullptr);
  // What is held is one body part, not the root, so the victim is found as its parent.
  EXPECT_EQ(spikes->impaled->parent(), victim->node());
  for (Rigidbody* b : victim->node()->GetComponentsInChildren<Rigidbody>()) EXPECT_EQ(b->velocity, glm::vec3(0.f));
  EXPECT_FLOAT_EQ(victim->currentHealth, 37.6f) << "not yet";
  // The damage comes a short time after the entry: health was untouched after two frames and has
  // changed by now.
  Seconds(0.15);
  EXPECT_NEAR(victim->currentHealth, 0.6f, 1e-4f) << "health changed by -37 (truncated)";

  victim->node()->SetPosition({0, 0, 20});
  Frames(2);
  // once is cleared when the victim leaves, but inConect stays set. The second character therefore
  // sets once again and still keeps its health.
  EXPECT_FALSE(spikes->once);
  second->node()->SetPosition({0, 0, 0});
  Seconds(0.5);
  EXPECT_FLOAT_EQ(second->currentHealth, 100.f) << "a trap takes one victim";
  EXPECT_TRUE(spikes->once);
}

TEST_F(SpikeTest, ThingsWithoutABodyOrACollisionMessagePassUnharmed) {
  SceneNode* crate = e.CreateNode("Crate");
  crate->SetPosition({0, 0, 20});
  // The crate has a collider alone. The other object below also has a body but no collision
  // message, so the two fail different conditions.
  crate->AddComponent<SphereCollider>()->radius = 0.3f;
  SceneNode* thrown = e.CreateNode("Thrown");
  thrown->SetPosition({0, 0, 25});
  thrown->AddComponent<SphereCollider>()->radius = 0.3f;
  thrown->AddComponent<Rigidbody>()->isKinematic = true;
  CharacterBase* later = Character("Later", {0, 0, 30});
  Frames(2);
  for (SceneNode* n : {crate, thrown}) {
    n->SetPosition({0, 0, 0});
    Frames(2);
    EXPECT_FALSE(spikes->inConect) << n->name;
    // Had either object set a flag, the trap would count as used and the character that comes
    // later would survive.
    EXPECT_FALSE(spikes->once) << n->name << " leaves the entry for a body part";
  }
  later->node()->SetPosition({0, 0, 0});
  Seconds(0.2);
  EXPECT_TRUE(spikes->inConect);
  // A health of 100 has no fraction, so the truncated damage takes all of it, unlike the 37.6 of
  // the earlier victim.
  EXPECT_TRUE(later->dead());
}

}  // namespace
