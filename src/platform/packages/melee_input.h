#pragma once
// The character package's input component: reads the player's keys and on-screen controls each
// frame and drives the third-person controller on its node.

#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "platform/engine/component.h"
#include "platform/engine/scene_event.h"
#include "platform/packages/hooks.h"

namespace campus {

class ThirdPersonController;

/// What the input component is about to do in this frame. It is first filled from the
/// component's own inputs; input hooks (the game's additions) may then change any of it.
struct MeleeInputFrame {
  glm::vec2 move{0.f};
  glm::vec2 camera{0.f};
  bool weakAttack = false;
  bool strongAttack = false;
  bool block = false;
  bool jump = false;
  bool sprintStart = false;  // Sprint(true)
  bool sprintStop = false;   // Sprint(false), when sprintStart is not set
  bool lockOn = false;       // toggle lock-on
  bool action = false;       // the generic action input is active
};

/// Player input. Its sources, merged every frame: the flag fields below (the terminal front end
/// and scenarios set them like keys: held flags stay until cleared, down flags last one frame),
/// the KeyboardInput keys named in the key fields, and the VirtualInput axes and buttons named in
/// the virtual fields (buttons with an empty name are not read). While `lockInput` is set
/// nothing is read and the character stands still.
class MeleeInput : public Component {
  CAMPUS_TYPE(MeleeInput, Component)

 public:
  bool lockInput = false;
  bool lockCameraInput = false;

  // Flags set by the front end.
  glm::vec2 moveInput{0.f};
  glm::vec2 cameraInput{0.f};
  bool attackHeld = false;
  bool attackDown = false;
  bool strongAttackDown = false;
  bool sprintHeld = false;
  bool sprintDown = false;
  bool jumpDown = false;
  bool blockHeld = false;
  bool lockOnDown = false;
  bool actionHeld = false;
  bool actionDown = false;

  // Keyboard keys (KeyboardInput names).
  std::string attackKey = "J";
  std::string strongAttackKey = "K";
  std::string blockKey = "L";
  std::string sprintKey = "LeftShift";
  std::string jumpKey = "Space";
  std::string lockOnKey = "Tab";
  std::string actionKey = "E";
  std::string forwardKey = "W";
  std::string backKey = "S";
  std::string leftKey = "A";
  std::string rightKey = "D";

  // On-screen controls (VirtualInput names).
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  std::string cameraXAxis;
  std::string cameraYAxis;
  std::string attackButton;
  std::string strongAttackButton;
  std::string blockButton;
  std::string sprintButton;
  std::string jumpButton;
  std::string lockOnButton;
  std::string actionButton;

  /// Degrees per second the camera turns at full camera input.
  float cameraTurnSpeed = 120;
  /// Whether the generic action input was active in the last frame.
  bool actionActive = false;
  /// Fired when the generic action input becomes active.
  SceneEvent onAction;
  /// The game's counters on this character's input: attacks and sprint starts since its last
  /// strength / stamina gain (in memory only; 0 when the component is created).
  int iFlg = 0;
  int iFlgS = 0;

  /// Holds / lets go a named input as a key would: "attack", "strongAttack", "sprint", "jump",
  /// "block", "lockOn", "action". Unknown names are logged.
  void Press(const std::string& input);
  void Release(const std::string& input);
  /// Press and release in one frame.
  void Tap(const std::string& input);
  void SetLockInput(bool value) { lockInput = value; }

  /// The controller on this node, or null.
  ThirdPersonController* controller() const;

  /// The game's additions to input handling, run each frame after the frame has been filled
  /// and before it is applied. Program wiring: register once.
  static HookId AddInputHook(std::function<void(MeleeInput&, MeleeInputFrame&)> hook);
  static void RemoveInputHook(HookId id);
  /// Extra input sources (the game's on-screen controls), run before the input hooks so every
  /// addition sees what they add. Program wiring: register once.
  static HookId AddInputSourceHook(std::function<void(MeleeInput&, MeleeInputFrame&)> hook);
  static void RemoveInputSourceHook(HookId id);

  void Frame() override;
  void Disabled() override;

 private:
  MeleeInputFrame Gather() const;
  void Apply(const MeleeInputFrame& f);
  bool sprintWasHeld_ = false;
  static HookList<MeleeInput&, MeleeInputFrame&>& InputHooks();
  static HookList<MeleeInput&, MeleeInputFrame&>& SourceHooks();
};

}  // namespace campus
