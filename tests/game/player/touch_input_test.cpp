// The on-screen controls read once per physics step, and the character's input taking them.
#include "game/player/touch_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/character.h"
#include "platform/packages/joystick.h"

using namespace campus;
using Z = inputManagerZ_Touch;

namespace {

// Feeds values in through VirtualInput or the touch component's own methods, runs the engine for a
// while, and judges the result by the frames the character's input produced. The hook set in SetUp
// copies each MeleeInputFrame into seen, so a test can check the latest one or count over its
// whole run.
class TouchInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    e.time.fixedDeltaTime = 0.02f;
    auto p = e.CreateDetached("Player");
    p->tag = "Player";
    controller = p->AddComponent<ThirdPersonController>();
    input = p->AddComponent<MeleeInput>();
    auto m = e.CreateDetached("Controls");
    touch = m->AddComponent<inputManagerZ_Touch>();
    std::vector<std::unique_ptr<SceneNode>> roots;
    roots.push_back(std::move(p));
    roots.push_back(std::move(m));
    e.AttachRoots(std::move(roots));
    // What the character's input is about to do, frame by frame, after the touch values joined.
    hook = MeleeInput::AddInputHook([this](MeleeInput&, MeleeInputFrame& f) {
      seen.push_back(f);
      // Pushed together with seen, so index i in both vectors means the same frame; the lock test
      // pairs them that way.
      seenAt.push_back(e.time.time);
    });
  }
  // The hook holds this fixture's address, so it must go before the fixture does.
  void TearDown() override { MeleeInput::RemoveInputHook(hook); }
  void Seconds(double s) {
    // The small slack keeps a rounding error from adding a frame: three ticks of 1/60 s should
    // satisfy Seconds(0.05) even if their sum falls a hair short.
    const double end = e.time.time + s - 1e-9;
    while (e.time.time < end) e.Tick(1.f / 60);
  }
  template <class F>
  int count(F f) const {
    int n = 0;
    for (const MeleeInputFrame& x : seen) n += f(x) ? 1 : 0;
    return n;
  }

  Engine e;
  ThirdPersonController* controller = nullptr;
  MeleeInput* input = nullptr;
  inputManagerZ_Touch* touch = nullptr;
  HookId hook = 0;
  std::vector<MeleeInputFrame> seen;
  std::vector<double> seenAt;
};

TEST_F(TouchInputTest, CameraAxesAreScaledBySensitivityAndIgnoredWhenLockedOrOnKeyboard) {
  struct Case {
    float stick, sensitivity, expected;
  };
  // Expected is stick * sensitivity / 100, for example -0.4 * 50 / 100 = -0.2. The Y axis gets the
  // opposite sign, so swapped axes would show.
  for (const Case& c : {Case{1.f, 50, 0.5f}, Case{-0.4f, 50, -0.2f}, Case{1.f, 80, 0.8f}, Case{0.5f, 0, 0.f}}) {
    touch->sensitivityX = c.sensitivity;
    touch->sensitivityY = c.sensitivity;
    VirtualInput::SetAxis("zMouseX", c.stick);
    VirtualInput::SetAxis("zMouseY", -c.stick);
    Seconds(0.05);
    EXPECT_FLOAT_EQ(Z::axis_mouseX.get(), c.expected) << c.stick << " at " << c.sensitivity;
    EXPECT_FLOAT_EQ(Z::axis_mouseY.get(), -c.expected);
    EXPECT_FLOAT_EQ(seen.back().camera.x, c.expected);
  }
  touch->sensitivityX = 50;
  VirtualInput::SetAxis("zMouseX", 1.f);
  Seconds(0.05);
  const float yaw = controller->cameraYaw;
  Seconds(0.5);
  EXPECT_GT(controller->cameraYaw, yaw + 1.f) << "the touch axis turns the camera";
  input->lockCameraInput = true;
  const float locked = controller->cameraYaw;
  Seconds(0.5);
  EXPECT_FLOAT_EQ(controller->cameraYaw, locked);
  // Unlocked before the mode changes, with the stick still at 1, so that only keyboard mode can be
  // what holds the yaw in the next check.
  input->lockCameraInput = false;
  Z::inputType_ = inputType::keyboard;
  Seconds(0.5);
  EXPECT_FLOAT_EQ(controller->cameraYaw, locked) << "keyboard mode uses the package's own axes";
  EXPECT_EQ(seen.back().camera.x, 0.f);
}

TEST_F(TouchInputTest, AHeldLockButtonRaisesARequestEveryHalfSecond) {
  VirtualInput::PressButton("zLock");
  // Held for 1.2 s, requests fall near 0, 0.5 and 1.0. The next would be due near 1.5, so the
  // extra second after the release shows that it does not come.
  Seconds(1.2);
  VirtualInput::ReleaseButton("zLock");
  Seconds(1.0);
  std::vector<double> at;
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i].lockOn) at.push_back(seenAt[i]);
  ASSERT_EQ(at.size(), 3u);
  // The release of the lock waits for the delayed call, then for the next physics step.
  EXPECT_NEAR(at[0], 0.0, 0.05);
  EXPECT_NEAR(at[1], 0.5, 0.1);
  EXPECT_NEAR(at[2], 1.0, 0.1);
}

TEST_F(TouchInputTest, AJumpPressedBetweenPhysicsStepsIsTakenOnceAndASprintPressOnceEvenIfHeld) {
  // Short frames: most run no physics step.
  auto tick = [this](int n) {
    for (int i = 0; i < n; ++i) e.Tick(0.004f);
  };
  tick(5);
  VirtualInput::PressButton("zJump");
  // The press lasts a single 0.004 s frame, while a physics step spans five. It has to be
  // remembered until the next step, and the 20 frames after it, about four steps, would expose a
  // repeat.
  tick(1);
  VirtualInput::ReleaseButton("zJump");
  tick(20);
  EXPECT_EQ(count([](const MeleeInputFrame& f) { return f.jump; }), 1);

  touch->zButton_sprintDown();
  Seconds(1.0);  // held
  EXPECT_EQ(count([](const MeleeInputFrame& f) { return f.sprintStart; }), 1);
  EXPECT_TRUE(controller->isSprinting);
  touch->zButton_sprintClick();
  EXPECT_TRUE(Z::bSprint.get());
  touch->zButton_sprintUp();
  EXPECT_FALSE(Z::bSprint.get());
}

TEST_F(TouchInputTest, HeldButtonsFollowTheControlsAndBlockNeedsStamina) {
  struct Case {
    const char* button;
    bool MeleeInputFrame::*flag;
    // False only for zAttack1. zAttack2 drives the same weakAttack flag in both modes, so the flag
    // itself still works on keyboard.
    bool keyboardToo;
  };
  const Case cases[] = {{"zAttack1", &MeleeInputFrame::weakAttack, false},
                        {"zAttack2", &MeleeInputFrame::weakAttack, true},
                        {"zBlock", &MeleeInputFrame::block, true},
                        {"zAction", &MeleeInputFrame::action, true}};
  for (inputType mode : {inputType::mobile, inputType::keyboard}) {
    Z::inputType_ = mode;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.button) + (mode == inputType::mobile ? " mobile" : " keyboard"));
      VirtualInput::PressButton(c.button);
      Seconds(0.1);
      EXPECT_EQ(seen.back().*c.flag, mode == inputType::mobile || c.keyboardToo);
      VirtualInput::ReleaseButton(c.button);
      Seconds(0.1);
      EXPECT_FALSE(seen.back().*c.flag);
    }
  }
  controller->stamina = 0;
  // With recovery left on, stamina could climb above 0 during the wait and allow the block. The
  // loop above showed zBlock working in this same keyboard mode.
  controller->staminaRecovery = 0;
  VirtualInput::PressButton("zBlock");
  Seconds(0.1);
  EXPECT_FALSE(seen.back().block) << "no stamina, no block";
  VirtualInput::ReleaseButton("zBlock");
}

}  // namespace
