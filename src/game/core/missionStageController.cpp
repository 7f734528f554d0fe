#include "game/core/missionStageController.h"

// Registered here once for every concrete controller; a derived class need not repeat them.
CAMPUS_DEFINE_TYPE(missionStageController) {
  CAMPUS_OP(Start1);
  CAMPUS_OP(Triggered);
  CAMPUS_OP(saferMethod);
  CAMPUS_OP(stageKillTarget);
}
