// Characters against static solid colliders: the player and AI walking without a navigation mesh
// are stopped and slide; on a mesh the AI patrols and chases along paths around them.

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "package_test_support.h"
#include "platform/packages/character.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"
#include "platform/world/nav_surface.h"
#include "platform/world/navigation.h"

namespace pkgtest {
namespace {

using campus::AIController;
using campus::SceneNode;

// Walks characters at a box-shaped building and checks where they end up, first without a
// navigation mesh and then with one. The fixture supplies the building and a player; the derived
// mesh fixture adds a ground surface before each test, so the same building becomes something to
// path around. Tests set speeds and inputs, step the engine, and compare positions with the
// building's faces, allowing for the character's radius. Expected distances come from speed times
// simulated time, so changing the building, a speed or a duration means working out the bounds
// again.
class SolidTest : public PackageTest {
 protected:
  // A building: a box 6 m wide (x), 4 m deep (z), 5 m high, its front face at z = 3.
  SceneNode* Building(glm::vec3 at = {0, 0, 5}) {
    SceneNode* n = engine.CreateNode("Building");
    n->SetPosition(at);
    auto* box = n->AddComponent<campus::BoxCollider>();
    box->size = {6, 5, 4};
    // Lifts the box by half its height so that it stands on the node's ground level. With the
    // default position it fills x from -3 to 3, y from 0 to 5 and z from 3 to 7.
    box->center = {0, 2.5f, 0};
    return n;
  }
  campus::ThirdPersonController* Player(glm::vec3 at) {
    SceneNode* n = engine.CreateNode("Player");
    n->tag = "Player";
    n->SetPosition(at);
    return n->AddComponent<campus::ThirdPersonController>();
  }
};

struct BlockCase {
  const char* what;
  glm::vec2 input;     // movement input (camera yaw 0: y is +z)
  float minZ, maxZ;    // where the player may end, 3 s later
  float minX, maxX;
};

class PlayerAgainstBuilding : public SolidTest, public ::testing::WithParamInterface<BlockCase> {};

// The player walks for 180 frames, which is 3 s, at 2.5 m/s, so it would cover 7.5 m with nothing
// in the way.
TEST_P(PlayerAgainstBuilding, IsStoppedOrSlidesAlongIt) {
  const BlockCase& c = GetParam();
  Building();
  campus::ThirdPersonController* p = Player({0, 0, 0});
  p->walkSpeed = 2.5f;
  p->moveInput = c.input;
  // Starts below any z the player can reach, so the first sample taken in front of the building
  // replaces it.
  float deepest = -1e9f;
  for (int i = 0; i < 180; ++i) {
    Frames(1);
    const glm::vec3 at = p->node()->position();
    // Depth counts only while x is within the width of the face. Past the corner the player may
    // rightly go beyond z = 3.
    if (std::fabs(at.x) < 3) deepest = std::max(deepest, at.z);
  }
  const glm::vec3 at = p->node()->position();
  EXPECT_LE(deepest, 3 - campus::kCharacterRadius + 1e-3f) << c.what << ": never inside the wall";
  EXPECT_GE(at.z, c.minZ) << c.what;
  EXPECT_LE(at.z, c.maxZ) << c.what;
  EXPECT_GE(at.x, c.minX) << c.what;
  EXPECT_LE(at.x, c.maxX) << c.what;
}

// Walking away gives -2.5 × 3 = -7.5. Diagonally, x alone can cover 0.7071 × 7.5, about 5.3 m,
// which lies inside the range 3.2 to 6 and beyond the corner.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerAgainstBuilding,
    ::testing::Values(
        BlockCase{"straight at the front face", {0, 1}, 2.69f, 2.71f, -0.01f, 0.01f},
        // Diagonally: stopped in z, sliding on in x past the corner at x = 3 (the rest of 7.5 m).
        BlockCase{"diagonally", {0.7071f, 0.7071f}, 2.6f, 12.f, 3.2f, 6.f},
        BlockCase{"away from it", {0, -1}, -7.6f, -7.4f, -0.01f, 0.01f}));

TEST_F(SolidTest, WallsThatDoNotBlock) {
  // A trigger, a body of its own and a kerb lower than a step stop nobody.
  SceneNode* trigger = Building({0, 0, 5});
  trigger->GetComponent<campus::BoxCollider>()->isTrigger = true;
  SceneNode* crate = Building({0, 0, 15});
  crate->AddComponent<campus::Rigidbody>()->isKinematic = true;
  SceneNode* kerb = engine.CreateNode("Kerb");
  kerb->SetPosition({0, 0, 25});
  // The box is centred on its node, so a height of 0.2 leaves only 0.1 m above the ground.
  kerb->AddComponent<campus::BoxCollider>()->size = {6, 0.2f, 1};
  campus::ThirdPersonController* p = Player({0, 0, 0});
  p->walkSpeed = 5;
  p->moveInput = {0, 1};
  Seconds(6);
  // 5 m/s for 6 s is 30 m, the full free distance. Being held by any of the three obstacles would
  // leave the player short of z = 25.
  EXPECT_NEAR(p->node()->position().z, 30, 0.2);
}

TEST_F(SolidTest, AIWithoutAMeshIsStoppedByTheBuildingOnItsPatrol) {
  Building();
  SceneNode* n = engine.CreateNode("Guard");
  auto* ai = n->AddComponent<AIController>();
  SceneNode* route = engine.CreateNode("Route");
  ai->pathArea = route->AddComponent<campus::WaypointArea>();
  // The waypoint lies behind the building, 10 m away. At 2 m/s the wall is reached in under 1.5 s,
  // so the rest of the 5 s shows that the guard stays there.
  route->CreateChild("WP1")->SetPosition({0, 0, 10});
  ai->patrolSpeed = 2;
  Seconds(5);
  EXPECT_NEAR(n->position().z, 3 - campus::kCharacterRadius, 0.01) << "walks straight into the wall and stops";
}

class SolidOnMeshTest : public SolidTest {
 protected:
  // Runs before each test body, so surface and building both exist before the first frame is
  // stepped.
  void SetUp() override {
    auto* s = engine.CreateNode("Ground")->AddComponent<campus::NavMeshSurface>();
    s->groundSize = {30, 30};
    s->cellSize = 0.2f;
    Building();
  }
};

TEST_F(SolidOnMeshTest, AIPatrolsAroundTheBuildingAlongAPath) {
  SceneNode* n = engine.CreateNode("Guard");
  auto* ai = n->AddComponent<AIController>();
  SceneNode* route = engine.CreateNode("Route");
  ai->pathArea = route->AddComponent<campus::WaypointArea>();
  route->CreateChild("WP1")->SetPosition({0, 0, 10});
  route->CreateChild("WP2")->SetPosition({0, 0, 0});
  ai->patrolSpeed = 2;
  bool inside = false;
  bool reachedFar = false;
  // 12 s at 2 m/s allows 24 m of walking, while the way round to the far waypoint is about 13 m.
  for (int i = 0; i < 60 * 12; ++i) {
    Frames(1);
    const glm::vec3 p = n->position();
    inside = inside || (std::fabs(p.x) < 3 && p.z > 3 && p.z < 7);
    // Checked each frame and remembered, because the guard turns back towards WP2 and need not be
    // near the far waypoint when the loop ends.
    reachedFar = reachedFar || glm::distance(p, glm::vec3(0, 0, 10)) < 0.05f;
  }
  EXPECT_FALSE(inside);
  EXPECT_TRUE(reachedFar) << "went round the building to the waypoint behind it";
  // The test never adds a NavAgent, so the AI must have done so itself and passed its patrol speed
  // on to it.
  ASSERT_NE(n->GetComponent<campus::NavAgent>(), nullptr);
  EXPECT_FLOAT_EQ(n->GetComponent<campus::NavAgent>()->speed, 2);
}

TEST_F(SolidOnMeshTest, AggressiveAIChasesRoundTheBuildingAndHits) {
  SceneNode* n = engine.CreateNode("Bully");
  n->SetPosition({0, 0, 0});
  auto* ai = n->AddComponent<AIController>();
  ai->agressiveAtFirstSight = true;
  ai->chaseSpeed = 3;
  auto* sphere = n->CreateChild("Sensor")->AddComponent<campus::AIDetectionSphere>();
  // The player stands 9 m away behind the building, inside this radius, so the AI can pick its
  // target from the start.
  sphere->radius = 12;
  campus::ThirdPersonController* p = Player({0, 0, 9});
  Seconds(8);
  EXPECT_GE(ai->attackCount, 1);
  // The small allowance covers a player standing right at the edge of attack range.
  EXPECT_LT(glm::distance(n->position(), p->node()->position()), ai->attackDistance + 0.05f);
  EXPECT_LT(p->currentHealth, p->maxHealth);
}

}  // namespace
}  // namespace pkgtest
