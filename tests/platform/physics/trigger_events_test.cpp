// 3D trigger events: which pairs count, the enter / stay / exit sequence and its order, and the
// exits owed when a collider stops taking part.

#include <gmock/gmock.h>

#include <functional>

#include "platform/physics/physics_test_support.h"

namespace campus::physics_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the physics world through small scenes and compares the exact text and order of the
// events that recorder components log. A test places nodes, calls Step so that the world measures
// colliders and delivers events, then calls Take, which returns the log and empties it. A bare
// Take throws away events that were only setup. Changes to placement, shape, body or trigger flag
// show at the next step, while a collider that is disabled, deactivated or destroyed owes its
// exits without waiting for one. Expected order within a phase follows the order in which
// colliders joined.
class TriggerEventsTest : public PhysicsTest {};

TEST_F(TriggerEventsTest, EnterStayExitAsAWalkerCrossesAVolume) {
  TriggerBox("Zone", {0, 0, 0});
  SceneNode* walker = Walker("Walker", {10, 0, 0});
  Step();
  EXPECT_THAT(Take(), IsEmpty());

  walker->SetPosition({1, 0, 0});
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone"));
  // The enter took the place of a stay in the step before, so two more steps give exactly two
  // stays for both sides, four lines in all.
  Step(2);
  EXPECT_THAT(Take(), ElementsAre("Zone:Stayed:Walker", "Walker:Stayed:Zone", "Zone:Stayed:Walker",
                                  "Walker:Stayed:Zone"));

  walker->SetPosition({10, 0, 0});
  EXPECT_THAT(Take(), IsEmpty()) << "placement is seen at the next step";
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Exited:Walker", "Walker:Exited:Zone"));
  Step();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(TriggerEventsTest, EachSideIsToldTheOtherCollider) {
  SceneNode* zone = TriggerBox("Zone", {0, 0, 0});
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  Step();
  auto* zoneLog = zone->GetComponent<EventRecorder>();
  auto* walkerLog = walker->GetComponent<EventRecorder>();
  // The size checks must stop the test, since element 0 is read below.
  ASSERT_EQ(zoneLog->others.size(), 1u);
  ASSERT_EQ(walkerLog->others.size(), 1u);
  EXPECT_EQ(zoneLog->others[0], walker->GetComponent<CapsuleCollider>());
  EXPECT_EQ(walkerLog->others[0], zone->GetComponent<BoxCollider>());
}

TEST_F(TriggerEventsTest, AStepDeliversExitsThenEntersThenStaysInJoinOrder) {
  TriggerBox("A", {0, 0, 0});
  TriggerBox("B", {20, 0, 0});
  TriggerBox("C", {40, 0, 0});
  // The volumes stand 20 m apart, so a walker at one centre is inside that volume alone. W1 starts
  // in A and W2 in C, and B is empty until W1 is moved.
  SceneNode* w1 = Walker("W1", {0, 0, 0});
  SceneNode* w2 = Walker("W2", {40, 0, 0});
  Step();
  EXPECT_THAT(Take(), ElementsAre("A:Entered:W1", "W1:Entered:A", "C:Entered:W2", "W2:Entered:C"));

  // W1 moves from A into B while W2 stays in C.
  w1->SetPosition({20, 0, 0});
  (void)w2;
  Step();
  // Phase comes before join order: the B and W1 pair is new and the C and W2 pair is old, yet the
  // enter would precede the stay even if C had joined before B. Within a pair the volume speaks
  // first here because the volumes were created before the walkers.
  EXPECT_THAT(Take(), ElementsAre("A:Exited:W1", "W1:Exited:A", "B:Entered:W1", "W1:Entered:B", "C:Stayed:W2",
                                  "W2:Stayed:C"));
}

// Hundreds of pairs at once (a crowd) keep the same order: by the keys of the colliders, in the
// order they joined, the lower one's node told first.
TEST_F(TriggerEventsTest, ACrowdOfPairsIsDeliveredInJoinOrder) {
  constexpr int kEach = 20;
  std::vector<SceneNode*> joined;  // in join order: volume, walker, volume, walker, ...
  // GCC 12 at -O2 and above reports an impossible overlap in the inlined copy of
  // "literal" + std::string (GCC bug 105329); silenced for this loop only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  for (int i = 0; i < kEach; ++i) {
    joined.push_back(TriggerBox("V" + std::to_string(i), {0, 0, 0}));
    joined.push_back(Walker("W" + std::to_string(i), {0, 0, 0}));
  }
#pragma GCC diagnostic pop
  // Rebuilds the expected log from the join list alone. Going through x and then y > x gives pairs
  // sorted by the earlier collider and then by the later one, which is the order the world must
  // deliver them in. The walkerCounts filter picks the walkers that take part in the given phase.
  auto expected = [&](const char* phase, const std::function<bool(int walker)>& walkerCounts) {
    std::vector<std::string> out;
    for (std::size_t x = 0; x < joined.size(); ++x)
      for (std::size_t y = x + 1; y < joined.size(); ++y) {
        if (x % 2 == y % 2) continue;  // two volumes or two walkers make no pair
        // Odd slots hold walkers, and halving a slot gives its number. For x = 3 and y = 6, x is
        // the walker, 3 / 2 = 1, so the pair is W1 with V3, and W1 is told first because it joined
        // earlier.
        const int walker = static_cast<int>((x % 2 ? x : y) / 2);
        if (!walkerCounts(walker)) continue;
        out.push_back(joined[x]->name + ":" + phase + ":" + joined[y]->name);
        out.push_back(joined[y]->name + ":" + phase + ":" + joined[x]->name);
      }
    return out;
  };
  Step();
  EXPECT_EQ(Take(), expected("Entered", [](int) { return true; }));
  // All volumes and walkers share the origin, so 20 volumes times 20 walkers make 400 pairs.
  EXPECT_EQ(world().triggerPairCount(), static_cast<std::size_t>(kEach * kEach));

  // Every third walker leaves the crowd: its exits first, then the others' stays.
  for (int w = 0; w < kEach; w += 3) joined[static_cast<std::size_t>(2 * w + 1)]->SetPosition({100, 0, 0});
  // Walkers 0, 3, 6 and so on up to 18 have left, seven of the twenty. That ends 7 * 20 = 140
  // pairs and leaves 13 * 20 = 260 to report a stay.
  Step();
  std::vector<std::string> want = expected("Exited", [](int w) { return w % 3 == 0; });
  const std::vector<std::string> stays = expected("Stayed", [](int w) { return w % 3 != 0; });
  // The two lists are joined, not merged by key: a stay of an early pair still comes after the
  // exit of the last one.
  want.insert(want.end(), stays.begin(), stays.end());
  EXPECT_EQ(Take(), want);
}

// Which pairs make events: a trigger on one side and a body (kinematic counts) on one side.
struct PairCase {
  const char* name;
  // The kinematic flags have a meaning only where the matching body flag is set; without a body no
  // Rigidbody is added and the flag is not read.
  bool triggerA, bodyA, kinematicA;
  bool triggerB, bodyB, kinematicB;
  bool events;
};

class TriggerPairRulesTest : public TriggerEventsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(TriggerPairRulesTest, PairCountsOnlyWithATriggerAndABody) {
  const PairCase& c = GetParam();
  // Both nodes are left at the place CreateNode gives them, so the two spheres coincide. Overlap
  // is therefore certain and the flags alone decide whether events appear.
  auto make = [&](const char* name, bool trigger, bool body, bool kinematic) {
    SceneNode* n = engine.CreateNode(name);
    if (body) {
      auto* rb = n->AddComponent<Rigidbody>();
      rb->isKinematic = kinematic;
      // Keeps gravity from pulling a dynamic body away from the other sphere during the step.
      rb->useGravity = false;
    }
    n->AddComponent<SphereCollider>()->isTrigger = trigger;
    n->AddComponent<EventRecorder>();
  };
  make("A", c.triggerA, c.bodyA, c.kinematicA);
  make("B", c.triggerB, c.bodyB, c.kinematicB);
  Step();
  if (c.events) EXPECT_THAT(Take(), ElementsAre("A:Entered:B", "B:Entered:A"));
  else EXPECT_THAT(Take(), IsEmpty());
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores. The table shows that either half of the rule alone is not enough: two static
// triggers have no body, and two kinematic solids have no trigger.
INSTANTIATE_TEST_SUITE_P(
    Pairs, TriggerPairRulesTest,
    ::testing::Values(PairCase{"StaticTriggerStaticSolid", true, false, false, false, false, false, false},
                      PairCase{"TwoStaticTriggers", true, false, false, true, false, false, false},
                      PairCase{"StaticTriggerKinematicSolid", true, false, false, false, true, true, true},
                      PairCase{"StaticTriggerDynamicSolid", true, false, false, false, true, false, true},
                      PairCase{"KinematicTriggerStaticSolid", true, true, true, false, false, false, true},
                      PairCase{"KinematicTriggerKinematicTrigger", true, true, true, true, true, true, true},
                      PairCase{"TwoKinematicSolids", false, true, true, false, true, true, false},
                      PairCase{"KinematicSolidStaticSolid", false, true, true, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerEventsTest, ColliderBelowABodyBelongsToIt) {
  TriggerBox("Zone", {0, 0, 0});
  SceneNode* character = engine.CreateNode("Character");
  character->AddComponent<Rigidbody>()->isKinematic = true;
  SceneNode* foot = character->CreateChild("Foot");
  // Foot has no Rigidbody of its own; the one on its parent makes the pair count. The events still
  // go to the node that holds the collider, so the log names Foot and not Character.
  foot->AddComponent<SphereCollider>();
  foot->AddComponent<EventRecorder>();
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Foot", "Foot:Entered:Zone"));
}

TEST_F(TriggerEventsTest, ColliderParentedUnderABodyJoinsIt) {
  TriggerBox("Zone", {0, 0, 0});
  SceneNode* carried = engine.CreateNode("Carried");
  carried->AddComponent<SphereCollider>();
  carried->AddComponent<EventRecorder>();
  SceneNode* walker = Walker("Walker", {20, 0, 0});
  Step();
  EXPECT_THAT(Take(), IsEmpty()) << "a static solid does not pair with a static trigger";
  carried->SetParent(walker, false);  // picked up: it now stands at the walker's place
  walker->SetPosition({0, 0, 0});
  Step();
  // Carried is reported before Walker because its collider joined first, and being parented under
  // the body did not give it a later place.
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Carried", "Carried:Entered:Zone", "Zone:Entered:Walker",
                                  "Walker:Entered:Zone"));
  // Its place does not change, so it still overlaps the zone. The pair ends because a collider
  // without a body and a static trigger do not count.
  carried->SetParent(nullptr, true);  // dropped where it is: a static solid again
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Exited:Carried", "Carried:Exited:Zone", "Zone:Stayed:Walker",
                                  "Walker:Stayed:Zone"));
}

TEST_F(TriggerEventsTest, CollidersOfOneBodyNeverPair) {
  SceneNode* character = Walker("Character", {0, 0, 0});
  // The sphere, the capsule and the hand's box overlap and two of them are triggers, so sharing
  // one body is what keeps them apart.
  character->AddComponent<SphereCollider>()->isTrigger = true;  // e.g. a detection sphere
  SceneNode* hand = character->CreateChild("Hand");
  hand->AddComponent<BoxCollider>()->isTrigger = true;
  Step();
  EXPECT_THAT(Take(), IsEmpty());
  // Needed beside the empty log: Hand has no recorder, and the count shows that no pair exists at
  // all.
  EXPECT_EQ(world().triggerPairCount(), 0u);
}

TEST_F(TriggerEventsTest, VolumeMovedByCodeIsSeenAtTheNextStep) {
  SceneNode* zone = TriggerBox("Zone", {50, 0, 0});
  Walker("Walker", {0, 0, 0});
  Step();
  zone->SetPosition({0, 0, 1});
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone"));
}

TEST_F(TriggerEventsTest, ShapeAndScaleChangesAreSeenAtTheNextStep) {
  SceneNode* zone = TriggerBox("Zone", {0, 0, 0}, glm::vec3(1.f));
  Walker("Walker", {5, 0, 0});
  Step();
  EXPECT_THAT(Take(), IsEmpty());
  // A 10 m box reaches x = 5, where the walker stands; the 1 m box ended at 0.5.
  zone->GetComponent<BoxCollider>()->size = glm::vec3(10.f);
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone"));
  zone->GetComponent<BoxCollider>()->size = glm::vec3(1.f);
  // Both changes fall in one step and must be measured together: 1 m times a scale of 20 reaches x
  // = 10, so the walker is still inside. If the smaller size were applied by itself first, an exit
  // would appear in the log.
  zone->SetLocalScale(glm::vec3(20.f));
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Stayed:Walker", "Walker:Stayed:Zone"));
}

// A volume that has stood still for many steps is measured again by whatever change reaches
// it: its own node, an ancestor, a new parent, or its collider's fields.
TEST_F(TriggerEventsTest, ASettledVolumeFollowsEveryKindOfChange) {
  // Every change has to bring the zone from x = 10 to the walker at 0. Moving the grandparent to
  // -5 gives -5 + 5 = 0, and turning it by 180 degrees flips the parent's offset, so 5 - 5 = 0. A
  // radius of 12, or a parent scale of 12 on the radius of 1, reaches from 10 to -2. Under the
  // other parent the zone keeps its local position of zero and so lands at the origin.
  struct Case {
    const char* what;
    std::function<void(SceneNode& grand, SceneNode& parent, SceneNode& zone, SceneNode& other)> change;
  } cases[] = {
      {"grandparent moved", [](SceneNode& g, SceneNode&, SceneNode&, SceneNode&) { g.SetPosition({-5, 0, 0}); }},
      {"grandparent turned", [](SceneNode& g, SceneNode&, SceneNode&, SceneNode&) { g.SetEulerAngles({0, 180, 0}); }},
      {"parent scaled", [](SceneNode&, SceneNode& p, SceneNode&, SceneNode&) { p.SetLocalScale(glm::vec3(12.f)); }},
      {"zone moved", [](SceneNode&, SceneNode&, SceneNode& z, SceneNode&) { z.SetPosition({0, 0, 0}); }},
      {"zone moved under another parent",
       [](SceneNode&, SceneNode&, SceneNode& z, SceneNode& o) { z.SetParent(&o, false); }},
      {"centre changed",
       [](SceneNode&, SceneNode&, SceneNode& z, SceneNode&) { z.GetComponent<SphereCollider>()->center = {-10, 0, 0}; }},
      {"radius changed",
       [](SceneNode&, SceneNode&, SceneNode& z, SceneNode&) { z.GetComponent<SphereCollider>()->radius = 12.f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine fresh;
    // The recorders write to one log whichever engine they run in, so it is emptied before each
    // case.
    Take();
    SceneNode* grand = fresh.CreateNode("Grand");
    grand->SetPosition({5, 0, 0});
    SceneNode* parent = grand->CreateChild("Parent");
    parent->SetLocalPosition({5, 0, 0});  // the zone stands at x = 10, the walker at 0
    SceneNode* zone = parent->CreateChild("Zone");
    auto* sphere = zone->AddComponent<SphereCollider>();
    sphere->radius = 1.f;
    sphere->isTrigger = true;
    zone->AddComponent<EventRecorder>();
    SceneNode* other = fresh.CreateNode("Other");
    SceneNode* walker = fresh.CreateNode("Walker");
    walker->AddComponent<Rigidbody>()->isKinematic = true;
    walker->AddComponent<CapsuleCollider>();
    // Ten quiet ticks let the volume settle, so the event after the change can come only from the
    // world noticing that change.
    for (int i = 0; i < 10; ++i) fresh.Tick(fresh.time.fixedDeltaTime);
    EXPECT_THAT(Take(), IsEmpty());
    c.change(*grand, *parent, *zone, *other);
    fresh.Tick(fresh.time.fixedDeltaTime);
    // One line, not two, because this walker is built by hand without a recorder.
    EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker"));
  }
}

// A collider whose fields are set after it was added is placed with them at the next step; a
// query before that step still sees it as it was added.
TEST_F(TriggerEventsTest, FieldsSetAfterAddingTakeEffectAtTheNextStep) {
  Walker("Walker", {6, 0, 0});
  SceneNode* zone = engine.CreateNode("Zone");
  auto* box = zone->AddComponent<BoxCollider>();
  zone->AddComponent<EventRecorder>();
  box->size = glm::vec3(20.f);
  box->isTrigger = true;
  // The added box spans -0.5 to 0.5, so the probe at x = -9 misses it. With the size of 20 it
  // spans -10 to 10, and the same query finds it after the step.
  EXPECT_THAT(Physics::OverlapSphere({-9, 0, 0}, 0.1f), IsEmpty()) << "the box as it was added (1 m)";
  Step();
  EXPECT_THAT(Take(), ElementsAre("Walker:Entered:Zone", "Zone:Entered:Walker"));
  EXPECT_EQ(Physics::OverlapSphere({-9, 0, 0}, 0.1f).size(), 1u);
}

// Stays reach only nodes with a component that handles them; a handler added later, or one of a
// class that only inherits a reflected type, is found.
class StayCounter : public Component {
  CAMPUS_TYPE(StayCounter, Component)

 public:
  int enters = 0;
  void TriggerEntered(Collider&) override { ++enters; }
};
// It inherits the reflected type of StayCounter, which handles no stays, so a search that trusted
// the reflected type would miss the override below.
class StayCounterWithStays : public StayCounter {  // no reflected type of its own
 public:
  int stays = 0;
  void TriggerStayed(Collider&) override { ++stays; }
};

TEST_F(TriggerEventsTest, StaysReachTheHandlersANodeHasAtTheTime) {
  SceneNode* zone = engine.CreateNode("Zone");
  auto* box = zone->AddComponent<BoxCollider>();
  box->size = glm::vec3(4.f);
  box->isTrigger = true;
  auto* plain = zone->AddComponent<StayCounter>();
  Walker("Walker", {0, 0, 0});
  // Three steps are one enter and two stays. The stays find no handler on the zone, and the enter
  // is counted once.
  Step(3);
  EXPECT_EQ(plain->enters, 1);
  EXPECT_FALSE(zone->HandlesTriggerStay());
  auto* counting = zone->AddComponent<StayCounterWithStays>();
  EXPECT_TRUE(zone->HandlesTriggerStay());
  // The pair already exists when this component is added, so it hears a stay in both steps.
  Step(2);
  EXPECT_EQ(counting->stays, 2);
  auto* recorder = zone->AddComponent<EventRecorder>();
  engine.DestroyImmediate(counting);
  // Removing one handler must not switch stays off for the node while another, here the recorder,
  // still handles them.
  EXPECT_TRUE(zone->HandlesTriggerStay());
  // Drops the stays that the walker's own recorder has logged since the start of the test.
  Take();
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Stayed:Walker", "Walker:Stayed:Zone"));
  engine.DestroyImmediate(recorder);
  EXPECT_FALSE(zone->HandlesTriggerStay());
}

// Trigger shapes meeting a body's shape just inside and just outside their reach: spheres,
// capsules (side, cap, crossed) and boxes (face, edge, corner, a rotated box).
TEST_F(TriggerEventsTest, ShapesTouchExactlyWhenTheyReachEachOther) {
  enum Shape { Sphere, Capsule, CapsuleX, Box };
  // Cases come in twos, 5 cm inside and 5 cm outside for the simple ones. At a box edge, a sphere
  // at 1.3 is sqrt(0.3² + 0.3²) = 0.42 from the edge, under its radius of 0.5, while at 1.4 it is
  // 0.57 away. At the corner the distances are 0.35 and 0.61. For the box turned by 45 degrees,
  // (1, 0, 1) lies 1.41 from the centre, straight out from a face, so the gap is 0.41.
  struct Case {
    const char* what;
    Shape trigger;
    Shape body;
    glm::vec3 at;  // the body's place; the trigger stands at the origin
    bool touching;
    glm::vec3 turn{0.f};  // the trigger's Euler angles
  } cases[] = {
      {"spheres 0.95 m apart", Sphere, Sphere, {0.95f, 0, 0}, true},
      {"spheres 1.05 m apart", Sphere, Sphere, {1.05f, 0, 0}, false},
      {"sphere beside a capsule", Capsule, Sphere, {0.95f, 0.4f, 0}, true},
      {"sphere clear of a capsule's side", Capsule, Sphere, {1.05f, 0.4f, 0}, false},
      {"sphere above a capsule's cap", Capsule, Sphere, {0, 1.45f, 0}, true},
      {"sphere clear of a capsule's cap", Capsule, Sphere, {0, 1.55f, 0}, false},
      {"crossed capsules", CapsuleX, Capsule, {0.3f, 0, 0.95f}, true},
      {"crossed capsules apart", CapsuleX, Capsule, {0.3f, 0, 1.05f}, false},
      {"parallel capsules", Capsule, Capsule, {0.95f, 0.8f, 0}, true},
      {"parallel capsules apart", Capsule, Capsule, {1.05f, 0.8f, 0}, false},
      {"capsules end to end", Capsule, Capsule, {0, 1.95f, 0}, true},
      {"capsules end to end apart", Capsule, Capsule, {0, 2.05f, 0}, false},
      {"sphere on a box face", Box, Sphere, {1.45f, 0.3f, 0}, true},
      {"sphere off a box face", Box, Sphere, {1.55f, 0.3f, 0}, false},
      {"sphere at a box edge", Box, Sphere, {1.3f, 1.3f, 0}, true},
      {"sphere off a box edge", Box, Sphere, {1.4f, 1.4f, 0}, false},
      {"sphere at a box corner", Box, Sphere, {1.2f, 1.2f, 1.2f}, true},
      {"sphere off a box corner", Box, Sphere, {1.35f, 1.35f, 1.35f}, false},
      {"sphere on a turned box's face", Box, Sphere, {1.0f, 0, 1.0f}, true, {0, 45, 0}},
      {"sphere off a turned box's face", Box, Sphere, {1.45f, 0, 1.45f}, false, {0, 45, 0}},
      {"capsule beside a box (GJK)", Box, Capsule, {1.45f, 0, 0}, true},
      {"capsule off a box (GJK)", Box, Capsule, {1.55f, 0, 0}, false},
  };
  // Radius 0.5 for spheres and capsules (capsules 2 m long, caps included); boxes 2 m wide.
  auto add = [](SceneNode* n, Shape shape) -> Collider* {
    switch (shape) {
      case Sphere: return n->AddComponent<SphereCollider>();
      case Capsule: return n->AddComponent<CapsuleCollider>();
      case CapsuleX: {
        auto* c = n->AddComponent<CapsuleCollider>();
        // Lays the capsule along the x axis, so that it crosses the upright one. The offset of 0.3
        // in x stays within its straight part, which leaves the z distance to decide.
        c->direction = 0;
        return c;
      }
      case Box: {
        auto* b = n->AddComponent<BoxCollider>();
        b->size = glm::vec3(2.f);
        return b;
      }
    }
    // Every enumerator returns inside the switch; this gives the lambda a result on the path after
    // it.
    return nullptr;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine fresh;
    SceneNode* zone = fresh.CreateNode("Zone");
    zone->SetEulerAngles(c.turn);
    add(zone, c.trigger)->isTrigger = true;
    SceneNode* body = fresh.CreateNode("Body");
    body->SetPosition(c.at);
    body->AddComponent<Rigidbody>()->isKinematic = true;
    add(body, c.body);
    fresh.Tick(fresh.time.fixedDeltaTime);
    // Counts pairs instead of reading the log, since these nodes carry no recorders.
    EXPECT_EQ(fresh.GetSystem<PhysicsWorld>()->triggerPairCount(), c.touching ? 1u : 0u);
  }
}

// --- leaving the world

TEST_F(TriggerEventsTest, DisablingTheVolumeColliderExitsAtOnceOnBothSides) {
  SceneNode* zone = TriggerBox("Zone", {0, 0, 0});
  Walker("Walker", {0, 0, 0});
  Step();
  Take();
  // No step runs before the next check: the exits are delivered by this call. The node stays
  // active, so its recorder still hears its side.
  zone->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_THAT(Take(), ElementsAre("Zone:Exited:Walker", "Walker:Exited:Zone"));
  Step();
  EXPECT_THAT(Take(), IsEmpty());

  zone->GetComponent<BoxCollider>()->SetEnabled(true);
  Step();
  EXPECT_THAT(Take(), ElementsAre("Walker:Entered:Zone", "Zone:Entered:Walker"))
      << "a re-enabled collider joins anew, after the walker";
}

TEST_F(TriggerEventsTest, DeactivatingANodeExitsAndOnlyTheActiveSideHearsIt) {
  TriggerBox("Zone", {0, 0, 0});
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  Step();
  Take();
  // This switches off the recorder along with the collider, so the walker's side of the exit has
  // no one to hear it.
  walker->SetActive(false);
  EXPECT_THAT(Take(), ElementsAre("Zone:Exited:Walker"));
  Step();
  EXPECT_THAT(Take(), IsEmpty());
  walker->SetActive(true);
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone"));
}

TEST_F(TriggerEventsTest, DeactivatingAnAncestorExits) {
  TriggerBox("Zone", {0, 0, 0});
  SceneNode* group = engine.CreateNode("Group");
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  walker->SetParent(group);
  Step();
  Take();
  // The walker itself is not touched; going inactive through its parent must end the pair just the
  // same.
  group->SetActive(false);
  EXPECT_THAT(Take(), ElementsAre("Zone:Exited:Walker"));
}

TEST_F(TriggerEventsTest, DestroyingANodeExitsWhileItStillExists) {
  TriggerBox("Zone", {0, 0, 0});
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  Step();
  Take();
  engine.Destroy(walker);
  Step();  // the destruction happens at the end of this frame
  // The physics step runs while the walker is still alive, so the stays come first and the exits
  // follow from the destruction. Unlike deactivation, destruction lets the leaving node hear its
  // own exit.
  EXPECT_THAT(Take(), ElementsAre("Zone:Stayed:Walker", "Walker:Stayed:Zone", "Zone:Exited:Walker",
                                  "Walker:Exited:Zone"));
  EXPECT_EQ(world().triggerPairCount(), 0u);
  Step();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(TriggerEventsTest, DestroyingTheColliderComponentExits) {
  SceneNode* zone = TriggerBox("Zone", {0, 0, 0});
  Walker("Walker", {0, 0, 0});
  Step();
  Take();
  engine.DestroyImmediate(zone->GetComponent<BoxCollider>());
  EXPECT_THAT(Take(), ElementsAre("Zone:Exited:Walker", "Walker:Exited:Zone"));
  // The walker's capsule is the one left.
  EXPECT_EQ(world().colliderCount(), 1u);
}

TEST_F(TriggerEventsTest, DeactivatedThenDestroyedGetsOneExit) {
  TriggerBox("Zone", {0, 0, 0});
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  Step();
  Take();
  walker->SetActive(false);
  engine.Destroy(walker);
  Step();
  // The deactivation has already paid the exit, so the destruction finds no pair to end. A second
  // line here would mean the exit was delivered twice.
  EXPECT_THAT(Take(), ElementsAre("Zone:Exited:Walker"));
}

TEST_F(TriggerEventsTest, RemovingTheBodyEndsThePairAtTheNextStep) {
  TriggerBox("Zone", {0, 0, 0});
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  Step();
  Take();
  // The capsule stays in the world and becomes a static solid, so the pair is dropped when the
  // next step judges it again. For the same reason it keeps its place in the join order, and the
  // zone is told first after the body returns; a re-enabled collider would go to the end.
  walker->GetComponent<Rigidbody>()->SetEnabled(false);
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Exited:Walker", "Walker:Exited:Zone"));
  walker->GetComponent<Rigidbody>()->SetEnabled(true);
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone"));
}

TEST_F(TriggerEventsTest, ClearingIsTriggerEndsThePairAtTheNextStep) {
  SceneNode* zone = TriggerBox("Zone", {0, 0, 0});
  Walker("Walker", {0, 0, 0});
  Step();
  Take();
  // With the flag cleared the box is a static solid that still overlaps the walker, so the pair
  // ends by the rule and not by distance.
  zone->GetComponent<BoxCollider>()->isTrigger = false;
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Exited:Walker", "Walker:Exited:Zone"));
}

// A volume that switches itself off when entered, as one-shot trigger zones do.
class SwitchOffOnEnter : public Component {
  CAMPUS_TYPE(SwitchOffOnEnter, Component)

 public:
  void TriggerEntered(Collider&) override { node()->SetActive(false); }
};
CAMPUS_DEFINE_TYPE_AS(campus::physics_test::SwitchOffOnEnter, PhysicsTestSwitchOffOnEnter) {}

TEST_F(TriggerEventsTest, ExitCausedInsideADeliveryWaitsUntilThatEventIsDelivered) {
  SceneNode* zone = TriggerBox("Zone", {0, 0, 0});
  zone->AddComponent<SwitchOffOnEnter>();
  Walker("Walker", {0, 0, 0});
  Step();
  // The zone turns itself off while its own enter is delivered, yet the walker must still hear the
  // enter before the exit. If the exit went out at once, the walker would be told it left a zone
  // it had never entered. The zone misses its exit because it is inactive by then.
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone", "Walker:Exited:Zone"));
  Step();
  EXPECT_THAT(Take(), IsEmpty());
}

// A walker that destroys whatever volume it enters at once.
class DestroyWhatIEnter : public Component {
  CAMPUS_TYPE(DestroyWhatIEnter, Component)

 public:
  // DestroyImmediate removes the node inside the delivery, not at the end of the frame, so the
  // world loses a collider while it is working through its events.
  void TriggerEntered(Collider& other) override { Engine::Current().DestroyImmediate(other.node()); }
};
CAMPUS_DEFINE_TYPE_AS(campus::physics_test::DestroyWhatIEnter, PhysicsTestDestroyWhatIEnter) {}

TEST_F(TriggerEventsTest, PartnerDestroyedDuringDeliveryGetsNoLaterEvents) {
  TriggerBox("A", {0, 0, 0});
  TriggerBox("B", {0, 0, 1});
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  walker->AddComponent<DestroyWhatIEnter>();
  Step();
  // The walker destroys A while A's enter is delivered to it, so A's exit comes next; B's enter
  // still follows.
  EXPECT_THAT(Take(), ElementsAre("A:Entered:Walker", "Walker:Entered:A", "A:Exited:Walker", "Walker:Exited:A",
                                  "B:Entered:Walker", "Walker:Entered:B", "B:Exited:Walker", "Walker:Exited:B"));
  // Both volumes are gone and the walker's capsule remains.
  EXPECT_EQ(world().colliderCount(), 1u);
  EXPECT_EQ(world().triggerPairCount(), 0u);
}

// A walker that destroys volumes A and C when it hears it stays in B.
class DestroyNeighboursOnStay : public Component {
  CAMPUS_TYPE(DestroyNeighboursOnStay, Component)

 public:
  void TriggerStayed(Collider& other) override {
    // Acting on B alone places the destruction in the middle of the stays, with A's already
    // delivered and C's still to come.
    if (other.node()->name != "B") return;
    // On later stays A and C no longer exist and FindNode gives null, so the handler then does
    // nothing.
    for (const char* name : {"A", "C"})
      if (SceneNode* n = Engine::Current().FindNode(std::string("/") + name)) Engine::Current().DestroyImmediate(n);
  }
};
CAMPUS_DEFINE_TYPE_AS(campus::physics_test::DestroyNeighboursOnStay, PhysicsTestDestroyNeighboursOnStay) {}

TEST_F(TriggerEventsTest, StaysGoOnInOrderAfterADeliveryEndsPairsBeforeAndAfterIt) {
  for (const char* name : {"A", "B", "C", "D"}) TriggerBox(name, {0, 0, 0});
  SceneNode* walker = Walker("W", {0, 0, 0});
  walker->AddComponent<DestroyNeighboursOnStay>();
  Step();
  Take();
  Step();
  // B's delivery to both sides is finished first, then the exits of A and C follow. C gets no stay
  // because its pair has ended, and D is neither skipped nor told twice although the list lost
  // pairs on both sides of B.
  EXPECT_THAT(Take(), ElementsAre("A:Stayed:W", "W:Stayed:A", "B:Stayed:W", "W:Stayed:B", "A:Exited:W", "W:Exited:A",
                                  "C:Exited:W", "W:Exited:C", "D:Stayed:W", "W:Stayed:D"));
  Step();
  EXPECT_THAT(Take(), ElementsAre("B:Stayed:W", "W:Stayed:B", "D:Stayed:W", "W:Stayed:D"));
}

TEST_F(TriggerEventsTest, SceneLoadWithAWalkerInsideEntersAtTheFirstStep) {
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(engine.CreateDetached("Zone"));
  auto* box = roots.back()->AddComponent<BoxCollider>();
  box->isTrigger = true;
  roots.back()->AddComponent<EventRecorder>();
  roots.push_back(engine.CreateDetached("Walker"));
  roots.back()->AddComponent<Rigidbody>()->isKinematic = true;
  roots.back()->AddComponent<CapsuleCollider>();
  roots.back()->AddComponent<EventRecorder>();
  // Ownership of both nodes passes to the engine here. Attaching joins the colliders in the order
  // of the list, so the zone is told first, but events wait for a step.
  engine.AttachRoots(std::move(roots));
  EXPECT_THAT(Take(), IsEmpty());
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone"));
}

TEST_F(TriggerEventsTest, NoStepNoEventsWhileTimeIsStopped) {
  TriggerBox("Zone", {0, 0, 0});
  Walker("Walker", {0, 0, 0});
  // With a scale of zero, frames still pass but no physics step comes due, so the overlap stays
  // unreported until time runs again.
  engine.SetTimeScale(0);
  Step(3);
  EXPECT_THAT(Take(), IsEmpty());
  engine.SetTimeScale(1);
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone"));
}

TEST_F(TriggerEventsTest, RelaunchForgetsEveryPair) {
  TriggerBox("Zone", {0, 0, 0});
  Walker("Walker", {0, 0, 0});
  Step();
  Take();
  // This provider reports success without creating any nodes, so a collider or pair counted after
  // the relaunch could only be left over from the old scene.
  engine.SetSceneProvider([](Engine&, int, std::string&) { return true; }, 1);
  ASSERT_TRUE(engine.Relaunch());
  EXPECT_EQ(world().colliderCount(), 0u);
  EXPECT_EQ(world().triggerPairCount(), 0u);
}

}  // namespace

CAMPUS_DEFINE_TYPE_AS(StayCounter, TriggerEventsTestStayCounter) {}

}  // namespace campus::physics_test
