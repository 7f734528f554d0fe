#pragma once
// The on-screen controls as the player's input: inputManagerZ_Touch reads the on-screen joystick
// package's named axes and buttons once per physics step into process-wide input values, and the
// character's input component takes them (camera, attacks, block, jump, sprint, lock-on, action)
// through the game's additions to it.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"
#include "platform/engine/statics.h"

namespace campus {
class ThirdPersonController;
}

/// Which input set the character's input component uses.
CAMPUS_ENUM(inputType, mobile = 0, keyboard = 1)

/// The names of the on-screen controls.
struct touchInputs {
  CAMPUS_RECORD(touchInputs)
  std::string mouseInputX = "zMouseX";
  std::string mouseInputY = "zMouseY";
  std::string moveInputX{};
  std::string moveInputY{};
  std::string attackButton_1 = "zAttack1";
  std::string attackButton_2 = "zAttack2";
  std::string blockButton = "zBlock";
  std::string actionButton = "zAction";
  std::string jumpButton = "zJump";
  std::string lockButton = "zLock";
  std::string sprintButton = "zSprint";
};

class inputManagerZ_Touch : public campus::Component {
  CAMPUS_TYPE(inputManagerZ_Touch, campus::Component)

 public:
  // Process-wide input values.
  static inline campus::Static<inputType> inputType_{inputType::mobile};
  /// Camera axes, already scaled by the sensitivity.
  static inline campus::Static<float> axis_mouseX{0.f};
  static inline campus::Static<float> axis_mouseY{0.f};
  /// Held attack and action buttons.
  static inline campus::Static<bool> attack1{false};
  static inline campus::Static<bool> attack2{false};
  static inline campus::Static<bool> bAction{false};
  /// A jump press waiting to be taken by the character's input.
  static inline campus::Static<bool> bJump{false};
  /// A sprint request waiting to be taken.
  static inline campus::Static<bool> bSprint{false};
  /// A lock-on toggle request waiting to be taken.
  static inline campus::Static<bool> Lock_button_{false};
  static inline campus::Static<std::string> blockB{std::string("zBlock")};
  static inline campus::Static<std::string> sprintButtonS{std::string("zSprint")};

  /// Seconds a held lock button waits before raising its next request.
  static constexpr double lockRepeat = 0.5;

  touchInputs touchInputs_;
  inputType setThisInput = inputType::mobile;
  float sensitivityX = 50;
  float sensitivityY = 50;
  campus::Ref<campus::ThirdPersonController> _vThirdPerson;
  bool canChangeLock = false;

  void Created() override;
  void PhysicsStep() override;

  /// The block button is held.
  static bool button_block();
  void zButton_sprintDown();
  void zButton_sprintUp();
  void zButton_sprintClick();
  void ccl();
  /// Edge-detecting sprint reader kept for scenes; always returns false.
  static bool button_sprintExp123();
};
