// 2D physics: trigger enter and exit, which pairs count, ray casts and circle overlaps by layer
// mask, and bodies moved by gravity, forces and velocity.

#include <gmock/gmock.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_test_support.h"

namespace campus::physics_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each builder adds its collider to a node that is already live and sets the fields afterwards, so
// a changed size counts only from the next step or SyncTransforms. Bodies are added separately,
// which lets a test leave a collider static.
class Physics2DTest : public PhysicsTest {
 protected:
  SceneNode* Circle(const std::string& name, const glm::vec2& at, float radius, bool trigger, int layer = 0) {
    SceneNode* n = engine.CreateNode(name);
    n->layer = layer;
    n->SetPosition({at, 0.f});
    auto* c = n->AddComponent<CircleCollider2D>();
    c->radius = radius;
    c->isTrigger = trigger;
    n->AddComponent<EventRecorder>();
    return n;
  }
  SceneNode* Box(const std::string& name, const glm::vec2& at, const glm::vec2& size, int layer = 0) {
    SceneNode* n = engine.CreateNode(name);
    n->layer = layer;
    n->SetPosition({at, 0.f});
    n->AddComponent<BoxCollider2D>()->size = size;
    n->AddComponent<EventRecorder>();
    return n;
  }
  // The gravity scale defaults to 0, so dynamic bodies stay where a test puts them unless it asks
  // for a fall.
  Rigidbody2D* Body(SceneNode* n, RigidbodyType2D type, float gravityScale = 0.f) {
    auto* rb = n->AddComponent<Rigidbody2D>();
    rb->bodyType = type;
    rb->gravityScale = gravityScale;
    return rb;
  }
  // Keeps the order of the query's result, so the name checks test order as well as membership.
  static std::vector<std::string> Names(const std::vector<Collider2D*>& cs) {
    std::vector<std::string> out;
    for (Collider2D* c : cs) out.push_back(c->node()->name);
    return out;
  }
};

// The radii add up to 5.5: at x = 10 the circles are apart, at x = 4 they overlap, and at x = -10
// they are apart again.
TEST_F(Physics2DTest, EnterAndExitAsAKinematicBodyCrossesACircle) {
  Circle("Sight", {0, 0}, 5.f, true);
  SceneNode* enemy = Circle("Enemy", {10, 0}, 0.5f, false);
  Body(enemy, RigidbodyType2D::Kinematic);
  Step();
  EXPECT_THAT(Take(), IsEmpty());
  enemy->SetPosition({4, 0, 0});
  // Three steps inside the circle must give one enter per side, from the first step, and nothing
  // from the other two.
  Step(3);
  EXPECT_THAT(Take(), ElementsAre("Sight:Entered2D:Enemy", "Enemy:Entered2D:Sight")) << "no stays in 2D";
  enemy->SetPosition({-10, 0, 0});
  Step();
  EXPECT_THAT(Take(), ElementsAre("Sight:Exited2D:Enemy", "Enemy:Exited2D:Sight"));
}

// One pair of circles and whether it should report. As the case names below show, type 0 is a
// dynamic body, 1 a kinematic one and 2 a static one.
struct Pair2DCase {
  const char* name;
  bool triggerA;
  int typeA;  // -1: no body, else a RigidbodyType2D
  bool triggerB;
  int typeB;
  bool events;
};

class Pair2DRulesTest : public Physics2DTest, public ::testing::WithParamInterface<Pair2DCase> {};

// The centres lie 0.5 apart with radii of 1, so the shapes overlap in every case and only the
// trigger flags and body types decide the outcome.
TEST_P(Pair2DRulesTest, PairCountsOnlyWithATriggerAndAMovingBody) {
  const Pair2DCase& c = GetParam();
  SceneNode* a = Circle("A", {0, 0}, 1.f, c.triggerA);
  SceneNode* b = Circle("B", {0.5f, 0}, 1.f, c.triggerB);
  // A type of -1 adds no body at all, which leaves the collider static.
  if (c.typeA >= 0) Body(a, static_cast<RigidbodyType2D>(c.typeA));
  if (c.typeB >= 0) Body(b, static_cast<RigidbodyType2D>(c.typeB));
  Step();
  if (c.events) EXPECT_THAT(Take(), ElementsAre("A:Entered2D:B", "B:Entered2D:A"));
  else EXPECT_THAT(Take(), IsEmpty());
}

// The silent cases fail the rule in different ways: two kinematic solids have no trigger, while a
// static body counts no more as moving than having no body does. The names become test names, so
// they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, Pair2DRulesTest,
                         ::testing::Values(Pair2DCase{"StaticTriggerStaticSolid", true, -1, false, -1, false},
                                           Pair2DCase{"StaticTriggerKinematicSolid", true, -1, false, 1, true},
                                           Pair2DCase{"StaticTriggerDynamicSolid", true, -1, false, 0, true},
                                           Pair2DCase{"KinematicTriggerStaticSolid", true, 1, false, -1, true},
                                           Pair2DCase{"DynamicTriggerDynamicTrigger", true, 0, true, 0, true},
                                           Pair2DCase{"TwoKinematicSolids", false, 1, false, 1, false},
                                           Pair2DCase{"StaticBodyTriggerStaticSolid", true, 2, false, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Physics2DTest, TheLayerCollisionMatrixKeepsLayersApartButNotFromQueries) {
  // Layer 8 (guns) and 9 (shots) ignore each other; 10 (enemies) meets both.
  Physics2D::IgnoreLayerCollision(8, 9);
  // Asked in the reverse order to show that the setting is symmetric.
  EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(9, 8));
  EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(8, 10));
  Circle("Sight", {0, 0}, 3.f, true, 8);
  SceneNode* shot = Circle("Shot", {0.5f, 0}, 0.1f, true, 9);
  Body(shot, RigidbodyType2D::Dynamic);
  // The walker is 0.5 from the shot, beyond their summed radii of 0.4, so those two never touch.
  // It does overlap the enemy (0.54 against 0.6), but both are solid, so that pair reports
  // nothing.
  SceneNode* walker = Circle("Walker", {1, 0}, 0.3f, false, 9);
  Body(walker, RigidbodyType2D::Kinematic);
  SceneNode* enemy = Circle("Enemy", {0.5f, 0.2f}, 0.3f, false, 10);
  Body(enemy, RigidbodyType2D::Kinematic);
  Step(2);
  // The shot meets the enemy (a dynamic pair) and the sight meets the enemy (kinematic with
  // static); nothing pairs across the ignored layers.
  EXPECT_THAT(Take(), ElementsAre("Sight:Entered2D:Enemy", "Enemy:Entered2D:Sight", "Shot:Entered2D:Enemy",
                                  "Enemy:Entered2D:Shot"));
  // Queries ignore the matrix, so layers 8, 9 and 10 all show up, in join order. The walker is
  // missing only because its edge starts 0.2 from the probe's centre, outside the probe's 0.05.
  EXPECT_EQ(Names(Physics2D::OverlapCircleAll({0.5f, 0}, 0.05f)), (std::vector<std::string>{"Sight", "Shot", "Enemy"}));
  // Meeting again: the pairs form at the next step.
  Physics2D::IgnoreLayerCollision(8, 9, false);
  // Nothing has moved since the last step, so lifting the ignore must be enough by itself to form
  // the pairs.
  Step();
  EXPECT_THAT(Take(), ElementsAre("Sight:Entered2D:Shot", "Shot:Entered2D:Sight", "Sight:Entered2D:Walker",
                                  "Walker:Entered2D:Sight"));
  // A node moved onto an ignored layer leaves its pairs at the next step.
  Physics2D::IgnoreLayerCollision(8, 10);
  // The shot, on layer 9, still overlaps the enemy and may still meet layer 10, so that pair
  // carries on without an event.
  Step();
  EXPECT_THAT(Take(), ElementsAre("Sight:Exited2D:Enemy", "Enemy:Exited2D:Sight"));
  // Layer 8 does not ignore itself, so the sight and the enemy meet again. The shot's pair with
  // the enemy is now 9 with 8, allowed since the ignore was lifted, and goes on unbroken.
  enemy->layer = 8;
  Step();
  EXPECT_THAT(Take(), ElementsAre("Sight:Entered2D:Enemy", "Enemy:Entered2D:Sight"));
  // The shot joins the enemies' layer, which the sight's (and now the enemy's) layer ignores.
  shot->layer = 10;
  // The walker stays on layer 9 and keeps its pair with the sight, so it must not appear among
  // these exits.
  Step();
  EXPECT_THAT(Take(), ElementsAre("Sight:Exited2D:Shot", "Shot:Exited2D:Sight", "Shot:Exited2D:Enemy",
                                  "Enemy:Exited2D:Shot"));
}

// The box lies inside the trigger circle and their body is kinematic, so the pair would count by
// flags and types; only the shared body keeps it silent.
TEST_F(Physics2DTest, CollidersOfOneBodyNeverPair) {
  SceneNode* turret = Circle("Turret", {0, 0}, 5.f, true);
  Body(turret, RigidbodyType2D::Kinematic);
  turret->AddComponent<BoxCollider2D>();
  Step();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(Physics2DTest, AProjectilePushedByAForceHitsAnEnemy) {
  SceneNode* shot = Circle("Shot", {0, 0}, 0.1f, true);
  Rigidbody2D* rb = Body(shot, RigidbodyType2D::Dynamic);
  Box("Enemy", {2, 0}, {1, 1});
  rb->AddForce({200, 0});  // over one step of 0.02 s at mass 1: 4 units per second
  Step();
  EXPECT_NEAR(rb->velocity.x, 4.f, 1e-4f);
  int steps = 1;
  // At 4 units per second the shot covers 0.08 a step and its edge has 1.4 to go, so about 18
  // steps are needed. The limit of 100 turns a miss into a failed check below instead of an
  // endless loop. The 0.1 tolerance on the position allows for the shot overshooting by up to one
  // step.
  while (Events().empty() && steps < 100) {
    Step();
    ++steps;
  }
  EXPECT_THAT(Take(), ElementsAre("Shot:Entered2D:Enemy", "Enemy:Entered2D:Shot"));
  // The shot's edge reached the enemy's face at x = 1.5.
  EXPECT_NEAR(shot->position().x, 1.4f, 0.1f);
  EXPECT_NEAR(rb->velocity.x, 4.f, 1e-4f) << "a trigger does not stop the shot";
}

// An impulse changes velocity by impulse over mass, whatever the step length: 8 / 4 = 2. Applied
// as a plain force, the same vector would give only 8 * 0.02 / 4 = 0.04.
TEST_F(Physics2DTest, ImpulseAndMass) {
  SceneNode* n = Circle("Puck", {0, 0}, 0.5f, false);
  Rigidbody2D* rb = Body(n, RigidbodyType2D::Dynamic);
  rb->mass = 4.f;
  Step();
  rb->AddForce({0, 8}, ForceMode2D::Impulse);
  Step();
  EXPECT_NEAR(rb->velocity.y, 2.f, 1e-4f);
}

TEST_F(Physics2DTest, DeactivatingOrDestroyingExitsAtOnce) {
  Circle("Sight", {0, 0}, 5.f, true);
  SceneNode* e1 = Circle("E1", {1, 0}, 0.5f, false);
  Body(e1, RigidbodyType2D::Kinematic);
  SceneNode* e2 = Circle("E2", {-1, 0}, 0.5f, false);
  Body(e2, RigidbodyType2D::Kinematic);
  Step();
  // Drops the enter events, so that the checks below see exits alone.
  Take();
  e1->SetActive(false);
  // No step runs in between, so the exit comes from SetActive itself. The deactivated node's own
  // recorder hears nothing.
  EXPECT_THAT(Take(), ElementsAre("Sight:Exited2D:E1"));
  engine.DestroyImmediate(e2);
  // Unlike a deactivated node, a destroyed one still gets its own exit, and its name can still be
  // read while the events go out.
  EXPECT_THAT(Take(), ElementsAre("Sight:Exited2D:E2", "E2:Exited2D:Sight"));
  // The exits were already sent, so the next step must not repeat them.
  Step();
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_EQ(world2D().triggerPairCount(), 0u);
}

// Without its body the enemy's collider is static, and a static trigger with a static solid does
// not count, so the pair ends although the shapes still overlap. Only a step looks at this again,
// hence no event straight after the removal.
TEST_F(Physics2DTest, RemovingTheBodyEndsThePairAtTheNextStep) {
  Circle("Sight", {0, 0}, 5.f, true);
  SceneNode* enemy = Circle("Enemy", {1, 0}, 0.5f, false);
  Rigidbody2D* rb = Body(enemy, RigidbodyType2D::Kinematic);
  Step();
  Take();
  engine.DestroyImmediate(rb);
  EXPECT_THAT(Take(), IsEmpty());
  Step();
  EXPECT_THAT(Take(), ElementsAre("Sight:Exited2D:Enemy", "Enemy:Exited2D:Sight"));
  EXPECT_EQ(world2D().bodyCount(), 0u);
  EXPECT_THAT(Names(Physics2D::OverlapCircleAll({1, 0}, 0.1f, Physics2D::AllLayers)), ElementsAre("Sight", "Enemy"))
      << "the collider stays where it was";
}

TEST_F(Physics2DTest, RaycastReturnsTheFirstHitAndItsDistance) {
  Box("Wall", {3, 0}, {1, 1});
  Box("Enemy", {6, 0}, {1, 1}, 8);
  Circle("Sight", {-3, 0}, 1.f, true);
  Physics2D::SyncTransforms();  // the sizes were set after the colliders joined

  auto hit = Physics2D::Raycast({0, 0}, {1, 0});
  // The hit is read below, so a miss has to end the test here.
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->node()->name, "Wall");
  EXPECT_NEAR(hit->distance, 2.5f, 1e-4f);
  EXPECT_NEAR(hit->point.x, 2.5f, 1e-4f);
  EXPECT_NEAR(hit->normal.x, -1.f, 1e-4f);

  struct Case {
    glm::vec2 origin, direction;
    float distance;
    int mask;
    const char* expected;  // nullptr: no hit
    float expectedDistance;
  };
  // Box faces lie 0.5 from their centres: the wall starts at 2.5 and the enemy at 5.5. The mask
  // for layer 8 passes over the wall. Direction (5, 0) with length 2 stops short of 2.5, so length
  // is measured in world units and not in multiples of the direction. The ray at y = 1 passes
  // above the boxes, whose tops are at 0.5.
  const Case cases[] = {
      {{0, 0}, {1, 0}, 100.f, 1 << 8, "Enemy", 5.5f},
      {{0, 0}, {5, 0}, 2.f, Physics2D::AllLayers, nullptr, 0.f},
      {{0, 0}, {-1, 0}, 100.f, Physics2D::AllLayers, "Sight", 2.f},  // triggers are hit
      {{3, 0}, {1, 0}, 100.f, Physics2D::AllLayers, "Enemy", 2.5f},   // starting inside the wall
      {{0, 1}, {1, 0}, 100.f, Physics2D::AllLayers, nullptr, 0.f},
  };
  for (const Case& c : cases) {
    auto h = Physics2D::Raycast(c.origin, c.direction, c.distance, c.mask);
    if (!c.expected) {
      EXPECT_FALSE(h) << "from " << c.origin.x << "," << c.origin.y;
      continue;
    }
    ASSERT_TRUE(h) << c.expected;
    EXPECT_EQ(h->collider->node()->name, c.expected);
    EXPECT_NEAR(h->distance, c.expectedDistance, 1e-4f) << c.expected;
  }
}

TEST_F(Physics2DTest, RaycastSeesATurnedBox) {
  SceneNode* bar = Box("Bar", {3, 0}, {4, 0.2f});
  bar->SetRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1)));
  Step();
  auto hit = Physics2D::Raycast({0, 1.5f}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 2.9f, 1e-3f);
  EXPECT_FALSE(Physics2D::Raycast({0, 2.5f}, {1, 0}));
}

TEST_F(Physics2DTest, DegenerateShapesStillWork) {
  Box("Line", {0, 0}, {4, 0});
  Box("Mirrored", {10, 0}, {-2, -2});
  Circle("Point", {20, 0}, 0.f, false);
  Physics2D::SyncTransforms();
  Step();
  // Each probe reaches just past the surface: down to y = -0.1 for the line at 0, to x = 10.9 for
  // the mirrored box, whose face is at 11 once its size is read as 2 by 2, and to x = 19.9 for the
  // point at 20.
  EXPECT_THAT(Names(Physics2D::OverlapCircleAll({1, 0.4f}, 0.5f, Physics2D::AllLayers)), ElementsAre("Line"));
  EXPECT_THAT(Names(Physics2D::OverlapCircleAll({11.4f, 0}, 0.5f, Physics2D::AllLayers)), ElementsAre("Mirrored"));
  EXPECT_THAT(Names(Physics2D::OverlapCircleAll({20.4f, 0}, 0.5f, Physics2D::AllLayers)), ElementsAre("Point"));
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0})) << "no direction, no hit";
  EXPECT_FALSE(Physics2D::Raycast({0, 5}, {1, 0}, -1.f)) << "no length, no hit";
  // The probe's centre lies on the line, so the null result comes from the radius and not from
  // distance.
  EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, -1.f), nullptr) << "a negative radius finds nothing";
}

// Far joins first and Near last, so a result sorted by distance would fail. A radius of 1.6 just
// reaches Far, whose edge is at 1.5.
TEST_F(Physics2DTest, OverlapCircleByLayerMaskInJoinOrder) {
  Circle("Far", {2, 0}, 0.5f, false);
  Circle("Enemy", {0.5f, 0}, 0.5f, false, 8);
  Box("Near", {0, 0}, {1, 1});
  Circle("Outside", {9, 0}, 0.5f, false);
  EXPECT_THAT(Names(Physics2D::OverlapCircleAll({0, 0}, 1.6f, Physics2D::AllLayers)),
              ElementsAre("Far", "Enemy", "Near"));
  EXPECT_THAT(Names(Physics2D::OverlapCircleAll({0, 0}, 1.6f, 1 << 0)), ElementsAre("Far", "Near"));
  Collider2D* first = Physics2D::OverlapCircle({0, 0}, 1.6f, 1 << 8);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->node()->name, "Enemy");
  EXPECT_EQ(Physics2D::OverlapCircle({0, 5}, 1.f), nullptr);
}

// Fifty steps of 0.02 s make one second, so speed equals gravity times the scale. The fall is
// about 4.9 units, and the bound of -4 leaves room for the error of stepping.
TEST_F(Physics2DTest, GravityScaleDecidesTheFall) {
  Rigidbody2D* falling = Body(Circle("Falling", {0, 0}, 0.5f, false), RigidbodyType2D::Dynamic, 1.f);
  Rigidbody2D* floating = Body(Circle("Floating", {5, 0}, 0.5f, false), RigidbodyType2D::Dynamic, 0.f);
  Rigidbody2D* doubled = Body(Circle("Doubled", {10, 0}, 0.5f, false), RigidbodyType2D::Dynamic, 2.f);
  Step(50);
  EXPECT_NEAR(falling->velocity.y, -9.81f, 1e-3f);
  EXPECT_NEAR(doubled->velocity.y, -19.62f, 1e-3f);
  // Compared exactly, because nothing may add to the velocity of a body with scale 0.
  EXPECT_EQ(floating->velocity, glm::vec2(0.f));
  EXPECT_LT(falling->node()->position().y, -4.f);
  EXPECT_EQ(floating->node()->position(), glm::vec3(5, 0, 0));
}

// Both bodies get a gravity scale of 1 and a velocity of 1. In one second the kinematic one moves
// 1 unit and does not fall, while the static one ignores both values.
TEST_F(Physics2DTest, KinematicBodiesMoveByTheirVelocityAndStaticOnesNotAtAll) {
  Rigidbody2D* kinematic = Body(Circle("Kinematic", {0, 0}, 0.5f, false), RigidbodyType2D::Kinematic, 1.f);
  kinematic->velocity = {1, 0};
  Rigidbody2D* still = Body(Circle("Still", {5, 0}, 0.5f, false), RigidbodyType2D::Static, 1.f);
  still->velocity = {1, 0};
  Step(50);
  EXPECT_NEAR(kinematic->node()->position().x, 1.f, 1e-4f);
  EXPECT_NEAR(kinematic->node()->position().y, 0.f, 1e-6f);
  EXPECT_EQ(still->node()->position(), glm::vec3(5, 0, 0));
}

// Angular velocity is in degrees per second: 90 for one second turns the x axis onto y. With
// angular drag at 0 nothing slows the spin.
TEST_F(Physics2DTest, BodiesTurnTheirNodeAboutZ) {
  Rigidbody2D* spinner = Body(Circle("Spinner", {0, 0}, 0.5f, false), RigidbodyType2D::Dynamic);
  spinner->angularVelocity = 90.f;
  spinner->angularDrag = 0.f;
  Step(50);
  glm::vec3 x = spinner->node()->rotation() * glm::vec3(1, 0, 0);
  EXPECT_NEAR(x.x, 0.f, 1e-3f);
  EXPECT_NEAR(x.y, 1.f, 1e-3f);
  EXPECT_NEAR(spinner->angularVelocity, 90.f, 1e-3f);
}

TEST_F(Physics2DTest, NodeMovedByCodeMakesTheBodyJumpAndKeepsItsZ) {
  SceneNode* n = Circle("Puck", {0, 0}, 0.5f, false);
  Rigidbody2D* rb = Body(n, RigidbodyType2D::Dynamic);
  rb->velocity = {1, 0};
  Step(5);
  // The body had reached about x = 0.1. It must go on from the new place, 50 + 0.02, instead of
  // writing its old position back; z is compared exactly because a 2D body has no say in it.
  n->SetPosition({50, 3, 7});
  Step();
  EXPECT_NEAR(n->position().x, 50.02f, 1e-4f);
  EXPECT_NEAR(n->position().y, 3.f, 1e-5f);
  EXPECT_EQ(n->position().z, 7.f);
}

// The hitbox has no body of its own, so the pair counts only through the parent's kinematic one.
// Events still go to, and name, the node that holds the collider. The hitbox moves from x = 4 to
// 0.5, where the radii reach 1.5.
TEST_F(Physics2DTest, ChildColliderBelongsToItsParentsBody) {
  Circle("Sight", {0, 0}, 1.f, true);
  SceneNode* enemy = engine.CreateNode("Enemy");
  enemy->SetPosition({3, 0, 0});
  Body(enemy, RigidbodyType2D::Kinematic);
  SceneNode* hitbox = enemy->CreateChild("Hitbox");
  hitbox->SetLocalPosition({1, 0, 0});
  hitbox->AddComponent<CircleCollider2D>()->radius = 0.5f;
  hitbox->AddComponent<EventRecorder>();
  Step();
  EXPECT_THAT(Take(), IsEmpty());
  enemy->SetPosition({-0.5f, 0, 0});  // the hitbox now sits at the sight's centre
  Step();
  EXPECT_THAT(Take(), ElementsAre("Sight:Entered2D:Hitbox", "Hitbox:Entered2D:Sight"));
}

}  // namespace
}  // namespace campus::physics_test
