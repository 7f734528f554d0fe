// AI characters: detection by tag, retagging, chase and attack, provocation, patrol routes.

#include <algorithm>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "package_test_support.h"
#include "platform/packages/character.h"
#include "platform/physics/physics.h"

namespace pkgtest {

/// A game-side component beside the sphere, reacting to its trigger events directly.
class SphereCompanion : public campus::Component {
  CAMPUS_TYPE(SphereCompanion, campus::Component)

 public:
  // Entries are prefixed "in:" or "out:" and carry the node's name. The sphere hooks in the tests
  // below record its tag instead.
  std::vector<std::string> seen;
  void TriggerEntered(campus::Collider& other) override { seen.push_back("in:" + other.node()->name); }
  void TriggerExited(campus::Collider& other) override { seen.push_back("out:" + other.node()->name); }
};

}  // namespace pkgtest

CAMPUS_DEFINE_TYPE_AS(pkgtest::SphereCompanion, SphereCompanion) {}

namespace pkgtest {
namespace {

using campus::AIController;
using campus::AIDetectionSphere;
using campus::AIState;
using campus::CharacterBase;
using campus::SceneNode;

// Builds AI characters and targets in the scene. AIs are tagged "Enemy" and look for "Player" by
// default, so two of them would not pick each other as targets.
class AITest : public PackageTest {
 protected:
  /// An AI at `pos` with its detection sphere on a child node, as characters are built.
  AIController* MakeAI(glm::vec3 pos, float radius = 5.f, std::vector<std::string> tags = {"Player"}) {
    SceneNode* n = engine.CreateNode("AI");
    n->tag = "Enemy";
    n->SetPosition(pos);
    auto* ai = n->AddComponent<AIController>();
    SceneNode* s = n->CreateChild("Sensor");
    auto* sphere = s->AddComponent<AIDetectionSphere>();
    sphere->radius = radius;
    sphere->tagsToDetect = std::move(tags);
    return ai;
  }
  // The tag decides whether a sphere will target this character, and the node name is derived from
  // it. Two targets with the same tag therefore share a name and must be told apart by pointer.
  CharacterBase* MakeTarget(glm::vec3 pos, const std::string& tag = "Player") {
    SceneNode* n = engine.CreateNode(tag + "Node");
    n->tag = tag;
    n->SetPosition(pos);
    return n->AddComponent<CharacterBase>();
  }
  static bool Has(const std::vector<campus::Ref<SceneNode>>& v, const SceneNode* n) {
    for (auto& r : v)
      if (r.Get() == n) return true;
    return false;
  }
};

// A sphere keeps two lists: `inside` holds every body in range, and `targets` only those with a
// wanted tag. Changing a tag moves a character in or out of `targets` at a later check, while
// `inside` and the enter and exit events depend on position alone.
TEST_F(AITest, DetectsByTagWithinRadiusAndDropsRetaggedTargets) {
  AIController* ai = MakeAI({0, 0, 0});
  AIDetectionSphere* sphere = ai->GetSensor();
  CharacterBase* player = MakeTarget({3, 0, 0});
  CharacterBase* other = MakeTarget({2, 0, 0}, "Civilian");
  CharacterBase* far = MakeTarget({8, 0, 0});
  std::vector<std::string> events;
  auto enter = AIDetectionSphere::AddEnterHook([&](AIDetectionSphere&, SceneNode& n) { events.push_back("in:" + n.tag); });
  auto exit = AIDetectionSphere::AddExitHook([&](AIDetectionSphere&, SceneNode& n) { events.push_back("out:" + n.tag); });
  OnTearDown([=] {
    AIDetectionSphere::RemoveHook(enter);
    AIDetectionSphere::RemoveHook(exit);
  });

  Frames(3);
  EXPECT_EQ(sphere->GetTarget(), player->node());
  EXPECT_EQ(sphere->targets.size(), 1u);
  EXPECT_TRUE(Has(sphere->inside, other->node())) << "untargeted characters are still inside";
  EXPECT_FALSE(Has(sphere->inside, far->node()));
  EXPECT_FALSE(Has(sphere->inside, ai->node())) << "its own character is never inside";

  player->node()->tag = "PlayerDummy";
  Frames(2);
  EXPECT_EQ(sphere->GetTarget(), nullptr) << "retagged: dropped at the next check";
  EXPECT_TRUE(Has(sphere->inside, player->node()));

  player->node()->tag = "Player";
  Frames(2);
  EXPECT_EQ(sphere->GetTarget(), player->node());

  player->node()->SetPosition({20, 0, 0});
  Frames(2);
  EXPECT_EQ(sphere->GetTarget(), nullptr);
  // Both characters enter in the same stretch of frames and their order is not part of the rule,
  // so the first two entries are sorted. The exit must still come third.
  std::sort(events.begin(), events.begin() + 2);
  EXPECT_EQ(events, (std::vector<std::string>{"in:Civilian", "in:Player", "out:Player"}))
      << "retagging raises no exit; leaving does";
}

// Two audiences see different things. The sphere's own lists skip other triggers, while components
// on its node receive the raw trigger events, including those from trigger volumes.
TEST_F(AITest, TheSphereIsARealTriggerThatItsNodeHearsToo) {
  AIController* ai = MakeAI({0, 0, 0});
  AIDetectionSphere* sphere = ai->GetSensor();
  ASSERT_NE(sphere->trigger(), nullptr);
  EXPECT_TRUE(sphere->trigger()->isTrigger);
  auto* companion = sphere->node()->AddComponent<SphereCompanion>();

  // Any body counts, not only characters: a crate tagged "Player" with a body and a box.
  SceneNode* crate = engine.CreateNode("Crate");
  crate->tag = "Player";
  crate->SetPosition({3, 0, 0});
  crate->AddComponent<campus::Rigidbody>()->isKinematic = true;
  crate->AddComponent<campus::BoxCollider>();
  // A trigger volume overlapping the sphere is no body to notice.
  SceneNode* volume = engine.CreateNode("Volume");
  // The volume stays at the origin, in the middle of the sphere, so it remains overlapped when the
  // radius shrinks and only the crate leaves.
  volume->AddComponent<campus::Rigidbody>()->isKinematic = true;
  volume->AddComponent<campus::BoxCollider>()->isTrigger = true;
  Frames(3);
  EXPECT_FLOAT_EQ(sphere->trigger()->radius, 5.f) << "the trigger takes the sphere's radius";
  EXPECT_EQ(sphere->GetTarget(), crate);
  EXPECT_EQ(sphere->inside.size(), 1u) << "the volume is not inside";
  // Components beside the sphere hear every trigger event of its node, volumes included.
  EXPECT_EQ(companion->seen, (std::vector<std::string>{"in:Crate", "in:Volume"}));

  // The crate at 3 is now out of range. Frames have to run before the trigger takes over the new
  // radius and the exit is noticed.
  sphere->radius = 2;  // the trigger follows the field
  Frames(3);
  EXPECT_EQ(sphere->GetTarget(), nullptr);
  EXPECT_TRUE(sphere->inside.empty());
  EXPECT_EQ(companion->seen.back(), "out:Crate");
}

// The character already has a capsule from CharacterBase, and the box makes a second collider.
// Enter and exit are counted per node, so two overlapping colliders must not double the events or
// the entry in `inside`.
TEST_F(AITest, ANodeWithTwoCollidersEntersOnceAndLeavesOnce) {
  AIController* ai = MakeAI({0, 0, 0});
  CharacterBase* player = MakeTarget({3, 0, 0});
  player->node()->AddComponent<campus::BoxCollider>();
  int enters = 0, exits = 0;
  auto enter = AIDetectionSphere::AddEnterHook([&](AIDetectionSphere&, SceneNode&) { ++enters; });
  auto exit = AIDetectionSphere::AddExitHook([&](AIDetectionSphere&, SceneNode&) { ++exits; });
  OnTearDown([=] {
    AIDetectionSphere::RemoveHook(enter);
    AIDetectionSphere::RemoveHook(exit);
  });
  Frames(3);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(ai->GetSensor()->inside.size(), 1u);
  // No frames run before the next check, so the exit must be raised within this call and not at
  // the next physics step.
  player->node()->SetActive(false);  // its colliders leave the world at once
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(ai->GetSensor()->inside.empty());
}

// Adding a CharacterBase to a bare node supplies a kinematic body and a capsule. Existing parts
// are kept: any collider, here a box, is enough to prevent the capsule, and the mass of 70 shows
// that the body is still the original one.
TEST_F(AITest, CharactersGetABodyAndACapsuleUnlessTheyHaveOne) {
  CharacterBase* bare = MakeTarget({0, 0, 0});
  ASSERT_NE(bare->GetComponent<campus::Rigidbody>(), nullptr);
  EXPECT_TRUE(bare->GetComponent<campus::Rigidbody>()->isKinematic);
  ASSERT_NE(bare->GetComponent<campus::CapsuleCollider>(), nullptr);

  // Building the node detached puts the body and the box in place before the character enters the
  // scene.
  std::unique_ptr<SceneNode> built = engine.CreateDetached("Built");
  built->AddComponent<campus::Rigidbody>()->mass = 70;
  built->AddComponent<campus::BoxCollider>();
  built->AddComponent<CharacterBase>();
  SceneNode* n = engine.Attach(std::move(built));
  EXPECT_EQ(n->GetComponents<campus::Rigidbody>().size(), 1u);
  EXPECT_FLOAT_EQ(n->GetComponent<campus::Rigidbody>()->mass, 70);
  EXPECT_EQ(n->GetComponent<campus::CapsuleCollider>(), nullptr);
}

// Disabling empties the targets at once, without waiting for a frame. The character does not move
// in the meantime, so enabling must find someone who is already inside, not just someone crossing
// the edge.
TEST_F(AITest, DisabledSphereSeesNothingAndStartsAfreshWhenEnabled) {
  AIController* ai = MakeAI({0, 0, 0});
  AIDetectionSphere* sphere = ai->GetSensor();
  MakeTarget({2, 0, 0});
  Frames(3);
  ASSERT_TRUE(sphere->HasTarget());
  sphere->SetEnabled(false);
  EXPECT_FALSE(sphere->HasTarget());
  Frames(3);
  EXPECT_FALSE(sphere->HasTarget());
  sphere->SetEnabled(true);
  Frames(3);
  EXPECT_TRUE(sphere->HasTarget());
}

// The dead character keeps its tag and its place within the radius, so being dead is the only
// reason for it to be dropped.
TEST_F(AITest, DeadCharactersAreNoTargets) {
  AIController* ai = MakeAI({0, 0, 0});
  CharacterBase* player = MakeTarget({2, 0, 0});
  Frames(2);
  ASSERT_TRUE(ai->GetSensor()->HasTarget());
  player->Kill();
  Frames(2);
  EXPECT_FALSE(ai->GetSensor()->HasTarget());
}

// The farther target, 4 units away, is created before the one at 2 units, so a list in creation
// order would fail here.
TEST_F(AITest, NearestTargetFirst) {
  AIController* ai = MakeAI({0, 0, 0});
  CharacterBase* a = MakeTarget({4, 0, 0});
  CharacterBase* b = MakeTarget({0, 0, 2});
  Frames(2);
  ASSERT_EQ(ai->GetSensor()->targets.size(), 2u);
  EXPECT_EQ(ai->GetSensor()->targets[0].Get(), b->node());
  EXPECT_EQ(ai->GetSensor()->targets[1].Get(), a->node());
}

// Follows one attack from approach to second hit. The AI has to cover the distance, strike only
// within 1.5 units and then wait out its cooldown before it strikes again.
TEST_F(AITest, AggressiveAIChasesAndAttacksInReachWithCooldown) {
  AIController* ai = MakeAI({0, 0, 0}, 10.f);
  ai->SetAgressive(true);
  ai->chaseSpeed = 2.f;
  ai->attackDistance = 1.5f;
  ai->attackCooldown = 1.5f;
  ai->attackDamage = 10;
  CharacterBase* player = MakeTarget({0, 0, 5});

  int frames = 0;
  // The loop ends at the first loss of health. The limit of 600 frames, ten seconds at 60 a
  // second, turns an AI that never attacks into a failure and not an endless loop.
  while (player->currentHealth == 100 && frames < 600) {
    Frames(1);
    ++frames;
  }
  ASSERT_LT(frames, 600) << "never attacked";
  EXPECT_EQ(ai->currentState, AIState::Chase);
  EXPECT_EQ(ai->currentTarget.Get(), player->node());
  const float distance = glm::distance(ai->node()->position(), player->node()->position());
  EXPECT_LE(distance, 1.5f + 1e-3f) << "attacks only in reach";
  // Closing from 5 units to about 1.45 at speed 2 takes 1.775 seconds, or some 106 frames. The
  // tolerance of 0.1 seconds allows six frames either way.
  EXPECT_NEAR(frames / 60.0, (5.0 - 1.45) / 2.0, 0.1) << "walked there at chase speed";
  EXPECT_FLOAT_EQ(player->currentHealth, 90);
  EXPECT_EQ(player->lastAttacker.Get(), ai->node());

  // The cooldown is 1.5 seconds: after 1.4 no second hit may have landed, and after 1.6 exactly
  // one must have, taking health from 90 to 80.
  Seconds(1.4);
  EXPECT_FLOAT_EQ(player->currentHealth, 90) << "cooling down";
  Seconds(0.2);
  EXPECT_FLOAT_EQ(player->currentHealth, 80);
  EXPECT_EQ(ai->attackCount, 2);
}

// The player is in range for the whole first second, yet the AI neither chases nor moves. Naming
// the player's node as the source of the damage is what starts the chase.
TEST_F(AITest, CalmAIIgnoresTargetsUntilHurtByThem) {
  AIController* ai = MakeAI({0, 0, 0}, 10.f);
  CharacterBase* player = MakeTarget({0, 0, 4});
  Seconds(1);
  EXPECT_NE(ai->currentState, AIState::Chase);
  EXPECT_NEAR(glm::distance(ai->node()->position(), glm::vec3(0)), 0, 1e-4);

  ai->TakeDamage(5, player->node());
  Seconds(3);
  EXPECT_EQ(ai->currentState, AIState::Chase);
  EXPECT_LT(player->currentHealth, 100);
}

TEST_F(AITest, RetaggedPlayerIsLeftAlone) {
  AIController* ai = MakeAI({0, 0, 0}, 10.f);
  ai->SetAgressive(true);
  CharacterBase* player = MakeTarget({0, 0, 1});
  // The tag changes before any frame has run, so the sphere never sees this character as a player.
  player->node()->tag = "PlayerDummy";
  Seconds(3);
  EXPECT_FLOAT_EQ(player->currentHealth, 100);
  EXPECT_NE(ai->currentState, AIState::Chase);
}

// Adds a fixed route whose legs are 2, 2, 1 and 3 units long, counted from the origin. At speed 1
// the lengths are also the seconds each leg takes.
class PatrolTest : public AITest {
 protected:
  /// A route of three waypoints; the second has one sub-point.
  campus::WaypointArea* MakeRoute() {
    SceneNode* area = engine.CreateNode("Route");
    auto* route = area->AddComponent<campus::WaypointArea>();
    area->CreateChild("W0")->SetPosition({2, 0, 0});
    SceneNode* w1 = area->CreateChild("W1");
    w1->SetPosition({2, 0, 2});
    // Positions are in world space: S0 lies one unit from W1. Taken as an offset from W1 it would
    // be at (5, 0, 4), and the timings below would not fit.
    w1->CreateChild("S0")->SetPosition({3, 0, 2});
    area->CreateChild("W2")->SetPosition({0, 0, 2});
    return route;
  }
};

TEST_F(PatrolTest, WalksTheRouteAtPatrolSpeedWithSubPoints) {
  AIController* ai = MakeAI({0, 0, 0});
  ai->pathArea = MakeRoute();
  ai->patrolSpeed = 1.f;
  Frames(2);  // the first physics step runs in the second frame
  EXPECT_EQ(ai->currentState, AIState::PatrolWaypoints);

  Seconds(1);  // halfway to W0
  EXPECT_NEAR(ai->node()->position().x, 1.f, 0.05f);
  Seconds(1.1);  // at W0, heading for W1
  EXPECT_EQ(ai->currentWaypoint, 1);
  Seconds(2);  // at W1: its sub-point next
  EXPECT_EQ(ai->currentState, AIState::PatrolSubPoints);
  EXPECT_EQ(ai->currentSubPoint, 0);
  Seconds(1.1);  // at S0: then W2
  EXPECT_EQ(ai->currentState, AIState::PatrolWaypoints);
  EXPECT_EQ(ai->currentWaypoint, 2);
  Seconds(3.1);  // at W2 (3 units away): back to W0
  EXPECT_EQ(ai->currentWaypoint, 0);
  EXPECT_GT(ai->node()->position().x, 0.f) << "on its way back to W0";
}

// Without a route the AI idles, and one assigned later is picked up while running. Speed 0 keeps
// the patrol state but stops the movement, so the state alone does not say that the AI is walking.
// At 0.5 it covers one unit in two seconds.
TEST_F(PatrolTest, PatrolSpeedZeroStandsStillAndNoRouteIdles) {
  AIController* ai = MakeAI({0, 0, 0});
  Seconds(0.5);
  EXPECT_EQ(ai->currentState, AIState::Idle);
  ai->pathArea = MakeRoute();
  ai->patrolSpeed = 0;
  Seconds(2);
  EXPECT_EQ(ai->currentState, AIState::PatrolWaypoints);
  EXPECT_NEAR(glm::distance(ai->node()->position(), glm::vec3(0)), 0, 1e-4);
  ai->patrolSpeed = 0.5f;
  Seconds(2);
  EXPECT_NEAR(ai->node()->position().x, 1.f, 0.05f);
}

TEST_F(PatrolTest, ChaseInterruptsPatrolAndDeadAIStops) {
  AIController* ai = MakeAI({0, 0, 0}, 4.f);
  ai->pathArea = MakeRoute();
  ai->SetAgressive(true);
  CharacterBase* player = MakeTarget({0, 0, -3});
  Seconds(1);
  EXPECT_EQ(ai->currentState, AIState::Chase);
  // No point of the route has a negative z, so being here shows that the AI left its patrol and
  // went for the player.
  EXPECT_LT(ai->node()->position().z, -0.5f);
  ai->Kill();
  const glm::vec3 at = ai->node()->position();
  // The AI may already have struck during the first second, so health is compared with its value
  // at the moment of death and not with full health.
  const float health = player->currentHealth;
  Seconds(2);
  EXPECT_EQ(ai->currentState, AIState::Chase) << "a dead AI keeps its last state";
  EXPECT_NEAR(glm::distance(ai->node()->position(), at), 0, 1e-4);
  EXPECT_FLOAT_EQ(player->currentHealth, health);
}

}  // namespace
}  // namespace pkgtest
