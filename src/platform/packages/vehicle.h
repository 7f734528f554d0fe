#pragma once
// The vehicle package's global settings: which controls drive the cars.

#include "platform/engine/component.h"
#include "platform/engine/statics.h"

namespace campus {

/// Global vehicle settings. `controllerType` is class-level: 0 keyboard/gamepad, 1 mobile
/// (touch). The component lets scenes and scenarios switch it.
class VehicleGlobal : public Component {
  CAMPUS_TYPE(VehicleGlobal, Component)

 public:
  static constexpr int kDesktopControls = 0;
  static constexpr int kMobileControls = 1;
  static inline Static<int> controllerType{0};

  void SetControllerType(int type) { controllerType = type; }
  int GetControllerType() const { return controllerType; }
};

}  // namespace campus
