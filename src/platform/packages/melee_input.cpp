/*
 * Merges flag fields, keyboard keys and virtual controls into one MeleeInputFrame per frame and
 * applies it to the character. Frame runs the steps in a fixed order: Gather, source hooks, input
 * hooks, Apply, then clearing the down flags. Hooks change the gathered frame rather than the
 * controller, so what they leave in it is what Apply acts on. The hook lists are shared by all
 * MeleeInput components.
 */
#include "platform/packages/melee_input.h"

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/joystick.h"
#include "platform/packages/keyboard.h"
#include "platform/packages/melee.h"
#include "platform/packages/third_person.h"

namespace campus {

CAMPUS_DEFINE_TYPE(MeleeInput) {
  CAMPUS_FIELD(lockInput);
  CAMPUS_FIELD(lockCameraInput);
  CAMPUS_FIELD(moveInput);
  CAMPUS_FIELD(cameraInput);
  CAMPUS_FIELD(attackHeld);
  CAMPUS_FIELD(attackDown);
  CAMPUS_FIELD(strongAttackDown);
  CAMPUS_FIELD(sprintHeld);
  CAMPUS_FIELD(sprintDown);
  CAMPUS_FIELD(jumpDown);
  CAMPUS_FIELD(blockHeld);
  CAMPUS_FIELD(lockOnDown);
  CAMPUS_FIELD(actionHeld);
  CAMPUS_FIELD(actionDown);
  CAMPUS_FIELD(attackKey);
  CAMPUS_FIELD(strongAttackKey);
  CAMPUS_FIELD(blockKey);
  CAMPUS_FIELD(sprintKey);
  CAMPUS_FIELD(jumpKey);
  CAMPUS_FIELD(lockOnKey);
  CAMPUS_FIELD(actionKey);
  CAMPUS_FIELD(forwardKey);
  CAMPUS_FIELD(backKey);
  CAMPUS_FIELD(leftKey);
  CAMPUS_FIELD(rightKey);
  CAMPUS_FIELD(horizontalAxis);
  CAMPUS_FIELD(verticalAxis);
  CAMPUS_FIELD(cameraXAxis);
  CAMPUS_FIELD(cameraYAxis);
  CAMPUS_FIELD(attackButton);
  CAMPUS_FIELD(strongAttackButton);
  CAMPUS_FIELD(blockButton);
  CAMPUS_FIELD(sprintButton);
  CAMPUS_FIELD(jumpButton);
  CAMPUS_FIELD(lockOnButton);
  CAMPUS_FIELD(actionButton);
  CAMPUS_FIELD(cameraTurnSpeed);
  CAMPUS_FIELD(actionActive);
  CAMPUS_FIELD(onAction);
  CAMPUS_FIELD(iFlg);
  CAMPUS_FIELD(iFlgS);
  CAMPUS_OP(Press);
  CAMPUS_OP(Release);
  CAMPUS_OP(Tap);
  CAMPUS_OP(SetLockInput);
}

HookList<MeleeInput&, MeleeInputFrame&>& MeleeInput::InputHooks() {
  // A function-local static is built on first use, so a hook can be added even during static
  // initialization of another source file.
  static HookList<MeleeInput&, MeleeInputFrame&> hooks;
  return hooks;
}

HookId MeleeInput::AddInputHook(std::function<void(MeleeInput&, MeleeInputFrame&)> hook) {
  return InputHooks().Add(std::move(hook));
}

void MeleeInput::RemoveInputHook(HookId id) { InputHooks().Remove(id); }

HookList<MeleeInput&, MeleeInputFrame&>& MeleeInput::SourceHooks() {
  static HookList<MeleeInput&, MeleeInputFrame&> hooks;
  return hooks;
}

HookId MeleeInput::AddInputSourceHook(std::function<void(MeleeInput&, MeleeInputFrame&)> hook) {
  return SourceHooks().Add(std::move(hook));
}

void MeleeInput::RemoveInputSourceHook(HookId id) { SourceHooks().Remove(id); }

ThirdPersonController* MeleeInput::controller() const { return GetComponent<ThirdPersonController>(); }

namespace {
// An empty name means the input is unassigned and reads as not pressed, without a table lookup.
bool KeyHeld(const std::string& k) { return !k.empty() && KeyboardInput::GetKey(k); }
bool KeyDown(const std::string& k) { return !k.empty() && KeyboardInput::GetKeyDown(k); }
bool ButtonHeld(const std::string& b) { return !b.empty() && VirtualInput::GetButton(b); }
bool ButtonDown(const std::string& b) { return !b.empty() && VirtualInput::GetButtonDown(b); }
float AxisOf(const std::string& a) { return a.empty() ? 0.f : VirtualInput::GetAxis(a); }
}  // namespace

// Strong attack, jump and lock-on have no held state, so pressing them sets just the one-frame
// flag.
void MeleeInput::Press(const std::string& input) {
  if (input == "attack") attackHeld = attackDown = true;
  else if (input == "strongAttack") strongAttackDown = true;
  else if (input == "sprint") sprintHeld = sprintDown = true;
  else if (input == "jump") jumpDown = true;
  else if (input == "block") blockHeld = true;
  else if (input == "lockOn") lockOnDown = true;
  else if (input == "action") actionHeld = actionDown = true;
  else Log::Error("MeleeInput.Press: no input named \"" + input + "\" on " + (node() ? node()->Path() : "?"));
}

// Down flags are left alone, which is what lets Tap work: the press is still seen by the next
// Frame. The three inputs without a held state are accepted silently.
void MeleeInput::Release(const std::string& input) {
  if (input == "attack") attackHeld = false;
  else if (input == "sprint") sprintHeld = false;
  else if (input == "block") blockHeld = false;
  else if (input == "action") actionHeld = false;
  else if (input != "strongAttack" && input != "jump" && input != "lockOn")
    Log::Error("MeleeInput.Release: no input named \"" + input + "\" on " + (node() ? node()->Path() : "?"));
}

void MeleeInput::Tap(const std::string& input) {
  Press(input);
  Release(input);
}

MeleeInputFrame MeleeInput::Gather() const {
  MeleeInputFrame f;
  glm::vec2 keys{0.f};
  // Opposite keys cancel out: left and right together give 0.
  if (KeyHeld(rightKey)) keys.x += 1;
  if (KeyHeld(leftKey)) keys.x -= 1;
  if (KeyHeld(forwardKey)) keys.y += 1;
  if (KeyHeld(backKey)) keys.y -= 1;
  f.move = moveInput + keys + glm::vec2(AxisOf(horizontalAxis), AxisOf(verticalAxis));
  // Caps the length at 1 so diagonals are not faster: right plus forward gives (1, 1), length
  // about 1.41, scaled to about (0.71, 0.71). Shorter vectors pass unchanged, keeping a
  // half-pushed stick slow.
  if (float len = glm::length(f.move); len > 1) f.move /= len;
  f.camera = cameraInput + glm::vec2(AxisOf(cameraXAxis), AxisOf(cameraYAxis));

  f.weakAttack = attackDown || KeyDown(attackKey) || ButtonDown(attackButton);
  f.strongAttack = strongAttackDown || KeyDown(strongAttackKey) || ButtonDown(strongAttackButton);
  f.block = blockHeld || KeyHeld(blockKey) || ButtonHeld(blockButton);
  f.jump = jumpDown || KeyDown(jumpKey) || ButtonDown(jumpButton);
  const bool sprintNow = sprintHeld || KeyHeld(sprintKey) || ButtonHeld(sprintButton);
  f.sprintStart = sprintDown || KeyDown(sprintKey) || ButtonDown(sprintButton);
  // True only in the frame where the last sprint source lets go; sprintWasHeld_ still holds the
  // previous frame's state here.
  f.sprintStop = sprintWasHeld_ && !sprintNow;
  f.lockOn = lockOnDown || KeyDown(lockOnKey) || ButtonDown(lockOnButton);
  // The down flags are included so a tap, already released by now, still activates the action for
  // one frame.
  f.action = actionHeld || actionDown || KeyHeld(actionKey) || KeyDown(actionKey) || ButtonHeld(actionButton) ||
             ButtonDown(actionButton);
  return f;
}

void MeleeInput::Apply(const MeleeInputFrame& f) {
  ThirdPersonController* c = controller();
  if (c) {
    c->moveInput = f.move;
    const glm::vec2 camera = lockCameraInput ? glm::vec2(0.f) : f.camera;
    // Scaled by the frame time to be independent of frame rate: full input at 120 degrees per
    // second over 0.02 s turns 2.4 degrees.
    c->cameraYaw += camera.x * cameraTurnSpeed * EngineTime().deltaTime;
    // The weak attack wins when both are requested, so at most one attack starts per frame.
    if (f.weakAttack && c->CanAttack()) c->WeakAttack();
    else if (f.strongAttack && c->CanAttack()) c->StrongAttack();
    // Passed on every frame, false included, so letting go of the input ends the block.
    c->Block(f.block);
    if (f.jump) c->Jump();
    if (f.sprintStart) c->Sprint(true);
    else if (f.sprintStop) c->Sprint(false);
  }
  if (f.lockOn)
    if (LockOn* l = GetComponent<LockOn>()) l->ToggleLockOn();
  // The old state is saved before it is overwritten, so onAction fires only on the change from
  // inactive to active. The new state is stored before the event, so listeners read it as active.
  const bool wasActive = actionActive;
  actionActive = f.action;
  if (f.action && !wasActive) onAction.Invoke();
}

void MeleeInput::Frame() {
  // Hooks and event listeners may destroy this component. The reference is tested after each such
  // call, before any member is touched again.
  Ref<MeleeInput> self(this);
  // The controller is actively stopped, because it would otherwise keep its last movement, block
  // and sprint. The down fields are still cleared at the end, so presses set on them during the
  // lock are dropped, not saved up.
  if (lockInput) {
    if (ThirdPersonController* c = controller()) {
      c->moveInput = glm::vec2(0.f);
      c->Block(false);
      c->Sprint(false);
    }
    // An action still held when the lock ends counts as newly started and fires onAction again.
    actionActive = false;
    sprintWasHeld_ = false;
  } else {
    MeleeInputFrame f = Gather();
    // Updated after Gather, which needs the previous value, and before the hooks, so it reflects
    // this component's own sources and not changes made by a hook.
    sprintWasHeld_ = sprintHeld || KeyHeld(sprintKey) || ButtonHeld(sprintButton);
    SourceHooks().Call(*this, f);
    if (!self) return;
    InputHooks().Call(*this, f);
    if (!self) return;
    Apply(f);
    if (!self) return;
  }
  // Down flags are one-frame presses.
  attackDown = strongAttackDown = sprintDown = jumpDown = lockOnDown = actionDown = false;
}

// Frame no longer refreshes the controller once this component is disabled, so the last movement
// is zeroed here.
void MeleeInput::Disabled() {
  if (ThirdPersonController* c = controller()) c->moveInput = glm::vec2(0.f);
}

}  // namespace campus
