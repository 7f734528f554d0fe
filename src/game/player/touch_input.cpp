#include "game/player/touch_input.h"

#include "game/core/characterProfile.h"
#include "platform/engine/log.h"
#include "platform/packages/joystick.h"
#include "platform/packages/melee_input.h"
#include "platform/packages/third_person.h"

using Z = inputManagerZ_Touch;

namespace {

// The game's additions to the character's input component: the touch values join the package's
// own inputs before the other additions (the profile's counters) look at the frame.
const bool linked = [] {
  campus::MeleeInput::AddInputSourceHook([](campus::MeleeInput& input, campus::MeleeInputFrame& f) {
    const bool mobile = Z::inputType_.get() == inputType::mobile;
    // The component zeroes the camera itself while its camera-input lock is on.
    if (mobile) f.camera = {Z::axis_mouseX.get(), Z::axis_mouseY.get()};
    if (mobile && Z::attack1.get()) f.weakAttack = true;
    if (Z::attack2.get()) f.weakAttack = true;
    campus::ThirdPersonController* c = input.controller();
    f.block = (f.block || Z::button_block()) && (!c || c->stamina > 0);
    if (Z::bJump.get()) {
      f.jump = true;
      Z::bJump = false;
    }
    if (Z::bSprint.get()) {
      f.sprintStart = true;
      Z::bSprint = false;
    }
    if (Z::Lock_button_.get()) {
      f.lockOn = true;
      Z::Lock_button_ = false;
    }
    if (Z::bAction.get()) f.action = true;
  });
  return true;
}();

}  // namespace

CAMPUS_DEFINE_RECORD(touchInputs) {
  CAMPUS_FIELD(mouseInputX);
  CAMPUS_FIELD(mouseInputY);
  CAMPUS_FIELD(moveInputX);
  CAMPUS_FIELD(moveInputY);
  CAMPUS_FIELD(attackButton_1);
  CAMPUS_FIELD(attackButton_2);
  CAMPUS_FIELD(blockButton);
  CAMPUS_FIELD(actionButton);
  CAMPUS_FIELD(jumpButton);
  CAMPUS_FIELD(lockButton);
  CAMPUS_FIELD(sprintButton);
}

CAMPUS_DEFINE_TYPE(inputManagerZ_Touch) {
  CAMPUS_FIELD(touchInputs_);
  CAMPUS_FIELD(setThisInput);
  CAMPUS_FIELD(sensitivityX);
  CAMPUS_FIELD(sensitivityY);
  CAMPUS_FIELD(_vThirdPerson);
  CAMPUS_FIELD(canChangeLock);
  CAMPUS_OP(zButton_sprintDown);
  CAMPUS_OP(zButton_sprintUp);
  CAMPUS_OP(zButton_sprintClick);
  CAMPUS_OP(ccl);
}

void inputManagerZ_Touch::Created() {
  (void)linked;
  inputType_ = setThisInput;
}

void inputManagerZ_Touch::PhysicsStep() {
  using campus::VirtualInput;
  const touchInputs& n = touchInputs_;
  axis_mouseX = VirtualInput::GetAxis(n.mouseInputX) * sensitivityX / 100.f;
  axis_mouseY = VirtualInput::GetAxis(n.mouseInputY) * sensitivityY / 100.f;
  attack1 = VirtualInput::GetButton(n.attackButton_1);
  attack2 = VirtualInput::GetButton(n.attackButton_2);
  bAction = VirtualInput::GetButton(n.actionButton);
  // A jump press stays until the character's input takes it: a frame may run several steps
  // or none, and neither may lose or repeat the jump.
  if (VirtualInput::GetButtonDown(n.jumpButton)) bJump = true;
  if (VirtualInput::GetButton(n.lockButton) && !canChangeLock) {
    canChangeLock = true;
    Lock_button_ = true;
    InvokeLater("ccl", lockRepeat);
  }
}

bool inputManagerZ_Touch::button_block() { return campus::VirtualInput::GetButton(blockB.get()); }

void inputManagerZ_Touch::zButton_sprintDown() {
  bSprint = true;
  campus::Log::Info("inputManagerZ_Touch: sprint button    down!");
}

void inputManagerZ_Touch::zButton_sprintUp() { bSprint = false; }

void inputManagerZ_Touch::zButton_sprintClick() { bSprint = !bSprint.get(); }

void inputManagerZ_Touch::ccl() { canChangeLock = false; }

bool inputManagerZ_Touch::button_sprintExp123() {
  const std::string& name = sprintButtonS.get();
  if (campus::VirtualInput::GetButtonDown(name) && !bSprint.get())
    bSprint = true;
  else if (campus::VirtualInput::GetButtonUp(name) && bSprint.get())
    bSprint = false;
  else
    bSprint = false;
  return false;
}
