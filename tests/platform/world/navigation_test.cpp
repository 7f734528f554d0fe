/*
 * Tests agents in a scene without a navigation surface, where they walk in a straight line to
 * their destination. SetDestination gives the agent a path, running the engine moves its node, and
 * the tests then read position, remaining distance and facing. Expected positions follow from
 * speed times game time.
 */
#include "platform/world/navigation.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/world/world_fixture.h"

namespace campus {
namespace {

using test::RunFor;

class NavTest : public ::testing::Test {
 protected:
  NavAgent* Make(glm::vec3 at, float speed) {
    SceneNode* n = e.CreateNode("Rival");
    n->SetPosition(at);
    auto* a = n->AddComponent<NavAgent>();
    a->speed = speed;
    return a;
  }
  Engine e;
};

struct MoveCase {
  float speed;
  float stoppingDistance;
  double seconds;
  glm::vec3 expected;
};

class NavMove : public NavTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(NavMove, WalksStraightAtItsSpeedUntilWithinStoppingDistance) {
  const MoveCase& c = GetParam();
  NavAgent* a = Make({0, 0, 0}, c.speed);
  a->stoppingDistance = c.stoppingDistance;
  a->SetDestination({10, 0, 0});
  RunFor(e, c.seconds);
  glm::vec3 p = a->node()->position();
  EXPECT_NEAR(p.x, c.expected.x, 1e-3);
  EXPECT_NEAR(p.y, c.expected.y, 1e-3);
  EXPECT_NEAR(p.z, c.expected.z, 1e-3);
  // Measured to the destination itself, not to the place where the agent stops, so the third case
  // has 1.5 left.
  EXPECT_NEAR(a->remainingDistance(), 10 - c.expected.x, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, NavMove,
                         ::testing::Values(MoveCase{2, 0, 1.0, {2, 0, 0}},      // under way
                                           MoveCase{2, 0, 6.0, {10, 0, 0}},     // arrived, no overshoot
                                           MoveCase{4, 1.5f, 5.0, {8.5f, 0, 0}},  // stops short
                                           MoveCase{0, 0, 2.0, {0, 0, 0}}));    // no speed, no walk

TEST_F(NavTest, StoppedAgentHoldsItsPathAndResumes) {
  NavAgent* a = Make({0, 0, 0}, 1);
  a->SetDestination({0, 0, 5});
  RunFor(e, 1);
  // The agent has walked 1 m by now. The two stopped seconds add nothing, and the last second
  // takes it to 2 m on the same path.
  a->isStopped = true;
  RunFor(e, 2);
  EXPECT_NEAR(a->node()->position().z, 1, 1e-3);
  EXPECT_TRUE(a->hasPath());
  a->isStopped = false;
  RunFor(e, 1);
  EXPECT_NEAR(a->node()->position().z, 2, 1e-3);
}

TEST_F(NavTest, MovesOnlyOnPhysicsSteps) {
  NavAgent* a = Make({0, 0, 0}, 1);
  a->SetDestination({5, 0, 0});
  e.SetTimeScale(0);
  RunFor(e, 3);
  EXPECT_EQ(a->node()->position(), glm::vec3(0.f));
  // Two real seconds at half speed are one second of game time, hence 1 m at 1 m/s.
  e.SetTimeScale(0.5f);
  RunFor(e, 2);
  EXPECT_NEAR(a->node()->position().x, 1, 1e-3);
}

TEST_F(NavTest, DisabledOrInactiveAgentDoesNotMove) {
  NavAgent* a = Make({0, 0, 0}, 1);
  a->SetDestination({5, 0, 0});
  a->SetEnabled(false);
  RunFor(e, 1);
  a->SetEnabled(true);
  // The component is enabled again, so from here on only the inactive node holds the agent back.
  a->node()->SetActive(false);
  RunFor(e, 1);
  EXPECT_EQ(a->node()->position(), glm::vec3(0.f));
}

TEST_F(NavTest, WarpPlacesTheNodeAndDropsThePath) {
  NavAgent* a = Make({0, 0, 0}, 1);
  a->SetDestination({5, 0, 0});
  a->Warp({3, 1, 3});
  EXPECT_EQ(a->node()->position(), glm::vec3(3, 1, 3));
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), 0.f);
  EXPECT_EQ(a->destination(), glm::vec3(3, 1, 3));
  // Gives a leftover path the time to show: the agent must not set off for the old destination.
  RunFor(e, 1);
  EXPECT_EQ(a->node()->position(), glm::vec3(3, 1, 3));
}

TEST_F(NavTest, TurnsToFaceTheWayItWalks) {
  NavAgent* a = Make({0, 0, 0}, 1);
  a->SetDestination({-4, 0, 0});
  RunFor(e, 0.5);
  glm::vec3 f = a->node()->forward();
  EXPECT_NEAR(f.x, -1, 1e-4);
  EXPECT_NEAR(f.z, 0, 1e-4);
  EXPECT_NEAR(glm::length(a->velocity()), 1, 1e-3);
  // From here the agent walks towards positive z as well, but with turning switched off it still
  // faces negative x.
  a->updateRotation = false;
  a->SetDestination({-4, 0, 4});
  RunFor(e, 0.5);
  EXPECT_NEAR(a->node()->forward().x, -1, 1e-4);
}

TEST_F(NavTest, NewDestinationRedirectsAtOnce) {
  NavAgent* a = Make({0, 0, 0}, 1);
  a->SetDestination({5, 0, 0});
  RunFor(e, 1);
  a->SetDestination({1, 0, 3});
  // The way from (1, 0, 0) to (1, 0, 3) is 3 m, so four seconds at 1 m/s are enough to arrive.
  RunFor(e, 4);
  EXPECT_NEAR(a->node()->position().x, 1, 1e-3);
  EXPECT_NEAR(a->node()->position().z, 3, 1e-3);
  EXPECT_NEAR(a->remainingDistance(), 0, 1e-3);
}

}  // namespace
}  // namespace campus
