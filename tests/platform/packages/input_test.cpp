// Virtual joystick and keyboard inputs (one-frame down/up flags) and the character input
// component with its hooks.

#include <functional>
#include <string>
#include <vector>

#include "package_test_support.h"
#include "platform/packages/character.h"
#include "platform/packages/joystick.h"
#include "platform/packages/keyboard.h"

namespace pkgtest {

/// Records in every Frame what a reader of one named input sees.
class InputProbe : public campus::Component {
  CAMPUS_TYPE(InputProbe, campus::Component)

 public:
  std::function<void()> onFrame;
  std::vector<std::string> seen;  // "held/down/up" per frame, as 0/1 digits
  std::function<std::string()> read;
  void Frame() override {
    if (onFrame) onFrame();
    if (read) seen.push_back(read());
  }
};

/// Records what a reader sees in every physics step, tagged with the frame it ran in.
class StepProbe : public campus::Component {
  CAMPUS_TYPE(StepProbe, campus::Component)

 public:
  std::vector<std::string> seen;  // "frame:down" per physics step
  std::function<bool()> read;
  // A frame may hold no physics step or several, so the frame number is stored: "5:1" is a step in
  // frame 5 that saw the flag set.
  void PhysicsStep() override {
    if (read) seen.push_back(std::to_string(campus::engine().time.frameCount) + ":" + (read() ? "1" : "0"));
  }
};

}  // namespace pkgtest

CAMPUS_DEFINE_TYPE_AS(pkgtest::InputProbe, InputProbe) {}
CAMPUS_DEFINE_TYPE_AS(pkgtest::StepProbe, StepProbe) {}

namespace pkgtest {
namespace {

using campus::KeyboardInput;
using campus::VirtualInput;

/// The same one-frame semantics hold for the joystick's buttons and the keyboard's keys.
struct InputKind {
  const char* what;
  // Static functions of two separate classes are held as std::function, so one test body can run
  // against either.
  std::function<void(const std::string&)> press, release;
  std::function<bool(const std::string&)> held, down, up;
};

class OneFrameFlags : public PackageTest, public ::testing::WithParamInterface<InputKind> {
 protected:
  InputProbe* Probe(const std::string& name) {
    auto* probe = engine.CreateNode("Probe")->AddComponent<InputProbe>();
    const InputKind k = GetParam();
    // Name and functions are captured by value, since the lambda lives on in the component after
    // this method returns. The digits stand for held, down and up: "110" is an input newly
    // pressed.
    probe->read = [k, name] {
      return std::string(k.held(name) ? "1" : "0") + (k.down(name) ? "1" : "0") + (k.up(name) ? "1" : "0");
    };
    return probe;
  }
};

TEST_P(OneFrameFlags, PressBetweenFramesIsDownForExactlyTheNextFrame) {
  const InputKind& k = GetParam();
  InputProbe* probe = Probe("zJump");
  Frames(1);
  k.press("zJump");
  EXPECT_TRUE(k.down("zJump"));
  Frames(2);
  k.release("zJump");
  Frames(2);
  // Frame by frame: idle, pressed, held, released, idle. Up, like down, shows for one frame, and
  // held is already 0 in it.
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"000", "110", "100", "001", "000"})) << k.what;
}

TEST_P(OneFrameFlags, PressInsideAFrameLastsUntilTheEndOfTheNext) {
  const InputKind& k = GetParam();
  InputProbe* probe = Probe("zAttack1");
  int frame = 0;
  auto* presser = engine.CreateNode("Presser")->AddComponent<InputProbe>();
  presser->onFrame = [&] {
    // Pressed in frame 2, after the probe has read. If down ended with frame 2, a component that
    // runs earlier would miss the press; the flag therefore lasts through frame 3.
    if (++frame == 2) k.press("zAttack1");
  };
  Frames(4);
  // The probe runs before the presser: it sees the press in the frame after it was made.
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"000", "000", "110", "100"})) << k.what;
}

TEST_P(OneFrameFlags, TapIsDownAndUpInOneFrameAndRepeatPressesDoNotRepeatDown) {
  const InputKind& k = GetParam();
  InputProbe* probe = Probe("zLock");
  // Press and release between two frames still leave both flags for the next one: held 0, down 1,
  // up 1, so short taps are not lost.
  k.press("zLock");
  k.release("zLock");
  Frames(1);
  k.press("zLock");
  Frames(1);
  k.press("zLock");  // already held: no new down
  Frames(1);
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"011", "110", "100"})) << k.what;
}

TEST_P(OneFrameFlags, APressOrReleaseMadeOnFramesWithoutAPhysicsStepIsSeenByTheNextStep) {
  const InputKind& k = GetParam();
  // Ticks are chosen against this step: 0.02 gives one step, four of 0.005 give one in the fourth,
  // two of 0.01 give one in the second. Steps thus fall in frames 1, 5, 6 and 8.
  engine.time.fixedDeltaTime = 0.02f;
  auto* probe = engine.CreateNode("Steps")->AddComponent<StepProbe>();
  probe->read = [k] { return k.down("zJump"); };
  auto* ups = engine.CreateNode("Ups")->AddComponent<StepProbe>();
  ups->read = [k] { return k.up("zJump"); };
  engine.Tick(0.02f);  // frame 1: one step
  k.press("zJump");
  engine.Tick(0.005f);  // frames 2-4: too short for a step, the frame flag ends unseen by steps
  engine.Tick(0.005f);
  engine.Tick(0.005f);
  // The same call answers by caller: false here because the frame flag is over, yet true inside
  // the step of frame 5, which is the first since the press.
  EXPECT_FALSE(k.down("zJump")) << k.what << ": frame readers keep their one frame";
  engine.Tick(0.005f);  // frame 5: the step that sees the press
  engine.Tick(0.02f);   // frame 6: one step, the press is old
  k.release("zJump");
  engine.Tick(0.01f);  // frame 7: no step
  engine.Tick(0.01f);  // frame 8: the step that sees the release
  // Frames 2, 3, 4 and 7 have no entry. Frame 6 reads 0, so a press is not given to a second step.
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"1:0", "5:1", "6:0", "8:0"})) << k.what;
  EXPECT_EQ(ups->seen, (std::vector<std::string>{"1:0", "5:0", "6:0", "8:1"})) << k.what;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OneFrameFlags,
    ::testing::Values(InputKind{"joystick", &VirtualInput::PressButton, &VirtualInput::ReleaseButton,
                                &VirtualInput::GetButton, &VirtualInput::GetButtonDown, &VirtualInput::GetButtonUp},
                      InputKind{"keyboard", &KeyboardInput::PressKey, &KeyboardInput::ReleaseKey, &KeyboardInput::GetKey,
                                &KeyboardInput::GetKeyDown, &KeyboardInput::GetKeyUp}));

class InputTest : public PackageTest {};

TEST_F(InputTest, JoystickComponentsDriveNamedInputsAndLetGoWhenDisabled) {
  campus::SceneNode* ui = engine.CreateNode("UI");
  auto* stick = ui->AddComponent<campus::JoystickStick>();
  auto* button = ui->AddComponent<campus::JoystickButton>();
  button->buttonName = "zSprint";
  std::string reason;
  ASSERT_TRUE(campus::InvokeOp(stick, "SetX", campus::Arg(0.75), reason)) << reason;
  ASSERT_TRUE(campus::InvokeOp(button, "Press", campus::Arg(), reason)) << reason;
  EXPECT_FLOAT_EQ(VirtualInput::GetAxis("Horizontal"), 0.75f);
  EXPECT_TRUE(VirtualInput::GetButtonDown("zSprint"));
  Frames(1);
  EXPECT_FALSE(VirtualInput::GetButtonDown("zSprint"));
  EXPECT_TRUE(VirtualInput::GetButton("zSprint"));
  // Deactivating the node must let go of what its components hold; otherwise the class-level
  // button and axis would stay set with no component left to release them.
  ui->SetActive(false);
  EXPECT_FALSE(VirtualInput::GetButton("zSprint"));
  EXPECT_TRUE(VirtualInput::GetButtonUp("zSprint"));
  EXPECT_FLOAT_EQ(VirtualInput::GetAxis("Horizontal"), 0.f);
  EXPECT_FLOAT_EQ(VirtualInput::GetAxis("nothing"), 0.f);
}

TEST_F(InputTest, InputStateIsClassLevelAndResetByANewProcess) {
  VirtualInput::PressButton("zAction");
  KeyboardInput::PressKey("E");
  // Constructing an engine is what resets the static input state, even while the fixture's own
  // engine still exists.
  campus::Engine fresh;
  EXPECT_FALSE(VirtualInput::GetButton("zAction"));
  EXPECT_FALSE(KeyboardInput::GetKey("E"));
}

class MeleeInputTest : public PackageTest {
 protected:
  void SetUp() override {
    player = engine.CreateNode("Player");
    player->tag = "Player";
    controller = player->AddComponent<campus::ThirdPersonController>();
    input = player->AddComponent<campus::MeleeInput>();
    enemy = engine.CreateNode("Enemy")->AddComponent<campus::CharacterBase>();
    enemy->node()->SetPosition({0, 0, 1});
  }
  campus::SceneNode* player = nullptr;
  campus::ThirdPersonController* controller = nullptr;
  campus::MeleeInput* input = nullptr;
  campus::CharacterBase* enemy = nullptr;
};

TEST_F(MeleeInputTest, DownFlagsActOnceAndLockedInputReadsNothing) {
  input->attackDown = true;  // as the terminal front end sets it
  Frames(1);
  EXPECT_EQ(controller->attackCount, 1);
  EXPECT_FALSE(input->attackDown) << "down flags last one frame";
  // One second is longer than the attack recovery, so a flag left set would show as a second
  // attack.
  Seconds(1);
  EXPECT_EQ(controller->attackCount, 1);

  // Three sources are set together, the component's attack flag, its moveInput and a key; with
  // lockInput none leads to an attack or a step.
  input->lockInput = true;
  input->attackDown = true;
  input->moveInput = {0, 1};
  KeyboardInput::PressKey("W");
  Seconds(0.5);
  EXPECT_EQ(controller->attackCount, 1);
  EXPECT_NEAR(player->position().z, 0, 1e-4);
  KeyboardInput::ReleaseKey("W");
}

TEST_F(MeleeInputTest, KeysAndVirtualButtonsAreSources) {
  KeyboardInput::TapKey("J");
  Frames(1);
  EXPECT_EQ(controller->attackCount, 1);
  Seconds(1);
  input->attackButton = "zAttack1";
  VirtualInput::TapButton("zAttack1");
  Frames(1);
  EXPECT_EQ(controller->attackCount, 2);

  // Unlike the down flags, blockHeld is a level: the block follows it on and off, each within one
  // frame.
  input->blockHeld = true;
  Frames(1);
  EXPECT_TRUE(controller->isBlocking);
  input->blockHeld = false;
  Frames(1);
  EXPECT_FALSE(controller->isBlocking);

  VirtualInput::SetAxis("Vertical", 1.f);
  Seconds(1);
  EXPECT_NEAR(player->position().z, controller->walkSpeed, 0.1);
  VirtualInput::SetAxis("Vertical", 0.f);
}

TEST_F(MeleeInputTest, SprintStartsOnPressAndStopsOnRelease) {
  input->Press("sprint");
  Frames(1);
  EXPECT_TRUE(controller->isSprinting);
  // No further press is sent: sprint lasts until the release, not just for the frame of the press.
  Frames(5);
  EXPECT_TRUE(controller->isSprinting);
  input->Release("sprint");
  Frames(1);
  EXPECT_FALSE(controller->isSprinting);
}

TEST_F(MeleeInputTest, InputHooksSeeTheFrameBeforeItIsApplied) {
  // A game addition: a touch button counted and turned into a weak attack, camera from touch.
  int counted = 0;
  // The hook gets the collected input before it reaches the controller and may change it. It asks
  // CanAttack first, so counted rises only in frames where the attack is really made; the two
  // totals are then equal.
  auto id = campus::MeleeInput::AddInputHook([&](campus::MeleeInput& in, campus::MeleeInputFrame& f) {
    if (VirtualInput::GetButton("zAttack1") && in.controller()->CanAttack()) {
      ++counted;
      f.weakAttack = true;
    }
    f.camera = {1.f, 0.f};
  });
  OnTearDown([id] { campus::MeleeInput::RemoveInputHook(id); });
  VirtualInput::PressButton("zAttack1");
  Seconds(1.0);
  VirtualInput::ReleaseButton("zAttack1");
  EXPECT_EQ(counted, controller->attackCount);
  EXPECT_EQ(controller->attackCount, 2) << "held: one attack per recovery time";
  // The hook's camera x of 1, held for one second, turns the view by about cameraTurnSpeed; the
  // tolerance covers frame rounding.
  EXPECT_NEAR(controller->cameraYaw, input->cameraTurnSpeed, 3);

  // The hook keeps writing f.camera, so the lock has to take effect after the hooks have run.
  input->lockCameraInput = true;
  const float yaw = controller->cameraYaw;
  Frames(10);
  EXPECT_FLOAT_EQ(controller->cameraYaw, yaw) << "camera lock ignores the hook's camera";
}

TEST_F(MeleeInputTest, UnknownInputNamesAreReported) {
  const std::size_t before = campus::Log::Size();
  input->Press("fly");
  ASSERT_GT(campus::Log::Size(), before);
  EXPECT_NE(campus::Log::Entries().back().message.find("no input named \"fly\""), std::string::npos);
}

TEST_F(MeleeInputTest, LockOnToggleTakesTheNearestListedTarget) {
  auto* lock = player->AddComponent<campus::LockOn>();
  // tagsToDetect has not been set at this point, so the default list has to contain "Enemy".
  enemy->node()->tag = "Enemy";
  input->Tap("lockOn");
  Frames(1);
  EXPECT_TRUE(lock->isLockingOn);
  EXPECT_EQ(lock->currentTarget.Get(), enemy->node());
  // The list is checked again while locked on, not just at the toggle, so the target is dropped
  // within a frame.
  lock->tagsToDetect = {"EnemyM"};
  Frames(1);
  EXPECT_FALSE(lock->isLockingOn) << "a target no longer listed is let go";
}

}  // namespace
}  // namespace pkgtest
