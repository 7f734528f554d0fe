/*
 * Keeps the single event list that the recorders fill and the fixture's Take() empties.
 */
#include "platform/physics/physics_test_support.h"

namespace campus::physics_test {

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

CAMPUS_DEFINE_TYPE_AS(campus::physics_test::EventRecorder, PhysicsTestEventRecorder) {}

}  // namespace campus::physics_test
