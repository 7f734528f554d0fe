// Cars on the raycast vehicle: throttle, brake and steering, the player's car on the virtual
// inputs, rival drivers on their track, trigger volumes seeing the cars, moves by code, and the
// follow camera.

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "package_test_support.h"
#include "platform/packages/joystick.h"
#include "platform/packages/vehicle.h"
#include "platform/physics/physics.h"

namespace pkgtest {

/// Counts the colliders entering its trigger.
class GateProbe : public campus::Component {
  CAMPUS_TYPE(GateProbe, campus::Component)

 public:
  // Keeps the order of entry and any repeats, so a car that entered twice would be listed twice.
  std::vector<std::string> entered;
  void TriggerEntered(campus::Collider& other) override { entered.push_back(other.node()->name); }
};

}  // namespace pkgtest

// Stands at global scope with the qualified class name, which is why the namespace is closed above
// and opened again below.
CAMPUS_DEFINE_TYPE_AS(pkgtest::GateProbe, GateProbe) {}

namespace pkgtest {
namespace {

using campus::SceneNode;
using campus::VehicleController;

class VehicleTest : public PackageTest {
 protected:
  // Yaw is in degrees about the y axis: 0 faces +z and 90 faces +x.
  VehicleController* Car(const std::string& name, glm::vec3 at, float yaw = 0) {
    SceneNode* n = engine.CreateNode(name);
    n->SetPosition(at);
    n->SetEulerAngles({0, yaw, 0});
    return n->AddComponent<VehicleController>();
  }
};

TEST_F(VehicleTest, FullThrottleDrivesForwardOnTheGroundAndTheBrakeStopsIt) {
  VehicleController* car = Car("Car", {0, 1, 0});
  Seconds(1);  // settles on its wheels
  // Measured after settling instead of assumed, since the car is placed at y = 1 and finds its own
  // height on its wheels. The later height check is relative to this value.
  const float rideHeight = car->node()->position().y;
  EXPECT_GT(rideHeight, 0.4f);
  EXPECT_LT(rideHeight, 1.5f);
  car->SetThrottle(1);
  Seconds(4);
  const glm::vec3 p = car->node()->position();
  EXPECT_GT(p.z, 15.f) << "it drove forward";
  EXPECT_NEAR(p.x, 0.f, 0.5f) << "straight";
  EXPECT_NEAR(p.y, rideHeight, 0.3f);
  EXPECT_GT(car->speed, 6.f);
  EXPECT_NEAR(car->SpeedKmh(), car->speed * 3.6f, 1e-3f);
  // Clears the throttle first, so the stop is tested with the brake alone and not against a
  // driving engine.
  car->ReleaseControls();
  car->SetBrake(1);
  Seconds(5);
  EXPECT_NEAR(car->speed, 0.f, 0.2f);
  // A second reading one second later catches a slow creep that the speed tolerance of 0.2 would
  // let through.
  const float stoppedAt = car->node()->position().z;
  Seconds(1);
  EXPECT_NEAR(car->node()->position().z, stoppedAt, 0.05f);
}

TEST_F(VehicleTest, SteeringTurnsTowardsItsSideAndTheTopSpeedHolds) {
  struct Case {
    float steer;
    float sign;  // which way x goes
  };
  for (const Case c : {Case{1, 1}, Case{-1, -1}}) {
    // Each car starts 30 m out on the side it will steer to, and drives straight for 1.5 s so that
    // it has speed before it turns.
    VehicleController* car = Car("Car" + std::to_string(c.steer), {c.steer * 30, 1, 0});
    car->SetThrottle(1);
    Seconds(1.5);
    car->SetSteer(c.steer);
    Seconds(1.5);
    // Taking off the start position and multiplying by the sign lets one bound serve both sides. A
    // left car going from -30 to -32 gives (-32 + 30) × -1 = 2.
    EXPECT_GT((car->node()->position().x - c.steer * 30) * c.sign, 1.f) << "steer " << c.steer;
    EXPECT_GT(car->node()->forward().x * c.sign, 0.2f) << "it turned to face that side";
    // The frame after Destroy lets the removal take effect before the next car is created.
    engine.Destroy(car->node());
    Frames(1);
  }
  VehicleController* fast = Car("Fast", {0, 1, 0});
  fast->maxSpeed = 8;
  fast->SetThrottle(1);
  Seconds(10);
  // The two bounds show that the car gets close to its limit of 8 and overshoots it only slightly.
  EXPECT_LT(fast->speed, 8.6f);
  EXPECT_GT(fast->speed, 7.f);
}

TEST_F(VehicleTest, ThePlayersCarReadsTheVirtualInputs) {
  VehicleController* car = Car("Mine", {0, 1, 0});
  car->playerControlled = true;
  // A second car without the player flag, to show that the inputs do not leak into other vehicles.
  VehicleController* other = Car("Rival", {10, 1, 0});
  campus::VehicleGlobal::controllerType = campus::VehicleGlobal::kMobileControls;
  EXPECT_EQ(VehicleController::PlayerVehicle(), car);
  campus::VirtualInput::SetAxis("Vertical", 1);
  campus::VirtualInput::SetAxis("Horizontal", -0.5f);
  Frames(2);
  EXPECT_FLOAT_EQ(car->throttle, 1);
  EXPECT_FLOAT_EQ(car->steer, -0.5f);
  EXPECT_FLOAT_EQ(other->throttle, 0) << "only the player's car reads them";
  campus::VirtualInput::PressButton("Brake");
  Frames(2);
  EXPECT_FLOAT_EQ(car->brake, 1);
  campus::VirtualInput::ReleaseButton("Brake");
  // An axis keeps its value until it is written again, so both are set back to 0 to see the car's
  // controls return to neutral.
  campus::VirtualInput::SetAxis("Vertical", 0);
  campus::VirtualInput::SetAxis("Horizontal", 0);
  Frames(2);
  EXPECT_FLOAT_EQ(car->brake, 0);
  EXPECT_FLOAT_EQ(car->throttle, 0);
  car->node()->SetActive(false);
  // A car on an inactive node no longer counts as the player's, so callers must be ready for null.
  EXPECT_EQ(VehicleController::PlayerVehicle(), nullptr);
}

TEST_F(VehicleTest, ARivalDriverLapsItsTrackInOrder) {
  SceneNode* track = engine.CreateNode("Track");
  const glm::vec3 corners[] = {{0, 0, 40}, {40, 0, 40}, {40, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < 4; ++i) track->CreateChild("WP" + std::to_string(i))->SetPosition(corners[i]);
  // Starts at z = 5 on the first side of the square, heading for the waypoint at z = 40, so the
  // four corners come in index order.
  VehicleController* car = Car("Rival", {0, 1, 5});
  auto* driver = car->node()->AddComponent<campus::VehicleAI>();
  driver->track = track;
  std::vector<int> order;
  // Stops at the first completed lap, or after 3600 frames, one minute of game time, if the driver
  // gets stuck.
  for (int f = 0; f < 60 * 60 && driver->laps < 1; ++f) {
    const int before = driver->currentWaypoint;
    Frames(1);
    // Stores the index just left, not the new one. The list therefore ends with 3, recorded when
    // the target wraps round to 0.
    if (driver->currentWaypoint != before) order.push_back(before);
  }
  EXPECT_EQ(driver->laps, 1) << "a 160 m lap within a minute";
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(driver->waypointsPassed, 4);
  driver->SetDriving(false);
  // Switching driving off must release the throttle at once, before another frame runs.
  EXPECT_FLOAT_EQ(car->throttle, 0);
  Frames(2);
  EXPECT_FLOAT_EQ(car->throttle, 0) << "a driver that stopped driving leaves the controls alone";
  // With a number of laps to drive it stops by itself after them.
  driver->lapsToDrive = 2;
  driver->SetDriving(true);
  Seconds(60);
  EXPECT_EQ(driver->laps, 2);
  EXPECT_FALSE(driver->driving);
  EXPECT_NEAR(car->speed, 0.f, 0.3f);
}

TEST_F(VehicleTest, TriggerVolumesSeeTheCarAndCodeMovesItStandingStill) {
  SceneNode* gate = engine.CreateNode("Gate");
  // With the size set below, the gate spans z from 11 to 13, across the path of a car driving
  // along +z from the origin.
  gate->SetPosition({0, 1, 12});
  auto* box = gate->AddComponent<campus::BoxCollider>();
  box->isTrigger = true;
  box->size = {8, 4, 2};
  auto* probe = gate->AddComponent<GateProbe>();
  VehicleController* car = Car("Car", {0, 1, 0});
  ASSERT_NE(car->GetComponent<campus::Rigidbody>(), nullptr);
  // The test adds no Rigidbody, so the controller must have provided it, and as a kinematic one.
  EXPECT_TRUE(car->GetComponent<campus::Rigidbody>()->isKinematic);
  car->SetThrottle(1);
  Seconds(5);
  EXPECT_EQ(probe->entered, (std::vector<std::string>{"Car"}));
  // The car must still be moving here, or the check for zero speed after the jump would prove
  // nothing.
  EXPECT_GT(car->speed, 3.f);
  car->ReleaseControls();
  // Position and heading are both written from outside. The car must take them over and drop its
  // old speed instead of carrying on from there.
  car->node()->SetPosition({50, 1, 50});
  car->node()->SetEulerAngles({0, 90, 0});
  Frames(2);
  EXPECT_NEAR(car->speed, 0.f, 0.3f);
  EXPECT_NEAR(glm::distance(car->node()->position(), glm::vec3(50, 1, 50)), 0.f, 0.3f);
  EXPECT_GT(car->node()->forward().x, 0.95f);
}

TEST_F(VehicleTest, TheFollowCameraStaysBehindAndAboveItsTarget) {
  VehicleController* car = Car("Car", {0, 1, 0}, 90);
  SceneNode* camNode = engine.CreateNode("VehicleCam");
  auto* cam = camNode->AddComponent<campus::VehicleCamera>();
  cam->SetTarget(car->node());
  // Puts the camera in its place at once, so the exact offset can be checked without stepping any
  // frames.
  cam->Snap();
  // The car faces +x, so behind it is -x: 7 m back, and 3 m above the car's height of 1.
  EXPECT_NEAR(glm::distance(camNode->position(), glm::vec3(-7, 4, 0)), 0.f, 1e-3f);
  car->SetThrottle(1);
  Seconds(3);
  const glm::vec3 toCar = car->node()->position() - camNode->position();
  EXPECT_GT(toCar.x, 3.f) << "still behind as the car drives east";
  EXPECT_GT(camNode->forward().x, 0.8f) << "looking at it";
}

}  // namespace
}  // namespace pkgtest
