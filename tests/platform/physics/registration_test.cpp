// How colliders join the 3D world: once however their fields are set, colliders without a body as
// one batch at the next step or query, and what such a batch meets.

#include <gmock/gmock.h>

#include "platform/physics/physics_test_support.h"

namespace campus::physics_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RegistrationTest : public PhysicsTest {
 protected:
  /// A trigger sphere added to a live node, its fields set afterwards as game code does.
  SceneNode* SphereAfterAdd(const std::string& name, const glm::vec3& at, float radius) {
    SceneNode* n = engine.CreateNode(name);
    n->SetPosition(at);
    auto* sphere = n->AddComponent<SphereCollider>();
    sphere->radius = radius;
    sphere->isTrigger = true;
    sphere->center = {0, 0.5f, 0};
    n->AddComponent<EventRecorder>();
    return n;
  }
};

TEST_F(RegistrationTest, ACollidersFieldsSetAfterAddingRegisterItOnce) {
  const std::size_t before = world().registrations();
  SphereAfterAdd("A", {0, 0, 0}, 2.f);
  SphereAfterAdd("B", {10, 0, 0}, 3.f);
  // A scene's way: the fields set on a detached node, which then joins the scene.
  std::unique_ptr<SceneNode> detached = engine.CreateDetached("C");
  detached->SetPosition({20, 0, 0});
  auto* box = detached->AddComponent<BoxCollider>();
  box->size = glm::vec3(2.f);
  box->isTrigger = true;
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(detached));
  engine.AttachRoots(std::move(roots));
  Step(2);
  EXPECT_EQ(world().registrations() - before, 3u);

  // A real change of shape or trigger flag puts the collider in again, once per change.
  engine.FindByName("A")->GetComponent<SphereCollider>()->radius = 4.f;
  engine.FindByName("B")->GetComponent<SphereCollider>()->isTrigger = false;
  Step(2);
  EXPECT_EQ(world().registrations() - before, 5u);
}

TEST_F(RegistrationTest, AColliderJoinedSinceTheLastStepIsSeenByQueriesAsItJoined) {
  SceneNode* n = engine.CreateNode("Ball");
  auto* sphere = n->AddComponent<SphereCollider>();  // radius 0.5 as it joins
  EXPECT_EQ(Physics::OverlapSphere({0.9f, 0, 0}, 0.5f).size(), 1u);
  sphere->radius = 0.1f;
  EXPECT_EQ(Physics::OverlapSphere({0.9f, 0, 0}, 0.5f).size(), 1u) << "fields are read at the next step";
  Step();
  EXPECT_THAT(Physics::OverlapSphere({0.9f, 0, 0}, 0.5f), IsEmpty());
  auto hit = Physics::Raycast({-5, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 4.9f, 1e-3f);
}

TEST_F(RegistrationTest, AColliderThatLeavesBeforeTheStepNeverPairs) {
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  Step();
  SceneNode* zone = SphereAfterAdd("Zone", {0, 0, 0}, 2.f);
  zone->GetComponent<SphereCollider>()->SetEnabled(false);
  Step();
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_FALSE(world().Touching(*walker->GetComponent<CapsuleCollider>(), *zone->GetComponent<SphereCollider>()));
  EXPECT_EQ(world().colliderCount(), 1u);
}

// A batch large enough to have the resting tree rebuilt, and a small one, each meet a character
// that has stood still for several steps and one walking in; the batch's colliders then behave as
// any other (a walker leaving one, a volume moved by code).
struct BatchCase {
  const char* name;
  int volumes;
};

class RegistrationBatchTest : public RegistrationTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(RegistrationBatchTest, ABatchMeetsStandingAndWalkingCharacters) {
  SceneNode* stander = Walker("Stander", {0, 0, 0});
  SceneNode* walker = Walker("Walker", {100, 0, 100});
  Step(4);
  // Far-off volumes in a grid, then one around each character.
  for (int i = 0; i < GetParam().volumes; ++i)
    SphereAfterAdd("Far", {500.f + 10.f * static_cast<float>(i % 40), 0, 10.f * static_cast<float>(i / 40)}, 1.f);
  SphereAfterAdd("Here", {0, 0, 0}, 2.f);
  SphereAfterAdd("There", {100, 0, 100}, 2.f);
  walker->SetPosition({100, 0, 99.5f});
  Step();
  EXPECT_THAT(Take(), ElementsAre("Stander:Entered:Here", "Here:Entered:Stander", "Walker:Entered:There",
                                  "There:Entered:Walker"));

  walker->SetPosition({100, 0, 110});
  engine.FindByName("Here")->SetPosition({0, 0, 30});
  Step();
  EXPECT_THAT(Take(), ElementsAre("Stander:Exited:Here", "Here:Exited:Stander", "Walker:Exited:There",
                                  "There:Exited:Walker"));
  walker->SetPosition({500, 0, 0});
  Step();
  EXPECT_THAT(Take(), ElementsAre("Walker:Entered:Far", "Far:Entered:Walker"));
  (void)stander;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RegistrationBatchTest,
                         ::testing::Values(BatchCase{"small", 3}, BatchCase{"rebuilt", 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second large batch rebuilds the resting tree with the first one's leaves in it: both stay
// found by queries and by a character walking from an old volume to a new one, and a volume
// of the first batch can still leave.
TEST_F(RegistrationTest, ALargeBatchJoinsATreeThatHoldsAnEarlierOne) {
  auto grid = [&](const char* name, int count, float z) {
    for (int i = 0; i < count; ++i)
      SphereAfterAdd(name, {10.f * static_cast<float>(i % 50), 0, z + 10.f * static_cast<float>(i / 50)}, 1.f);
  };
  grid("Old", 400, 0);
  Step();
  grid("New", 4000, 1000);
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  Step();
  EXPECT_THAT(Take(), ElementsAre("Old:Entered:Walker", "Walker:Entered:Old"));
  EXPECT_EQ(Physics::OverlapSphere({490, 0, 70}, 0.5f).size(), 1u) << "the last of the old batch";
  EXPECT_EQ(Physics::OverlapSphere({490, 0, 1790}, 0.5f).size(), 1u) << "the last of the new batch";
  EXPECT_THAT(Physics::OverlapSphere({495, 0, 1795}, 0.5f), IsEmpty());

  walker->SetPosition({0, 0, 1000});
  Step();
  EXPECT_THAT(Take(), ElementsAre("Old:Exited:Walker", "Walker:Exited:Old", "New:Entered:Walker", "Walker:Entered:New"));
  engine.FindByName("Old")->GetComponent<SphereCollider>()->SetEnabled(false);
  Step();
  EXPECT_THAT(Physics::OverlapSphere({0, 0, 0}, 0.5f), IsEmpty());
  EXPECT_EQ(world().colliderCount(), 400u + 4000u);  // the walker in, the disabled one out
}

}  // namespace
}  // namespace campus::physics_test

namespace campus::physics_test {
namespace {

// A pair is tested on its shapes again only when one of its colliders moved or changed; the
// events are the same either way.
TEST_F(RegistrationTest, APairIsTestedAgainOnlyWhenOneOfItsCollidersChanged) {
  TriggerBox("Zone", {0, 0, 0});
  TriggerBox("Far", {3.2f, 0, 0}, glm::vec3(1.f));  // bounds near the walker, shape apart
  SceneNode* walker = Walker("Walker", {1.5f, 0, 0});
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone"));
  const std::size_t tested = world().overlapTests();
  EXPECT_GE(tested, 1u);

  Step(3);
  EXPECT_EQ(world().overlapTests(), tested) << "nothing moved";
  EXPECT_THAT(Take(), ElementsAre("Zone:Stayed:Walker", "Walker:Stayed:Zone", "Zone:Stayed:Walker",
                                  "Walker:Stayed:Zone", "Zone:Stayed:Walker", "Walker:Stayed:Zone"));

  walker->SetPosition({1.6f, 0, 0});
  Step();
  EXPECT_GT(world().overlapTests(), tested) << "the walker moved";
  EXPECT_THAT(Take(), ElementsAre("Zone:Stayed:Walker", "Walker:Stayed:Zone"));

  const std::size_t afterMove = world().overlapTests();
  engine.FindByName("Zone")->GetComponent<BoxCollider>()->size = glm::vec3(2.6f);
  Step();
  EXPECT_GT(world().overlapTests(), afterMove) << "the zone shrank";
  EXPECT_THAT(Take(), ElementsAre("Zone:Stayed:Walker", "Walker:Stayed:Zone"));
  engine.FindByName("Zone")->GetComponent<BoxCollider>()->size = glm::vec3(1.f);
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Exited:Walker", "Walker:Exited:Zone"));
  Step();
  EXPECT_THAT(Take(), IsEmpty());
}

}  // namespace
}  // namespace campus::physics_test
