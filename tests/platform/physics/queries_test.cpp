// 3D queries: sphere overlaps and ray casts by layer mask, their order, and what they see.

#include <gmock/gmock.h>

#include "platform/physics/physics_test_support.h"

namespace campus::physics_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class QueriesTest : public PhysicsTest {
 protected:
  // The radius keeps its default of 0.5. The position is set before the collider is added, so the
  // ball joins the world in its place and can be queried without a step or a sync.
  SceneNode* Ball(const std::string& name, const glm::vec3& at, int layer, bool trigger = false) {
    SceneNode* n = engine.CreateNode(name);
    n->layer = layer;
    n->SetPosition(at);
    n->AddComponent<SphereCollider>()->isTrigger = trigger;
    return n;
  }
  static std::vector<std::string> Names(const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->node()->name);
    return out;
  }
};

// The probe covers x from -1 to 3, and Far, the most distant of the four, begins at 2.5. All but
// Outside are therefore in reach, and the mask alone decides between them.
TEST_F(QueriesTest, OverlapSphereFiltersByLayerMaskInJoinOrder) {
  // Joined in an order unrelated to distance or layer.
  Ball("Far", {3, 0, 0}, 0);
  Ball("Enemy", {1, 0, 0}, 8);
  Ball("Near", {0, 0, 0}, 0);
  Ball("Water", {2, 0, 0}, 4, true);
  Ball("Outside", {30, 0, 0}, 0);

  struct Case {
    int mask;
    std::vector<std::string> expected;
  };
  // Layer n is bit 1 << n and masks combine with |. No ball is on layer 5, so that mask gives an
  // empty list.
  const Case cases[] = {
      {Physics::AllLayers, {"Far", "Enemy", "Near", "Water"}},
      {1 << 0, {"Far", "Near"}},
      {1 << 8, {"Enemy"}},
      {(1 << 8) | (1 << 4), {"Enemy", "Water"}},
      {1 << 5, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names(Physics::OverlapSphere({1, 0, 0}, 2.f, c.mask)), c.expected) << "mask " << c.mask;
}

// Both balls share one place, layer and mask, so only the last argument can separate them.
TEST_F(QueriesTest, OverlapSphereCanLeaveTriggersOut) {
  Ball("Solid", {0, 0, 0}, 0);
  Ball("Trigger", {0, 0, 0}, 0, true);
  EXPECT_THAT(Names(Physics::OverlapSphere({0, 0, 0}, 1.f, Physics::AllLayers, true)), ElementsAre("Solid", "Trigger"));
  EXPECT_THAT(Names(Physics::OverlapSphere({0, 0, 0}, 1.f, Physics::AllLayers, false)), ElementsAre("Solid"));
}

TEST_F(QueriesTest, DefaultMaskSkipsTheIgnoreRaycastLayer) {
  Ball("Plain", {0, 0, 0}, 0);
  Ball("Ignored", {0, 0, 0}, 2);
  // The mask is left out here, and the ball on layer 2 overlaps the probe just as the plain one
  // does.
  EXPECT_THAT(Names(Physics::OverlapSphere({0, 0, 0}, 1.f)), ElementsAre("Plain"));
}

// The box's corner is at (1, 1, 1), 0.6 short on each axis and so 1.04 away, more than the radius
// of 0.9. The probe's own bounds start at 0.7 and do overlap the box's, so a test of bounds alone
// would report a hit. The second probe is 0.6 from the face at x = 1, within its 0.7.
TEST_F(QueriesTest, OverlapSphereTestsTheShapeNotItsBounds) {
  SceneNode* box = engine.CreateNode("Box");
  box->AddComponent<BoxCollider>()->size = glm::vec3(2.f);
  Physics::SyncTransforms();  // the size was set after the collider joined
  // Beyond the box's corner along the diagonal, but inside its bounding sphere's reach.
  EXPECT_THAT(Physics::OverlapSphere({1.6f, 1.6f, 1.6f}, 0.9f), IsEmpty());
  EXPECT_THAT(Names(Physics::OverlapSphere({1.6f, 0.f, 0.f}, 0.7f)), ElementsAre("Box"));
}

// Shapes are tested as they are, to well under a centimetre, on either side of touching.
TEST_F(QueriesTest, OverlapFollowsEachShapesSurface) {
  struct Case {
    const char* what;
    glm::vec3 probe;
    bool inside;  // with a probe of radius 0.5
  };
  SceneNode* ball = engine.CreateNode("Ball");  // radius 1 at the origin
  ball->AddComponent<SphereCollider>()->radius = 1.f;
  SceneNode* crate = engine.CreateNode("Crate");  // 2 x 2 x 2 around (10, 0, 0)
  crate->SetPosition({10, 0, 0});
  crate->AddComponent<BoxCollider>()->size = glm::vec3(2.f);
  SceneNode* pole = engine.CreateNode("Pole");  // upright capsule, radius 0.5, 4 tall, around (20, 0, 0)
  pole->SetPosition({20, 0, 0});
  auto* capsule = pole->AddComponent<CapsuleCollider>();
  capsule->height = 4.f;
  SceneNode* beam = engine.CreateNode("Beam");  // the same capsule lying along X, around (30, 0, 0)
  beam->SetPosition({30, 0, 0});
  auto* lying = beam->AddComponent<CapsuleCollider>();
  lying->height = 4.f;
  lying->direction = 0;
  SceneNode* scaled = engine.CreateNode("Scaled");  // a unit sphere scaled 3 times around (40, 0, 0)
  scaled->SetPosition({40, 0, 0});
  scaled->SetLocalScale(glm::vec3(3.f));
  scaled->AddComponent<SphereCollider>();
  // Every shape above was resized, turned or scaled after its collider joined or was about to, so
  // the world has to read them again before the probes.
  Physics::SyncTransforms();

  // Probes sit 0.01 on either side of the touching distance, which is the shape's extent plus 0.5:
  // 1.5 for the ball, 11.5 for the crate, 21 for the pole's side and 42 for the sphere scaled to
  // radius 1.5. The pole's straight part ends at y = 1.5, so the probe at 1.4 still meets its
  // side. The one off the axis is sqrt(0.5^2 + 0.7^2) = 0.86 from the cap's centre, within 1.
  const Case cases[] = {
      {"sphere, just touching", {1.49f, 0, 0}, true},
      {"sphere, just apart", {1.51f, 0, 0}, false},
      {"box face, just touching", {11.49f, 0, 0}, true},
      {"box face, just apart", {11.51f, 0, 0}, false},
      {"box top, just apart", {10.f, 1.51f, 0}, false},
      {"capsule side", {20.99f, 1.4f, 0}, true},
      {"capsule side, apart", {21.01f, 0, 0}, false},
      {"capsule cap", {20.f, 2.49f, 0}, true},
      {"capsule cap, apart", {20.f, 2.51f, 0}, false},
      {"capsule cap, off its axis", {20.5f, 2.2f, 0}, true},
      {"lying capsule end", {32.49f, 0, 0}, true},
      {"lying capsule end, apart", {32.51f, 0, 0}, false},
      {"lying capsule side, apart", {30.f, 1.01f, 0}, false},
      {"scaled sphere", {41.99f, 0, 0}, true},
      {"scaled sphere, apart", {42.01f, 0, 0}, false},
  };
  // The shapes stand 10 apart and none reaches beyond 2 from its centre, so a hit can only be the
  // shape that the case names.
  for (const Case& c : cases)
    EXPECT_EQ(!Physics::OverlapSphere(c.probe, 0.5f).empty(), c.inside) << c.what;
}

TEST_F(QueriesTest, DegenerateShapesStillWork) {
  SceneNode* flat = engine.CreateNode("Flat");
  flat->AddComponent<BoxCollider>()->size = {4, 0, 4};  // a plate with no thickness
  SceneNode* mirrored = engine.CreateNode("Mirrored");
  mirrored->SetPosition({10, 0, 0});
  mirrored->AddComponent<BoxCollider>()->size = {-2, -2, -2};  // read as 2 x 2 x 2
  SceneNode* point = engine.CreateNode("Point");
  point->SetPosition({20, 0, 0});
  point->AddComponent<SphereCollider>()->radius = 0.f;
  SceneNode* stub = engine.CreateNode("Stub");  // shorter than its two caps: a sphere
  stub->SetPosition({30, 0, 0});
  auto* capsule = stub->AddComponent<CapsuleCollider>();
  capsule->height = 0.2f;
  capsule->direction = 7;  // out of range: the nearest axis, Z
  Physics::SyncTransforms();
  Step();
  // The probes reach 0.1 past each surface. The stub acts as a sphere of radius 0.5, so a probe
  // above it touches up to y = 1: 0.9 finds it and 1.1 does not.
  EXPECT_THAT(Names(Physics::OverlapSphere({1, 0.4f, 1}, 0.5f)), ElementsAre("Flat"));
  EXPECT_THAT(Names(Physics::OverlapSphere({11.4f, 0, 0}, 0.5f)), ElementsAre("Mirrored"));
  EXPECT_THAT(Names(Physics::OverlapSphere({20.4f, 0, 0}, 0.5f)), ElementsAre("Point"));
  EXPECT_THAT(Names(Physics::OverlapSphere({30.f, 0.9f, 0}, 0.5f)), ElementsAre("Stub"));
  EXPECT_THAT(Physics::OverlapSphere({30.f, 1.1f, 0}, 0.5f), IsEmpty());
  EXPECT_THAT(Physics::OverlapSphere({0, 0, 0}, -1.f), IsEmpty()) << "a negative radius finds nothing";
}

// Disabling the collider and deactivating its node both take it out of queries at once, without a
// step.
TEST_F(QueriesTest, DisabledAndInactiveCollidersAreNotFound) {
  SceneNode* a = Ball("A", {0, 0, 0}, 0);
  SceneNode* b = Ball("B", {0, 0, 0}, 0);
  Ball("C", {0, 0, 0}, 0);
  a->GetComponent<SphereCollider>()->SetEnabled(false);
  b->SetActive(false);
  EXPECT_THAT(Names(Physics::OverlapSphere({0, 0, 0}, 1.f)), ElementsAre("C"));
  b->SetActive(true);
  // B joined before C at first but now comes after it: reactivating a node joins its collider
  // anew, at the end of the order.
  EXPECT_THAT(Names(Physics::OverlapSphere({0, 0, 0}, 1.f)), ElementsAre("C", "B"));
}

TEST_F(QueriesTest, QueriesSeeMovesAfterTheNextStepOrASync) {
  SceneNode* ball = Ball("Ball", {0, 0, 0}, 0);
  ball->SetPosition({10, 0, 0});
  // The world still holds the ball at the origin, where it joined.
  EXPECT_THAT(Names(Physics::OverlapSphere({10, 0, 0}, 1.f)), IsEmpty());
  Physics::SyncTransforms();
  EXPECT_THAT(Names(Physics::OverlapSphere({10, 0, 0}, 1.f)), ElementsAre("Ball"));
  ball->SetPosition({20, 0, 0});
  // A step takes in moved nodes as a sync does, and the check at x = 10 shows that the old place
  // is given up.
  Step();
  EXPECT_THAT(Names(Physics::OverlapSphere({20, 0, 0}, 1.f)), ElementsAre("Ball"));
  EXPECT_THAT(Physics::OverlapSphere({10, 0, 0}, 1.f), IsEmpty());
}

TEST_F(QueriesTest, RaycastHitsTheNearestColliderOnTheMask) {
  SceneNode* wall = engine.CreateNode("Wall");
  wall->SetPosition({5, 0, 0});
  wall->AddComponent<BoxCollider>();
  SceneNode* enemy = engine.CreateNode("Enemy");
  enemy->layer = 8;
  enemy->SetPosition({10, 0, 0});
  enemy->AddComponent<BoxCollider>();

  // The direction has length 2, yet the distance is 4.5, the wall's face in world units, so the
  // direction is normalised first.
  auto hit = Physics::Raycast({0, 0, 0}, {2, 0, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->node(), wall);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.x, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.x, -1.f, 1e-3f);

  // The wall is on layer 0 and the mask passes over it, so the ray goes on to the enemy's face at
  // 9.5.
  hit = Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100.f, 1 << 8);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->node(), enemy);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);

  // A length of 4 ends before the face at 4.5.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 4.f));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {-1, 0, 0}));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0})) << "no direction, no hit";
}

// Both starting points lie 2 units from their shape's surface along x, so a ray that counted the
// way out would report 2. The wall is 100 deep, which puts its face at x = 4.5 in front of the ray
// from z = 20 as well.
TEST_F(QueriesTest, RaycastStartingInsideAColliderPassesThroughIt) {
  SceneNode* ball = engine.CreateNode("Ball");
  ball->AddComponent<SphereCollider>()->radius = 2.f;
  SceneNode* crate = engine.CreateNode("Crate");
  crate->SetPosition({0, 0, 20});
  crate->AddComponent<BoxCollider>()->size = glm::vec3(4.f);
  SceneNode* wall = engine.CreateNode("Wall");
  wall->SetPosition({5, 0, 0});
  wall->AddComponent<BoxCollider>()->size = {1, 100, 100};
  Physics::SyncTransforms();
  for (glm::vec3 from : {glm::vec3(0, 0, 0), glm::vec3(0, 0, 20)}) {
    auto hit = Physics::Raycast(from, {1, 0, 0});
    ASSERT_TRUE(hit) << from.z;
    EXPECT_EQ(hit->collider->node(), wall) << from.z;
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f) << from.z;
  }
}

TEST_F(QueriesTest, AttachedRigidbodyIsTheNearestEnabledBodyAbove) {
  SceneNode* root = engine.CreateNode("Root");
  auto* rootBody = root->AddComponent<Rigidbody>();
  SceneNode* arm = root->CreateChild("Arm");
  auto* armBody = arm->AddComponent<Rigidbody>();
  SceneNode* hand = arm->CreateChild("Hand");
  auto* collider = hand->AddComponent<SphereCollider>();
  EXPECT_EQ(Physics::AttachedRigidbody(*collider), armBody);
  // The answer changes with no step in between, so the search passes over a disabled body and goes
  // on up to the root.
  armBody->SetEnabled(false);
  EXPECT_EQ(Physics::AttachedRigidbody(*collider), rootBody);
}

}  // namespace
}  // namespace campus::physics_test
