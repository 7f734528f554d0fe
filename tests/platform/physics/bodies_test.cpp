// 3D bodies: gravity, kinematic bodies, forces, velocities written by code, contacts with solid
// colliders, and placements moved by code.

#include <gmock/gmock.h>

#include "platform/physics/physics_test_support.h"

namespace campus::physics_test {
namespace {

using ::testing::ElementsAre;

// Steps the physics world and compares bodies with values worked out by hand for falling, pushing,
// resting and being moved. Ball builds the usual subject, a node with a sphere collider and a
// rigidbody; each test then changes its fields and calls Step, and the results are read back from
// the node's position and the body's velocity. One step is 0.02 s, so 50 steps make a second, and
// the expected numbers depend on that. Trigger tests also read the events noted by EventRecorder.
class BodiesTest : public PhysicsTest {
 protected:
  Rigidbody* Ball(const std::string& name, const glm::vec3& at) {
    SceneNode* n = engine.CreateNode(name);
    n->SetPosition(at);
    n->AddComponent<SphereCollider>();
    return n->AddComponent<Rigidbody>();
  }
};

TEST_F(BodiesTest, GravityPullsADynamicBodyDown) {
  Rigidbody* ball = Ball("Ball", {0, 100, 0});
  Step(50);  // one second
  EXPECT_NEAR(ball->velocity.y, -9.81f, 1e-3f);
  // Bullet integrates velocity first, then position: y drops by g·dt²·n(n+1)/2.
  EXPECT_NEAR(ball->node()->position().y, 100.f - 9.81f * 0.02f * 0.02f * 50 * 51 / 2, 1e-2f);
  EXPECT_NEAR(ball->node()->position().x, 0.f, 1e-5f);
}

TEST_F(BodiesTest, KinematicBodiesAndBodiesWithoutGravityStayPut) {
  Rigidbody* kinematic = Ball("Kinematic", {0, 10, 0});
  kinematic->isKinematic = true;
  Rigidbody* weightless = Ball("Weightless", {5, 10, 0});
  weightless->useGravity = false;
  Step(50);
  // Compared exactly, since a kinematic body's position must not be touched at all. The weightless
  // body is simulated, so it gets a tolerance.
  EXPECT_EQ(kinematic->node()->position(), glm::vec3(0, 10, 0));
  EXPECT_EQ(kinematic->velocity, glm::vec3(0.f));
  EXPECT_NEAR(glm::length(weightless->node()->position() - glm::vec3(5, 10, 0)), 0.f, 1e-5f);
  EXPECT_NEAR(glm::length(weightless->velocity), 0.f, 1e-5f);
}

TEST_F(BodiesTest, SwitchingToKinematicStopsTheFall) {
  Rigidbody* ball = Ball("Ball", {0, 10, 0});
  Step(10);
  ball->isKinematic = true;
  // One step lets the switch take effect before the resting position is noted.
  Step();
  glm::vec3 held = ball->node()->position();
  Step(20);
  EXPECT_EQ(ball->node()->position(), held);
  // The switch has to work both ways: gravity must take hold again once the body is dynamic.
  ball->isKinematic = false;
  Step(5);
  EXPECT_LT(ball->node()->position().y, held.y);
}

struct ForceCase {
  const char* name;
  ForceMode mode;
  float mass;
  glm::vec3 push;
  // Depends on the 0.02 s step for the modes that act over time, so a different step length would
  // change these values.
  glm::vec3 velocityAfterOneStep;
};

class ForceModesTest : public BodiesTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModesTest, AddForceChangesVelocityAtTheNextStep) {
  const ForceCase& c = GetParam();
  Rigidbody* ball = Ball("Ball", {0, 0, 0});
  ball->useGravity = false;
  ball->mass = c.mass;
  Step();
  ball->AddForce(c.push, c.mode);
  // AddForce only stores the push. The velocity that code can read stays as it was until the next
  // step.
  EXPECT_EQ(ball->velocity, glm::vec3(0.f));
  Step();
  EXPECT_NEAR(glm::length(ball->velocity - c.velocityAfterOneStep), 0.f, 1e-4f);
  // Without gravity or a new push the velocity must not change, so a force that was not cleared
  // after its step would show up here.
  Step();
  EXPECT_NEAR(glm::length(ball->velocity - c.velocityAfterOneStep), 0.f, 1e-4f) << "a push lasts one step";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModesTest,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, 2.f, {100, 0, 0}, {1, 0, 0}},
                      ForceCase{"Acceleration", ForceMode::Acceleration, 2.f, {100, 0, 0}, {2, 0, 0}},
                      ForceCase{"Impulse", ForceMode::Impulse, 2.f, {0, 0, 10}, {0, 0, 5}},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, 2.f, {0, 3, 0}, {0, 3, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodiesTest, KinematicBodiesIgnoreForces) {
  Rigidbody* ball = Ball("Ball", {0, 0, 0});
  ball->isKinematic = true;
  ball->AddForce({0, 100, 0}, ForceMode::VelocityChange);
  Step(5);
  EXPECT_EQ(ball->node()->position(), glm::vec3(0.f));
  // Made dynamic again with gravity off, so any velocity seen now could only come from a push that
  // had been kept.
  ball->isKinematic = false;
  ball->useGravity = false;
  Step();
  EXPECT_EQ(ball->velocity, glm::vec3(0.f)) << "forces given while kinematic are dropped";
}

TEST_F(BodiesTest, VelocityWrittenByCodeMovesTheBody) {
  Rigidbody* ball = Ball("Ball", {0, 0, 0});
  ball->useGravity = false;
  ball->velocity = {2, 0, 0};
  // 2 m/s for one second gives the 2 m expected below.
  Step(50);
  EXPECT_NEAR(ball->node()->position().x, 2.f, 1e-3f);
  ball->velocity = glm::vec3(0.f);  // as a trap pinning its victim does
  Step(10);
  EXPECT_NEAR(ball->node()->position().x, 2.f, 1e-3f);
}

TEST_F(BodiesTest, DragSlowsABody) {
  Rigidbody* ball = Ball("Ball", {0, 0, 0});
  ball->useGravity = false;
  ball->drag = 5.f;
  ball->velocity = {10, 0, 0};
  Step(50);
  // Steady damping at rate 5 leaves about 10 × e^-5, or 0.07 m/s, after a second. The lower bound
  // rules out a drag above 1 simply stopping the body.
  EXPECT_LT(ball->velocity.x, 1.f);
  EXPECT_GT(ball->velocity.x, 0.f);
}

TEST_F(BodiesTest, ABodyComesToRestOnASolidFloor) {
  SceneNode* floor = engine.CreateNode("Floor");
  // Half the floor's height below zero, so its top face lies at y = 0 and a ball of radius 0.5
  // rests with its centre at 0.5.
  floor->SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {20, 1, 20};
  Rigidbody* ball = Ball("Ball", {0, 3, 0});
  // Three seconds: the 2.5 m fall takes about 0.7 s and the rest is time to settle.
  Step(150);
  EXPECT_NEAR(ball->node()->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(ball->velocity.y, 0.f, 0.05f);
}

TEST_F(BodiesTest, TriggersDoNotStopABody) {
  SceneNode* floor = engine.CreateNode("Floor");
  floor->SetPosition({0, -0.5f, 0});
  auto* box = floor->AddComponent<BoxCollider>();
  box->size = {20, 1, 20};
  box->isTrigger = true;
  Rigidbody* ball = Ball("Ball", {0, 3, 0});
  Step(150);
  // Same scene as the solid floor apart from the trigger flag. Three seconds of free fall cover
  // over 40 m, so -5 leaves plenty of room.
  EXPECT_LT(ball->node()->position().y, -5.f);
}

TEST_F(BodiesTest, NodeMovedByCodeMakesTheBodyJump) {
  Rigidbody* ball = Ball("Ball", {0, 0, 0});
  ball->useGravity = false;
  ball->velocity = {1, 0, 0};
  Step(10);
  ball->node()->SetPosition({100, 0, 0});
  Step();
  // The step continues from the new place, 100 + 1 × 0.02, and the jump itself must not be turned
  // into velocity.
  EXPECT_NEAR(ball->node()->position().x, 100.02f, 1e-3f);
  EXPECT_NEAR(ball->velocity.x, 1.f, 1e-5f);
}

TEST_F(BodiesTest, CollidersCarriedByAFallingBodyFollowIt) {
  SceneNode* zone = engine.CreateNode("Zone");
  zone->SetPosition({0, -10, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->size = {10, 2, 10};
  box->isTrigger = true;
  zone->AddComponent<EventRecorder>();

  SceneNode* crate = engine.CreateNode("Crate");
  // The body sits on the parent and the only collider on its child, so the child must be carried
  // along for the zone to notice anything.
  crate->AddComponent<Rigidbody>();
  SceneNode* corner = crate->CreateChild("Corner");
  corner->SetLocalPosition({1, 0, 0});
  corner->AddComponent<BoxCollider>()->size = glm::vec3(0.5f);
  corner->AddComponent<EventRecorder>();

  int steps = 0;
  // The limit of 200 steps, or 4 s, ends the loop if no event arrives; the check after it then
  // fails instead of hanging.
  while (Events().empty() && steps < 200) {
    Step();
    ++steps;
  }
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Corner", "Corner:Entered:Zone"));
  // It entered when its lowest face reached the zone's top face at y = -9.
  EXPECT_NEAR(corner->position().y, -9.f + 0.25f, 0.3f);
  EXPECT_NEAR(corner->position().x, 1.f, 1e-3f);
}

TEST_F(BodiesTest, RemovingABodyLeavesItsCollidersInPlace) {
  Rigidbody* ball = Ball("Ball", {0, 5, 0});
  Step(5);
  glm::vec3 at = ball->node()->position();
  // Removes the component alone. The node and its collider live on, which the overlap query at the
  // end confirms.
  engine.DestroyImmediate(ball);
  Step(20);
  EXPECT_EQ(engine.FindNode("/Ball")->position(), at);
  EXPECT_EQ(world().bodyCount(), 0u);
  EXPECT_THAT(Physics::OverlapSphere(at, 0.1f).size(), 1u);
}

}  // namespace
}  // namespace campus::physics_test
