/*
 * Turns on-screen controls and pointer drags into named entries of the VirtualInput table. The
 * components write straight through to that table and keep a copy of their own state in fields. A
 * frame system registered at program start ends the one-frame flags of both the virtual and the
 * keyboard table once per engine frame.
 */
#include "platform/packages/joystick.h"

#include "platform/engine/engine.h"
#include "platform/packages/keyboard.h"

namespace campus {

CAMPUS_DEFINE_TYPE(JoystickStick) {
  CAMPUS_FIELD(horizontalAxis);
  CAMPUS_FIELD(verticalAxis);
  CAMPUS_FIELD(value);
  CAMPUS_OP(SetX);
  CAMPUS_OP(SetY);
  CAMPUS_OP(Center);
}

CAMPUS_DEFINE_TYPE(JoystickButton) {
  CAMPUS_FIELD(buttonName);
  CAMPUS_FIELD(pressed);
  CAMPUS_OP(Press);
  CAMPUS_OP(Release);
  CAMPUS_OP(Tap);
}

CAMPUS_DEFINE_TYPE(KeyboardKeys) {
  CAMPUS_OP(Press);
  CAMPUS_OP(Release);
  CAMPUS_OP(Tap);
  // The class-level key states themselves, without a node to call through.
  t.StaticOp<&KeyboardInput::PressKey>("PressKey");
  t.StaticOp<&KeyboardInput::ReleaseKey>("ReleaseKey");
  t.StaticOp<&KeyboardInput::TapKey>("TapKey");
}

bool PointerInput::Drag(SceneNode& node, float deltaX) {
  bool hit = false;
  for (Collider* c : node.GetComponents<Collider>()) hit = hit || c->isActiveAndEnabled();
  if (!hit) return false;
  // Set before the components are told, so a PointerDragged handler already reads the new delta.
  // The axis keeps this value across frames until another drag or EndDrag.
  VirtualInput::SetAxis("Mouse X", deltaX);
  for (Component* c : node.GetComponents<Component>())
    if (c->isActiveAndEnabled()) c->PointerDragged();
  return true;
}

void PointerInput::EndDrag() { VirtualInput::SetAxis("Mouse X", 0); }

void JoystickStick::SetX(float x) {
  value.x = x;
  VirtualInput::SetAxis(horizontalAxis, x);
}

void JoystickStick::SetY(float y) {
  value.y = y;
  VirtualInput::SetAxis(verticalAxis, y);
}

void JoystickStick::Center() {
  SetX(0);
  SetY(0);
}

void JoystickStick::Disabled() { Center(); }

void JoystickButton::Press() {
  pressed = true;
  VirtualInput::PressButton(buttonName);
}

void JoystickButton::Release() {
  pressed = false;
  VirtualInput::ReleaseButton(buttonName);
}

// The release clears the held state at once, yet the down and up flags stay readable for the
// frame, so only code reading those flags notices a tap.
void JoystickButton::Tap() {
  Press();
  Release();
}

void JoystickButton::Disabled() {
  // A control that goes off screen lets go of its button.
  if (pressed) Release();
}

namespace {
/// Ends the one-frame down/up flags of the virtual and keyboard inputs after each frame.
class InputFrameSystem final : public EngineSystem {
 public:
  void LateFrame(float) override {
    const std::int64_t frame = Engine::Current().time.frameCount;
    VirtualInput::EndFrame(frame);
    KeyboardInput::EndFrame(frame);
  }
};

// Initializing this constant runs the lambda during static initialization, which registers the
// system without an explicit call.
[[maybe_unused]] const bool registered = [] {
  Engine::RegisterSystemType([] { return std::make_unique<InputFrameSystem>(); });
  return true;
}();
}  // namespace

}  // namespace campus
