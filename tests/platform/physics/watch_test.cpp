// Colliders tell the 3D world when they change (a field written, their node or an ancestor moved
// or re-parented), so a step looks only at those: resting volumes cost nothing, and every way of
// changing a collider still reaches the trigger events.

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "platform/physics/physics_test_support.h"

namespace campus::physics_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WatchTest : public PhysicsTest {
 protected:
  /// A step and how many colliders it looked at.
  std::size_t LookedAtByStep() {
    const std::size_t before = world().collidersLookedAt();
    Step();
    return world().collidersLookedAt() - before;
  }
};

TEST_F(WatchTest, AStepLooksOnlyAtTheCollidersThatChanged) {
  SceneNode* district = engine.CreateNode("District");
  for (int i = 0; i < 50; ++i) {
    SceneNode* n = district->CreateChild("Volume");
    n->SetPosition({10.f * static_cast<float>(i), 0, 50});
    auto* box = n->AddComponent<BoxCollider>();
    box->size = glm::vec3(2.f);
    box->isTrigger = true;
  }
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  Step(2);
  EXPECT_EQ(LookedAtByStep(), 0u) << "nothing moved";

  walker->SetPosition({0, 0, 1});
  EXPECT_EQ(LookedAtByStep(), 1u) << "the walker";

  district->GetChild(7)->GetComponent<BoxCollider>()->size = glm::vec3(3.f);
  walker->SetPosition({0, 0, 2});
  walker->SetPosition({0, 0, 3});  // noted once however often it moves
  EXPECT_EQ(LookedAtByStep(), 2u);

  district->SetPosition({0, 0, -47});  // moves every volume below it, the first onto the walker
  EXPECT_EQ(LookedAtByStep(), 50u);
  EXPECT_THAT(Take(), ElementsAre("Walker:Entered:Volume"));
  EXPECT_EQ(LookedAtByStep(), 0u);
}

class NoRefs final : public RefResolver {
 public:
  Object* ResolvePath(const std::string&, std::string& reason) override {
    reason = "no references here";
    return nullptr;
  }
  Object* ResolveAsset(const std::string&, std::string& reason) override {
    reason = "no references here";
    return nullptr;
  }
};

/// Writes a field through reflection, as scenes and scenarios do.
void SetByReflection(Component& c, const char* field, const json& value) {
  const FieldInfo* f = nullptr;
  for (const FieldInfo* each : c.GetType().AllFields())
    if (each->name == field) f = each;
  ASSERT_NE(f, nullptr) << field;
  NoRefs refs;
  DecodeError err;
  ASSERT_TRUE(f->codec->FromJson(f->address(static_cast<Object*>(&c)), value, refs, err)) << err.reason;
}

// A trigger sphere of radius 1 at the origin and a walker (radius 0.5) 3 m away: each change below brings
// them together (or the second one apart again), and must be seen at the next step.
struct ChangeCase {
  const char* name;
  void (*change)(SceneNode& zone, SceneNode& walker);
};

class WatchChangeTest : public WatchTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(WatchChangeTest, EveryWayOfChangingAColliderIsSeenAtTheNextStep) {
  SceneNode* zone = engine.CreateNode("Zone");
  auto* sphere = zone->AddComponent<SphereCollider>();
  sphere->radius = 1.f;
  sphere->isTrigger = true;
  SceneNode* walker = Walker("Walker", {3.f, 0, 0});
  Step(3);
  EXPECT_THAT(Take(), IsEmpty());
  GetParam().change(*zone, *walker);
  Step();
  EXPECT_THAT(Take(), ElementsAre("Walker:Entered:Zone")) << GetParam().name;
}

SphereCollider& SphereOf(SceneNode& n) { return *n.GetComponent<SphereCollider>(); }

INSTANTIATE_TEST_SUITE_P(
    Ways, WatchChangeTest,
    ::testing::Values(
        ChangeCase{"radius assigned", [](SceneNode& z, SceneNode&) { SphereOf(z).radius = 3.f; }},
        ChangeCase{"radius multiplied", [](SceneNode& z, SceneNode&) { SphereOf(z).radius *= 3.f; }},
        ChangeCase{"centre added to", [](SceneNode& z, SceneNode&) { SphereOf(z).center += glm::vec3(2, 0, 0); }},
        ChangeCase{"radius by reflection", [](SceneNode& z, SceneNode&) { SetByReflection(SphereOf(z), "radius", 3.0); }},
        ChangeCase{"centre by reflection",
                   [](SceneNode& z, SceneNode&) { SetByReflection(SphereOf(z), "center", json::array({2, 0, 0})); }},
        ChangeCase{"walker's capsule widened",
                   [](SceneNode&, SceneNode& w) { w.GetComponent<CapsuleCollider>()->radius = 2.5f; }},
        ChangeCase{"zone scaled", [](SceneNode& z, SceneNode&) { z.SetLocalScale(glm::vec3(3.f)); }},
        ChangeCase{"walker moved after a read between two moves",
                   [](SceneNode&, SceneNode& w) {
                     w.SetPosition({2.9f, 0, 0});
                     (void)w.position();  // settles the node: the next move is told again
                     w.SetPosition({1.5f, 0, 0});
                   }},
        ChangeCase{"walker's parent moved",
                   [](SceneNode&, SceneNode& w) {
                     SceneNode* group = Engine::Current().CreateNode("Group");
                     w.SetParent(group);
                     group->SetPosition({-2, 0, 0});
                   }},
        ChangeCase{"zone put under a moved parent", [](SceneNode& z, SceneNode&) {
                     SceneNode* holder = Engine::Current().CreateNode("Holder");
                     holder->SetPosition({2, 0, 0});
                     z.SetParent(holder, /*worldPositionStays=*/false);
                   }}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A write the world could not be told of must not compile: a vector field's coordinate on its
// own, or a writable reference to its vector. Whole writes and reads of coordinates do.
template <class F>
concept CoordinateWritable = requires(F& f) { f.y = 1.f; } || requires(F& f) { f.value().y = 1.f; } ||
                             requires(F& f) { static_cast<glm::vec3&>(f); };
static_assert(!CoordinateWritable<ColliderField<glm::vec3>>);
static_assert(CoordinateWritable<glm::vec3>);
static_assert(requires(ColliderField<glm::vec3>& f, const glm::vec3& v) {
  f = v;
  f += v;
  f.value().y;
  glm::vec3(f) * 2.f;
});

TEST_F(WatchTest, AWriteOfTheSameValueIsNoChange) {
  SceneNode* zone = TriggerBox("Zone", {0, 0, 0});
  Step(2);
  const std::size_t registered = world().registrations();
  zone->GetComponent<BoxCollider>()->size = glm::vec3(4.f);  // as it was
  zone->SetPosition({0, 0, 0});                               // as it was: looked at, unchanged
  Step();
  EXPECT_EQ(world().registrations(), registered);
}

TEST_F(WatchTest, CollidersOutlivingTheirWorldOrDestroyedWithItTellNoOne) {
  SceneNode* zone = TriggerBox("Zone", {0, 0, 0});
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone"));
  world().Reset();  // the colliders stay on their nodes, outside any world
  zone->GetComponent<BoxCollider>()->size = glm::vec3(1.f);
  zone->SetPosition({1, 0, 0});
  walker->GetComponent<CapsuleCollider>()->radius = 2.f;
  Step();
  EXPECT_EQ(world().colliderCount(), 0u);
  engine.Destroy(zone);
  Step();
  EXPECT_THAT(Take(), IsEmpty());
}

}  // namespace
}  // namespace campus::physics_test
