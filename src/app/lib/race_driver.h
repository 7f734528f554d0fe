#pragma once
// Drives the player's car the way a person's thumbs would: full throttle on the virtual
// "Vertical" axis and the "Horizontal" axis steered towards a point, frame after frame, while
// the world keeps running (checkpoint triggers fire through the physics layer, rivals drive on).

#include <functional>
#include <string>

#include <glm/vec3.hpp>

namespace campus {
class Engine;
class VehicleController;
}  // namespace campus

namespace campus::app {

/// How a drive ended.
enum class DriveEnd { Arrived, Stopped, Stuck, TimedOut, NoCar };

struct DriveResult {
  DriveEnd end = DriveEnd::NoCar;
  float driven = 0;  // metres covered on the ground
  float left = 0;    // metres still to go
  double gameSeconds = 0;
  std::string reason;
};

/// What the drive calls on: `tick` advances one frame; `stop`, asked before every frame, returns
/// a reason to stop (the checkpoint was passed, a panel opened), or an empty text.
struct DriveHooks {
  std::function<void()> tick;
  std::function<std::string()> stop;
};

/// Steers `car` towards `target` at full throttle (braking for a point beyond full lock while
/// faster than a car can turn) until it is within `arriveWithin` metres on the
/// ground, `stop` says so, it makes no headway for 3 real seconds, or it takes longer than the
/// distance needs at 3 m/s plus 10 s. The controls are let go at the end.
DriveResult DriveTo(Engine& engine, VehicleController& car, const glm::vec3& target, float arriveWithin,
                    const DriveHooks& hooks);

/// Holds the brake until the car stands (at most 10 game seconds); the game seconds it took.
double BrakeToStop(Engine& engine, VehicleController& car, const std::function<void()>& tick);

/// The steering input that turns a car at `from` facing `forward` towards `target`: −1 … 1.
float SteerTowards(const glm::vec3& from, const glm::vec3& forward, const glm::vec3& target, float maxSteerDegrees);

}  // namespace campus::app
