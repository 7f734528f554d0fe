#include "platform/packages/vehicle.h"

namespace campus {

CAMPUS_DEFINE_TYPE(VehicleGlobal) {
  CAMPUS_OP(SetControllerType);
  CAMPUS_OP(GetControllerType);
}

}  // namespace campus
