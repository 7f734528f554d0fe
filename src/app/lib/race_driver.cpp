/*
 * Works the virtual controls frame by frame to bring a car to a point on the ground or to a stand.
 * DriveTo repeats one cycle: check the endings, work out the steering with SteerTowards, set the
 * controls through Hands, then let the caller's tick advance the world. Both drives hold the car
 * in a Ref, since a tick may destroy it, and let go of the controls of a car that still exists.
 */
#include "app/lib/race_driver.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/engine/engine.h"
#include "platform/packages/joystick.h"
#include "platform/packages/vehicle.h"
#include "platform/world/navigation.h"

namespace campus::app {

namespace {

// Counted in unscaled time, so a drive in a world whose time stands still ends too.
constexpr double kStuckAfterRealSeconds = 3;
constexpr float kHeadway = 0.5f;
constexpr float kSlowestPlannedSpeed = 3;
constexpr double kLongestBrake = 10;
constexpr float kCorneringSpeed = 8;


// A car without a brake button gets the axes alone. The release is sent only while the button is
// held.
void Hands(VehicleController& car, float throttle, float steer, bool brake) {
  VirtualInput::SetAxis(car.throttleAxis, throttle);
  VirtualInput::SetAxis(car.steerAxis, steer);
  if (car.brakeButton.empty()) return;
  if (brake)
    VirtualInput::PressButton(car.brakeButton);
  else if (VirtualInput::GetButton(car.brakeButton))
    VirtualInput::ReleaseButton(car.brakeButton);
}

}  // namespace

// Bearing over full lock: with a lock of 30 degrees, 15 degrees to the right gives 0.5 and 45
// degrees gives 1. No direction gives 0.
float SteerTowards(const glm::vec3& from, const glm::vec3& forward, const glm::vec3& target, float maxSteerDegrees) {
  const glm::vec2 f(forward.x, forward.z);
  const glm::vec2 to(target.x - from.x, target.z - from.z);
  if (glm::length(f) < 1e-5f || glm::length(to) < 1e-5f) return 0;
  // Positive when the target lies to the right of the heading (x right of z forward).
  const float bearing = std::atan2(f.y * to.x - f.x * to.y, glm::dot(f, to));
  return std::clamp(bearing / glm::radians(std::max(maxSteerDegrees, 1.f)), -1.f, 1.f);
}

DriveResult DriveTo(Engine& e, VehicleController& c, const glm::vec3& target, float arriveWithin,
                    const DriveHooks& hooks) {
  // The tick hook must be set, as it is called unchecked; stop may be empty.
  DriveResult r;
  Ref<VehicleController> car(&c);
  const glm::vec3 start = c.node()->position();
  const float distance = GroundDistance(start, target);
  // For 90 m this allows 90 / 3 + 10 = 40 game seconds.
  const double limit = distance / kSlowestPlannedSpeed + 10;
  const double gameStart = e.time.time;
  float best = distance;
  double lastHeadway = e.time.unscaledTime;
  r.end = DriveEnd::Arrived;
  while (true) {
    if (!car || !car->isActiveAndEnabled()) {
      r.end = DriveEnd::NoCar;
      r.reason = "the car is gone";
      break;
    }
    const glm::vec3 here = car->node()->position();
    const float left = GroundDistance(here, target);
    // Arrival is tested before the stop hook, so a car within reach counts as arrived.
    if (left <= arriveWithin) break;
    if (std::string why = hooks.stop ? hooks.stop() : std::string(); !why.empty()) {
      r.end = DriveEnd::Stopped;
      r.reason = std::move(why);
      break;
    }
    if (e.time.time - gameStart > limit) {
      r.end = DriveEnd::TimedOut;
      break;
    }
    // Only a gain of over half a metre on the best distance restarts the clock, so circling or
    // jitter is no headway.
    if (left < best - kHeadway) {
      best = left;
      lastHeadway = e.time.unscaledTime;
    } else if (e.time.unscaledTime - lastHeadway > kStuckAfterRealSeconds) {
      r.end = DriveEnd::Stuck;
      r.reason = e.timeScale() < 0.001f ? "time stands still" : "the car makes no headway";
      break;
    }
    // Full throttle, except that a point far off the heading is taken like a corner: brake
    // down to a speed the car can turn at, then go.
    const float steer = SteerTowards(here, car->node()->forward(), target, car->maxSteerAngle);
    const bool corner = std::abs(steer) >= 1.f && std::abs(car->speed) > kCorneringSpeed;
    Hands(*car, corner ? 0.f : 1.f, steer, corner);
    hooks.tick();
  }
  if (car) {
    Hands(*car, 0.f, 0.f, false);
    // The distance between the end points, not the length of the path.
    r.driven = GroundDistance(start, car->node()->position());
    r.left = GroundDistance(car->node()->position(), target);
  }
  r.gameSeconds = e.time.time - gameStart;
  return r;
}

double BrakeToStop(Engine& e, VehicleController& c, const std::function<void()>& tick) {
  Ref<VehicleController> car(&c);
  const double gameStart = e.time.time;
  Hands(c, 0.f, 0.f, true);
  // One frame runs before the speed is first tested.
  tick();
  while (car && std::abs(car->speed) > 0.2f && e.time.time - gameStart < kLongestBrake) tick();
  if (car) Hands(*car, 0.f, 0.f, false);
  return e.time.time - gameStart;
}

}  // namespace campus::app
