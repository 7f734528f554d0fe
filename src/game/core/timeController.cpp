/*
 * Runs the mission countdown on physics steps and fails the open-world level when it ends.
 * Starting it primes the shared time; closing it leaves the remaining time untouched.
 */
#include "game/core/timeController.h"

#include <limits>

#include "game/core/gameController.h"
#include "platform/engine/engine.h"

CAMPUS_DEFINE_TYPE(timeController) {
  CAMPUS_FIELD(start);
  CAMPUS_FIELD(timerUI);
  CAMPUS_OP(startTimerLevel);
  CAMPUS_OP(closeTimerLevel);
}

namespace {
// Truncation toward zero (2.9 shows 2), held within int range for any scene-set time.
int wholeSeconds(float t) {
  // Converting a float beyond int's range is undefined, so both ends are caught before the cast.
  if (t >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (t <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(t);
}
}  // namespace

void timeController::Created() {
  if (instance.get()) {
    // The whole node goes, and instance keeps the first live controller.
    campus::engine().Destroy(node());
    return;
  }
  instance = campus::Ref<timeController>(this);
}

void timeController::PhysicsStep() {
  if (!start) return;
  time = time.get() - campus::EngineTime().fixedDeltaTime;
  timeI = wholeSeconds(time.get());
  // The end comes below 0.1, not at 0: from 0.11, a step of 0.02 leaves 0.09 and stops.
  if (time.get() < 0.1f) {
    // Stop before reporting, so running out is reported once.
    start = false;
    time = 0.f;
    timeI = 0;
    closeTimerLevel();
    if (gameController* level = gameController::instance->Get()) level->LevelFailed_openWorld();
  }
}

void timeController::startTimerLevel(float numT) {
  if (campus::SceneNode* ui = timerUI.Get()) ui->SetActive(true);
  start = true;
  time = numT;
}

void timeController::closeTimerLevel() {
  if (campus::SceneNode* ui = timerUI.Get()) ui->SetActive(false);
  start = false;
}
