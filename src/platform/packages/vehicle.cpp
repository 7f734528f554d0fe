#include "platform/packages/vehicle.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/engine.h"
#include "platform/packages/joystick.h"
#include "platform/packages/keyboard.h"
#include "platform/physics/physics.h"

namespace campus {

CAMPUS_DEFINE_TYPE(VehicleGlobal) {
  CAMPUS_OP(SetControllerType);
  CAMPUS_OP(GetControllerType);
}

CAMPUS_DEFINE_TYPE(VehicleController) {
  CAMPUS_FIELD(playerControlled);
  CAMPUS_FIELD(throttleAxis);
  CAMPUS_FIELD(steerAxis);
  CAMPUS_FIELD(brakeButton);
  CAMPUS_FIELD(forwardKey);
  CAMPUS_FIELD(backKey);
  CAMPUS_FIELD(leftKey);
  CAMPUS_FIELD(rightKey);
  CAMPUS_FIELD(brakeKey);
  CAMPUS_FIELD(mass);
  CAMPUS_FIELD(maxEngineForce);
  CAMPUS_FIELD(maxBrakeForce);
  CAMPUS_FIELD(maxSteerAngle);
  CAMPUS_FIELD(maxSpeed);
  CAMPUS_FIELD(chassisSize);
  CAMPUS_FIELD(wheelRadius);
  CAMPUS_FIELD(suspensionRestLength);
  CAMPUS_FIELD(throttle);
  CAMPUS_FIELD(steer);
  CAMPUS_FIELD(brake);
  CAMPUS_FIELD(speed);
  CAMPUS_OP(SetThrottle);
  CAMPUS_OP(SetSteer);
  CAMPUS_OP(SetBrake);
  CAMPUS_OP(ReleaseControls);
  CAMPUS_OP(SpeedKmh);
}

CAMPUS_DEFINE_TYPE(VehicleAI) {
  CAMPUS_FIELD(track);
  CAMPUS_FIELD(currentWaypoint);
  CAMPUS_FIELD(reachDistance);
  CAMPUS_FIELD(cruiseThrottle);
  CAMPUS_FIELD(cornerThrottle);
  CAMPUS_FIELD(waypointsPassed);
  CAMPUS_FIELD(laps);
  CAMPUS_FIELD(lapsToDrive);
  CAMPUS_FIELD(driving);
  CAMPUS_OP(SetDriving);
}

CAMPUS_DEFINE_TYPE(VehicleCamera) {
  CAMPUS_FIELD(target);
  CAMPUS_FIELD(distance);
  CAMPUS_FIELD(height);
  CAMPUS_FIELD(smoothing);
  CAMPUS_OP(SetTarget);
  CAMPUS_OP(Snap);
}

namespace {

[[maybe_unused]] const bool registered = [] {
  Engine::RegisterSystemType([] { return std::make_unique<VehicleWorld>(); });
  return true;
}();

btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

float Clamp1(float v) { return std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f; }

// Wheel order: front left, front right, rear left, rear right. The rear wheels drive.
constexpr int kWheels = 4;
bool IsFront(int wheel) { return wheel < 2; }

/// Casts the wheel rays against the car world's ground, the plane y = 0: the one surface a
/// wheel stands on. Worked out directly instead of through Bullet's ray test, which walks the
/// broadphase and tests every ray against its own chassis (a convex cast per wheel and step)
/// only to find the same plane. A wheel over another car therefore still sees the ground.
class GroundRaycaster final : public btVehicleRaycaster {
 public:
  explicit GroundRaycaster(btRigidBody& ground) : ground_(ground) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    const btScalar above = from.y(), below = to.y();
    if (above < 0 || below > 0 || above == below) return nullptr;
    const btScalar fraction = above / (above - below);
    result.m_hitPointInWorld = from.lerp(to, fraction);
    result.m_hitNormalInWorld = btVector3(0, 1, 0);
    result.m_distFraction = fraction;
    return &ground_;
  }

 private:
  btRigidBody& ground_;
};

/// The ground plane y = 0, with broadphase bounds that end a little above it. A car on its wheels
/// carries its chassis half a metre up, so the broadphase pairs a chassis with the ground only
/// when it comes down near it; the plane's own bounds (all of space) paired every car with the
/// ground at every step, for a box-plane test and an empty contact manifold in the solver.
/// Contacts start within a few centimetres of the plane, well inside the bounds.
class GroundShape final : public btStaticPlaneShape {
 public:
  GroundShape() : btStaticPlaneShape(btVector3(0, 1, 0), 0.f) {}
  void getAabb(const btTransform&, btVector3& aabbMin, btVector3& aabbMax) const override {
    constexpr btScalar kFar = 1e9f, kAbove = 0.25f;
    aabbMin.setValue(-kFar, -kFar, -kFar);
    aabbMax.setValue(kFar, kAbove, kFar);
  }
};

}  // namespace

// --- the vehicle world ---------------------------------------------------------------------------

struct VehicleWorld::Impl {
  struct Car {
    Ref<VehicleController> controller;
    const VehicleController* key = nullptr;
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<GroundRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    // The placement written to the node after the last step: a different one was set by code.
    glm::vec3 writtenPosition{0.f};
    glm::quat writtenRotation{1.f, 0.f, 0.f, 0.f};
  };

  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btSimpleBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<GroundShape> groundShape;
  std::unique_ptr<btRigidBody> ground;
  std::vector<std::unique_ptr<Car>> cars;

  void EnsureWorld() {
    if (world) return;
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    // A handful of cars and the ground: testing every pair of bounds is cheaper than keeping
    // Bullet's bounding-volume trees up to date as the cars move.
    broadphase = std::make_unique<btSimpleBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    world->setGravity(btVector3(0, -9.81f, 0));
    // Only the cars move: the ground's bounds are not worked out again at every step.
    world->setForceUpdateAllAabbs(false);
    groundShape = std::make_unique<GroundShape>();
    ground = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.f, nullptr, groundShape.get()));
    ground->setFriction(1.f);
    world->addRigidBody(ground.get());
  }

  void Drop(Car& car) {
    if (world) {
      if (car.vehicle) world->removeVehicle(car.vehicle.get());
      if (car.body) world->removeRigidBody(car.body.get());
    }
  }

  static void Place(Car& car, const SceneNode& node) {
    btTransform t(ToBt(node.rotation()), ToBt(node.position()));
    car.body->setWorldTransform(t);
    car.body->setCenterOfMassTransform(t);
    car.body->setLinearVelocity(btVector3(0, 0, 0));
    car.body->setAngularVelocity(btVector3(0, 0, 0));
    car.body->clearForces();
    car.vehicle->resetSuspension();
    for (int i = 0; i < car.vehicle->getNumWheels(); ++i) car.vehicle->updateWheelTransform(i, true);
    car.writtenPosition = node.position();
    car.writtenRotation = node.rotation();
  }
};

VehicleWorld::VehicleWorld() : impl_(std::make_unique<Impl>()) {}

VehicleWorld::~VehicleWorld() { Reset(); }

VehicleWorld* VehicleWorld::Current() {
  return Engine::HasCurrent() ? Engine::Current().GetSystem<VehicleWorld>() : nullptr;
}

std::size_t VehicleWorld::carCount() const { return impl_->cars.size(); }

void VehicleWorld::Add(VehicleController& c) {
  for (const auto& car : impl_->cars)
    if (car->key == &c) return;
  impl_->EnsureWorld();
  auto car = std::make_unique<Impl::Car>();
  car->controller = Ref<VehicleController>(&c);
  car->key = &c;
  const glm::vec3 half = glm::max(glm::abs(c.chassisSize) * 0.5f, glm::vec3(0.05f));
  car->shape = std::make_unique<btBoxShape>(ToBt(half));
  const float mass = std::max(c.mass, 1.f);
  btVector3 inertia(0, 0, 0);
  car->shape->calculateLocalInertia(mass, inertia);
  car->body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, car->shape.get(), inertia));
  car->body->setActivationState(DISABLE_DEACTIVATION);
  car->body->setDamping(0.05f, 0.3f);
  impl_->world->addRigidBody(car->body.get());

  car->raycaster = std::make_unique<GroundRaycaster>(*impl_->ground);
  btRaycastVehicle::btVehicleTuning tuning;
  car->vehicle = std::make_unique<btRaycastVehicle>(tuning, car->body.get(), car->raycaster.get());
  car->vehicle->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
  const float radius = std::max(c.wheelRadius, 0.05f);
  const float rest = std::max(c.suspensionRestLength, 0.05f);
  for (int i = 0; i < kWheels; ++i) {
    const float x = (i % 2 == 0 ? -1.f : 1.f) * (half.x - radius * 0.3f);
    const float z = (IsFront(i) ? 1.f : -1.f) * (half.z - radius);
    btWheelInfo& wheel = car->vehicle->addWheel(btVector3(x, -half.y * 0.5f, z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                rest, radius, tuning, IsFront(i));
    wheel.m_suspensionStiffness = 30.f;
    wheel.m_wheelsDampingRelaxation = 2.3f;
    wheel.m_wheelsDampingCompression = 4.4f;
    wheel.m_frictionSlip = 2.5f;
    wheel.m_rollInfluence = 0.05f;
    wheel.m_maxSuspensionForce = 20000.f;
  }
  impl_->world->addVehicle(car->vehicle.get());
  Impl::Place(*car, *c.node());
  impl_->cars.push_back(std::move(car));
}

void VehicleWorld::Remove(VehicleController& c) {
  auto& cars = impl_->cars;
  for (auto it = cars.begin(); it != cars.end(); ++it) {
    if ((*it)->key != &c) continue;
    impl_->Drop(**it);
    cars.erase(it);
    return;
  }
}

void VehicleWorld::FixedStep(float dt) {
  auto& cars = impl_->cars;
  // A car whose component went away without being disabled leaves the world here.
  for (auto it = cars.begin(); it != cars.end();) {
    if ((*it)->controller.Get()) {
      ++it;
      continue;
    }
    impl_->Drop(**it);
    it = cars.erase(it);
  }
  if (cars.empty() || dt <= 0) return;
  for (auto& car : cars) {
    VehicleController& c = *car->controller.Get();
    SceneNode& node = *c.node();
    if (glm::distance(node.position(), car->writtenPosition) > 1e-4f ||
        std::abs(std::abs(glm::dot(node.rotation(), car->writtenRotation)) - 1.f) > 1e-6f)
      Impl::Place(*car, node);
    const float forward = car->vehicle->getCurrentSpeedKmHour() / 3.6f;
    const float throttle = Clamp1(c.throttle);
    // Past the top speed the engine no longer pushes that way.
    const bool overSpeed = std::abs(forward) >= c.maxSpeed && throttle * forward > 0;
    const float engine = overSpeed ? 0.f : throttle * c.maxEngineForce;
    const float brake = std::clamp(std::isfinite(c.brake) ? c.brake : 0.f, 0.f, 1.f) * c.maxBrakeForce;
    const float steering = Clamp1(c.steer) * glm::radians(c.maxSteerAngle);
    for (int i = 0; i < kWheels; ++i) {
      car->vehicle->applyEngineForce(IsFront(i) ? 0.f : engine, i);
      car->vehicle->setBrake(brake, i);
      car->vehicle->setSteeringValue(IsFront(i) ? steering : 0.f, i);
    }
  }
  impl_->world->stepSimulation(dt, 0);
  for (auto& car : cars) {
    VehicleController& c = *car->controller.Get();
    SceneNode& node = *c.node();
    const btTransform& t = car->body->getCenterOfMassTransform();
    node.SetPosition(ToGlm(t.getOrigin()));
    node.SetRotation(ToGlm(t.getRotation()));
    car->writtenPosition = node.position();
    car->writtenRotation = node.rotation();
    c.speed = car->vehicle->getCurrentSpeedKmHour() / 3.6f;
  }
}

void VehicleWorld::Reset() {
  for (auto& car : impl_->cars) impl_->Drop(*car);
  impl_->cars.clear();
}

// --- the car -------------------------------------------------------------------------------------

void VehicleController::SetThrottle(float value) { throttle = Clamp1(value); }
void VehicleController::SetSteer(float value) { steer = Clamp1(value); }
void VehicleController::SetBrake(float value) { brake = std::clamp(Clamp1(value), 0.f, 1.f); }
void VehicleController::ReleaseControls() { throttle = steer = brake = 0; }
float VehicleController::SpeedKmh() const { return std::abs(speed) * 3.6f; }

VehicleController* VehicleController::PlayerVehicle() {
  if (!Engine::HasCurrent()) return nullptr;
  for (VehicleController* c : Engine::Current().FindObjectsOfType<VehicleController>())
    if (c->playerControlled && c->isActiveAndEnabled()) return c;
  return nullptr;
}

void VehicleController::Created() {
  // The scene's trigger volumes see the car through a kinematic body and a solid box.
  SceneNode* n = node();
  if (!n->GetComponent<Rigidbody>()) {
    auto* body = n->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
  }
  bool solid = false;
  for (Collider* c : n->GetComponents<Collider>()) solid = solid || !c->isTrigger;
  if (!solid) n->AddComponent<BoxCollider>()->size = chassisSize;
}

void VehicleController::Enabled() {
  if (VehicleWorld* w = VehicleWorld::Current()) w->Add(*this);
}

void VehicleController::Disabled() {
  speed = 0;
  if (VehicleWorld* w = VehicleWorld::Current()) w->Remove(*this);
}

void VehicleController::PhysicsStep() {
  if (playerControlled) ReadPlayerInputs();
}

void VehicleController::ReadPlayerInputs() {
  float t = VirtualInput::GetAxis(throttleAxis);
  float s = VirtualInput::GetAxis(steerAxis);
  bool b = !brakeButton.empty() && VirtualInput::GetButton(brakeButton);
  if (VehicleGlobal::controllerType.get() == VehicleGlobal::kDesktopControls) {
    t += (KeyboardInput::GetKey(forwardKey) ? 1.f : 0.f) - (KeyboardInput::GetKey(backKey) ? 1.f : 0.f);
    s += (KeyboardInput::GetKey(rightKey) ? 1.f : 0.f) - (KeyboardInput::GetKey(leftKey) ? 1.f : 0.f);
    b = b || KeyboardInput::GetKey(brakeKey);
  }
  throttle = Clamp1(t);
  steer = Clamp1(s);
  brake = b ? 1.f : 0.f;
}

// --- the rival driver ----------------------------------------------------------------------------

void VehicleAI::SetDriving(bool on) {
  driving = on;
  if (!on)
    if (auto* car = GetComponent<VehicleController>()) car->ReleaseControls();
}

void VehicleAI::Disabled() {
  if (auto* car = GetComponent<VehicleController>()) car->ReleaseControls();
}

void VehicleAI::PhysicsStep() {
  VehicleController* car = GetComponent<VehicleController>();
  const SceneNode* points = track.Get();
  if (!car || !driving || !points || points->childCount() == 0) return;
  if (currentWaypoint < 0 || currentWaypoint >= points->childCount()) currentWaypoint = 0;
  const SceneNode& me = *node();
  glm::vec3 target = points->GetChild(currentWaypoint)->position();
  const glm::vec3 here = me.position();
  if (std::hypot(target.x - here.x, target.z - here.z) < reachDistance) {
    ++waypointsPassed;
    if (++currentWaypoint >= points->childCount()) {
      currentWaypoint = 0;
      ++laps;
      if (lapsToDrive > 0 && laps >= lapsToDrive) {
        SetDriving(false);
        car->brake = 0.5f;
        return;
      }
    }
    target = points->GetChild(currentWaypoint)->position();
  }
  // The bearing of the waypoint from the car's heading: positive to the right.
  const glm::vec3 local = glm::inverse(me.rotation()) * (target - here);
  const float bearing = std::atan2(local.x, local.z);
  car->steer = Clamp1(bearing / glm::radians(std::max(car->maxSteerAngle, 1.f)));
  const float sharpness = std::min(std::abs(bearing) / glm::half_pi<float>(), 1.f);
  car->throttle = cruiseThrottle + (cornerThrottle - cruiseThrottle) * sharpness;
  // Too fast for a sharp turn: brake instead.
  const bool brakeForTurn = sharpness > 0.5f && car->speed > car->maxSpeed * 0.4f;
  car->brake = brakeForTurn ? 0.6f : 0.f;
  if (brakeForTurn) car->throttle = 0;
}

// --- the follow camera ---------------------------------------------------------------------------

void VehicleCamera::SetTarget(SceneNode* node) { target = Ref<SceneNode>(node); }

void VehicleCamera::Snap() {
  const SceneNode* t = target.Get();
  if (!t) return;
  glm::vec3 back = t->forward();
  back.y = 0;
  back = glm::length(back) > 1e-4f ? glm::normalize(back) : glm::vec3(0, 0, 1);
  node()->SetPosition(t->position() - back * distance + glm::vec3(0, height, 0));
  node()->LookAt(t->position());
}

void VehicleCamera::Frame() {
  const SceneNode* t = target.Get();
  if (!t) return;
  glm::vec3 back = t->forward();
  back.y = 0;
  back = glm::length(back) > 1e-4f ? glm::normalize(back) : glm::vec3(0, 0, 1);
  const glm::vec3 wanted = t->position() - back * distance + glm::vec3(0, height, 0);
  const float dt = EngineTime().deltaTime;
  const float k = smoothing <= 0 ? 1.f : 1.f - std::exp(-smoothing * dt);
  node()->SetPosition(node()->position() + (wanted - node()->position()) * k);
  if (glm::distance(node()->position(), t->position()) > 1e-4f) node()->LookAt(t->position());
}

}  // namespace campus
