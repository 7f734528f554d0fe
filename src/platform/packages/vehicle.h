#pragma once
// The vehicle package: cars on Bullet's raycast vehicle (btRaycastVehicle), driven by the virtual
// inputs (the player's car) or by a driver following a track of waypoints (rivals), and the
// package's follow camera. Headless: the cars run on a flat ground plane at y = 0 in a physics
// world of their own, where they also meet each other; each car carries a kinematic body and a
// box collider, so the scene's trigger volumes see it where it drives.

#include <string>

#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/engine/engine_system.h"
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

/// A car. Its node is the chassis centre; the car drives where the chassis goes and writes its
/// placement back to the node after every physics step. Code that moves the node moves the car
/// there (standing still). `throttle` (−1 reverse … 1 full), `steer` (−1 left … 1 right) and
/// `brake` (0 … 1) are the controls: a player-controlled car reads them from the virtual inputs
/// each physics step (and from the keyboard with desktop controls), other cars from whoever
/// sets them (a VehicleAI).
class VehicleController : public Component {
  CAMPUS_TYPE(VehicleController, Component)

 public:
  /// Whether the player drives this car (through the virtual inputs).
  bool playerControlled = false;
  std::string throttleAxis = "Vertical";
  std::string steerAxis = "Horizontal";
  std::string brakeButton = "Brake";
  /// Keyboard keys read with desktop controls.
  std::string forwardKey = "W", backKey = "S", leftKey = "A", rightKey = "D", brakeKey = "Space";

  float mass = 800;
  /// Engine force at full throttle (newtons, on the rear wheels).
  float maxEngineForce = 3000;
  /// Brake force at full brake (on every wheel).
  float maxBrakeForce = 120;
  /// Steering angle of the front wheels at full lock (degrees).
  float maxSteerAngle = 30;
  /// Above this speed (metres per second) the engine stops pushing.
  float maxSpeed = 22;
  /// Chassis box (width, height, length) and wheels.
  glm::vec3 chassisSize{1.8f, 0.8f, 4.f};
  float wheelRadius = 0.4f;
  float suspensionRestLength = 0.4f;

  float throttle = 0;
  float steer = 0;
  float brake = 0;
  /// Signed speed along the car's forward axis, metres per second (read only).
  float speed = 0;

  void SetThrottle(float value);
  void SetSteer(float value);
  void SetBrake(float value);
  /// Lets go of every control.
  void ReleaseControls();
  /// Speed in kilometres per hour (absolute).
  float SpeedKmh() const;

  /// The first car on an active node that the player drives, or nullptr.
  static VehicleController* PlayerVehicle();

  void Created() override;
  void Enabled() override;
  void Disabled() override;
  void PhysicsStep() override;

 private:
  friend class VehicleWorld;
  void ReadPlayerInputs();
};

/// Drives the VehicleController on its node along `track` (its children are the waypoints, in
/// order, looped): steers for the current waypoint, eases off the throttle for sharp turns, and
/// heads for the next one within `reachDistance`. After `lapsToDrive` laps (0: never) it stops
/// driving and brakes.
class VehicleAI : public Component {
  CAMPUS_TYPE(VehicleAI, Component)

 public:
  Ref<SceneNode> track;
  int currentWaypoint = 0;
  float reachDistance = 6;
  /// Throttle on straights and the least it eases to in a hairpin.
  float cruiseThrottle = 0.9f;
  float cornerThrottle = 0.4f;
  /// Waypoints passed since the start, and whole laps.
  int waypointsPassed = 0;
  int laps = 0;
  int lapsToDrive = 0;
  /// Whether it drives; off: it lets go of the controls.
  bool driving = true;

  void SetDriving(bool on);
  void PhysicsStep() override;
  void Disabled() override;
};

/// The package's follow camera: keeps its node `distance` behind and `height` above `target`,
/// looking at it, easing towards that place at `smoothing` per second (0: at once).
class VehicleCamera : public Component {
  CAMPUS_TYPE(VehicleCamera, Component)

 public:
  Ref<SceneNode> target;
  float distance = 7;
  float height = 3;
  float smoothing = 6;

  void SetTarget(SceneNode* node);
  /// Puts the camera in its place behind the target at once.
  void Snap();
  void Frame() override;
};

/// The engine system simulating the cars: one Bullet dynamics world with a ground plane, made
/// when the first car joins. After every physics step's PhysicsStep calls it applies each car's
/// controls, steps the world and writes the chassis placements back to the nodes.
class VehicleWorld final : public EngineSystem {
 public:
  VehicleWorld();
  ~VehicleWorld() override;
  static VehicleWorld* Current();

  void Add(VehicleController& car);
  void Remove(VehicleController& car);
  void FixedStep(float dt) override;
  void Reset() override;
  std::size_t carCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace campus
