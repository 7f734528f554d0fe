#pragma once
// The on-screen joystick package: named virtual axes and buttons that on-screen controls publish
// and the game reads (held now, went down this frame, went up this frame).

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/packages/input_table.h"

namespace campus {

/// Class-level virtual axes and buttons by name. Down/up flags last one frame; they are cleared
/// at the end of each engine frame. Driven by the joystick components below (from scenes and
/// scenarios) and by the terminal front end.
class VirtualInput {
 public:
  static float GetAxis(const std::string& name) { return table_->Axis(name); }
  static bool GetButton(const std::string& name) { return table_->Held(name); }
  static bool GetButtonDown(const std::string& name) { return table_->Down(name); }
  static bool GetButtonUp(const std::string& name) { return table_->Up(name); }

  static void SetAxis(const std::string& name, float value) { table_->SetAxis(name, value); }
  static void PressButton(const std::string& name) { table_->Press(name); }
  static void ReleaseButton(const std::string& name) { table_->Release(name); }
  /// Press and release at once: down and up both read true for one frame.
  static void TapButton(const std::string& name) {
    table_->Press(name);
    table_->Release(name);
  }

  /// End of an engine frame (called by the input system).
  static void EndFrame(std::int64_t frame) { table_->EndFrame(frame); }

 private:
  static inline Static<detail::InputTable> table_{};
};

/// The touch pointer over the world: a drag across a node's collider moves the horizontal
/// pointer axis "Mouse X" by `deltaX` and delivers PointerDragged to the node's enabled
/// components. A node without an enabled collider is not hit and hears nothing.
class PointerInput {
 public:
  /// Returns whether the drag hit the node.
  static bool Drag(SceneNode& node, float deltaX);
  /// The pointer is let go: "Mouse X" back to 0.
  static void EndDrag();
};

/// An on-screen stick publishing two named axes. Scenarios and the front end move it with
/// SetX / SetY; Center (also when disabled) puts both axes back to 0.
class JoystickStick : public Component {
  CAMPUS_TYPE(JoystickStick, Component)

 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  glm::vec2 value{0.f};

  void SetX(float x);
  void SetY(float y);
  void Center();

  void Disabled() override;
};

/// An on-screen button publishing one named virtual button.
class JoystickButton : public Component {
  CAMPUS_TYPE(JoystickButton, Component)

 public:
  std::string buttonName;
  bool pressed = false;

  void Press();
  void Release();
  /// Press and release in one go (a quick touch).
  void Tap();

  void Disabled() override;
};

}  // namespace campus
