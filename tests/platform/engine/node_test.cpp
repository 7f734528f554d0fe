// Scene nodes: hierarchy, lookups, placement math.
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/epsilon.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

using namespace campus;

namespace {

// Compares component by component, so a failure names the axis that is off. The default tolerance
// of 1e-4 suits positions and unit axes; comparisons of angles in degrees pass a looser 1e-3.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Angles come back wrapped into the range from 0 up to 360, so -90 returns as 270, -10 as 350 and
// 370 as 10. Code that compares angles read back from a node has to expect the wrapped value, not
// the one it set.
TEST(NodeTest, EulerAnglesRoundTripInZeroTo360) {
  struct Case {
    glm::vec3 in, out;
  } cases[] = {
      {{0, 90, 0}, {0, 90, 0}},     {{0, -90, 0}, {0, 270, 0}}, {{30, 45, 60}, {30, 45, 60}},
      {{-10, 0, 0}, {350, 0, 0}},   {{0, 0, 370}, {0, 0, 10}},  {{0, 0, 0}, {0, 0, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
    ExpectNear(EulerFromQuat(QuatFromEuler(c.in)), c.out, 1e-3f);
  }
}

// At rest forward is +z, right is +x and up is +y. A yaw of 90 swings forward to +x and right to
// -z, and a roll of 90 tips up over to -x. Flipping the sign of any of these turns would mirror
// every scene authored in angles.
TEST(NodeTest, RotationAxesFollowTheGameEngineConvention) {
  Engine e;
  SceneNode* n = e.CreateNode("N");
  n->SetEulerAngles({0, 90, 0});
  ExpectNear(n->forward(), {1, 0, 0});
  ExpectNear(n->right(), {0, 0, -1});
  n->SetEulerAngles({90, 0, 0});
  ExpectNear(n->forward(), {0, -1, 0});  // positive pitch looks down
  n->SetEulerAngles({0, 0, 90});
  ExpectNear(n->up(), {-1, 0, 0});
}

TEST(NodeTest, TransformPointWithParentRotationAndScale) {
  Engine e;
  SceneNode* parent = e.CreateNode("P");
  parent->SetPosition({10, 0, 0});
  parent->SetEulerAngles({0, 90, 0});
  parent->SetLocalScale({2, 2, 2});
  SceneNode* child = parent->CreateChild("C");
  child->SetLocalPosition({0, 0, 1});
  // Scale applies first, then rotation, then translation: (0,0,1) doubles to (0,0,2), the yaw of
  // 90 turns it to (2,0,0), and the parent's position brings it to (12,0,0).
  ExpectNear(child->position(), {12, 0, 0});
  ExpectNear(parent->TransformPoint({0, 0, 1}), {12, 0, 0});
  ExpectNear(parent->InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  child->SetPosition({10, 4, 0});
  // The world offset from the parent is (0,4,0). The yaw leaves the y axis alone and the scale of
  // 2 is divided out, which gives (0,2,0).
  ExpectNear(child->localPosition(), {0, 2, 0});
  ExpectNear(child->lossyScale(), {2, 2, 2});
}

TEST(NodeTest, ReparentKeepsWorldPlacementOrLocal) {
  Engine e;
  SceneNode* a = e.CreateNode("A");
  a->SetPosition({5, 0, 0});
  SceneNode* n = e.CreateNode("N");
  n->SetPosition({1, 1, 1});
  // With true the world placement stays and the local one is recomputed: 1 - 5 = -4 on x.
  n->SetParent(a, true);
  ExpectNear(n->position(), {1, 1, 1});
  ExpectNear(n->localPosition(), {-4, 1, 1});
  SceneNode* m = e.CreateNode("M");
  m->SetPosition({1, 1, 1});
  // With false the local position (1,1,1) stays and is now read relative to the new parent, so the
  // node jumps to 5 + 1 = 6 on x.
  m->SetParent(a, false);
  ExpectNear(m->position(), {6, 1, 1});
  EXPECT_EQ(e.FindNode("/A/M"), m);
  // A null parent makes the node a root again. The second argument is left to its default, which
  // keeps the world placement, so the node stays at (6,1,1).
  m->SetParent(nullptr);
  EXPECT_EQ(e.FindNode("/M"), m);
  ExpectNear(m->position(), {6, 1, 1});
}

// The world placement computed afresh from the local placements up the chain.
glm::mat4 FreshWorld(const SceneNode& n) {
  // The parent's matrix goes on the left, so a point passes through the node's own placement first
  // and then through each ancestor's up to the root.
  return n.parent() ? FreshWorld(*n.parent()) * n.LocalMatrix() : n.LocalMatrix();
}
// Rotations are multiplied as quaternions instead of being taken out of the matrix, because the
// matrix also carries scale, and the uneven scale (2,3,2) used below would distort the result.
glm::quat FreshRotation(const SceneNode& n) {
  return n.parent() ? FreshRotation(*n.parent()) * n.localRotation() : n.localRotation();
}

// Equality is exact, with no tolerance, so the cached values must come from the same
// multiplications in the same order as the fresh ones. Position is the parent's matrix applied to
// the local position, and for a root it is the local position itself.
void ExpectWorldIsFresh(const SceneNode& n) {
  EXPECT_EQ(n.WorldMatrix(), FreshWorld(n));
  EXPECT_EQ(n.rotation(), FreshRotation(n));
  EXPECT_EQ(n.position(), n.parent() ? glm::vec3(FreshWorld(*n.parent()) * glm::vec4(n.localPosition(), 1.f))
                                     : n.localPosition());
}

// The rows share one scene and run in order, each building on the changes before it. Moving leaf
// back to mid needs the row that moved it away, and the last row needs leaf to have left the other
// tree, so rows can't be reordered freely.
TEST(NodeTest, CachedWorldPlacementFollowsEveryChangeAboveAndMarksOnlyTheSubtree) {
  Engine e;
  SceneNode* root = e.CreateNode("Root");
  SceneNode* mid = root->CreateChild("Mid");
  SceneNode* leaf = mid->CreateChild("Leaf");
  SceneNode* other = e.CreateNode("Other")->CreateChild("Beside");
  leaf->SetLocalPosition({0, 0, 1});
  mid->SetLocalPosition({1, 2, 3});
  struct Case {
    const char* what;
    std::function<void()> change;
    // Whether the row must change leaf's stamp. It is true even for the move that keeps the world
    // placement, since a new parent still counts as a change.
    bool leafMoves;
  } cases[] = {
      {"root position", [&] { root->SetPosition({10, 0, 0}); }, true},
      {"root rotation", [&] { root->SetEulerAngles({0, 90, 0}); }, true},
      {"root scale", [&] { root->SetLocalScale({2, 3, 2}); }, true},
      {"mid local rotation", [&] { mid->Rotate({10, 0, 0}); }, true},
      {"mid translate", [&] { mid->Translate({0, 1, 0}, true); }, true},
      {"mid look at", [&] { mid->LookAt({5, 5, 5}); }, true},
      {"leaf position", [&] { leaf->SetPosition({4, 4, 4}); }, true},
      {"a node elsewhere", [&] { other->SetLocalPosition({7, 7, 7}); }, false},
      {"leaf moved under the other tree", [&] { leaf->SetParent(other, false); }, true},
      {"leaf back, world placement kept", [&] { leaf->SetParent(mid, true); }, true},
      {"the root it left", [&] { other->parent()->SetLocalPosition({0, 9, 0}); }, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this read nothing would be cached yet, and a change that forgot to mark leaf as out
    // of date would go unnoticed.
    ExpectWorldIsFresh(*leaf);  // read (and cache) before the change
    const std::uint64_t before = leaf->placementStamp();
    const glm::vec3 was = leaf->position();
    c.change();
    // Checks both directions: a change above leaf or on it must move the stamp, and a change
    // elsewhere must leave it alone, so that holders of a stamp don't redo work for nothing.
    EXPECT_EQ(leaf->placementStamp() != before, c.leafMoves);
    if (!c.leafMoves) {
      EXPECT_EQ(leaf->position(), was);
    }
    ExpectWorldIsFresh(*leaf);
    ExpectWorldIsFresh(*mid);
    ExpectWorldIsFresh(*other);
  }
  // Two changes with no read between still move the stamp of a node read before them.
  leaf->Settle();
  const std::uint64_t settled = leaf->placementStamp();
  mid->SetLocalPosition({0, 0, 0});
  const std::uint64_t once = leaf->placementStamp();
  root->SetLocalPosition({0, 0, 0});
  EXPECT_NE(once, settled);
  // Root moved after the last stamp was read, so its change has to reach leaf through mid for this
  // to hold.
  ExpectWorldIsFresh(*leaf);
  // A copy of the subtree is placed where it is put, not where the original was cached.
  SceneNode* copy = e.Instantiate(*mid, {1, 1, 1}, glm::quat(1, 0, 0, 0), other);
  // The first child of the copy is the copied leaf, whose placement must follow from its new chain
  // of parents.
  ExpectWorldIsFresh(*copy->GetChild(0));
  // The position given to Instantiate is a world position even with a parent. By now other stands
  // at (0,9,0) + (7,7,7) = (7,16,7), so a local reading would have put the copy at (8,17,8).
  ExpectNear(copy->position(), {1, 1, 1});
}

// Component lookups by type: through the engine's type information for reflected types, with
// the language's check for types that only inherit one (or are interfaces).
struct Shouter {
  // A virtual member makes the type polymorphic, which a run-time cast from a component to this
  // unrelated interface depends on.
  virtual ~Shouter() = default;
  virtual int Loudness() const = 0;
};
class LookupBase : public Component {
  CAMPUS_TYPE(LookupBase, Component)
};
class LookupDerived : public LookupBase, public Shouter {
  CAMPUS_TYPE(LookupDerived, LookupBase)

 public:
  int Loudness() const override { return 3; }
};
// Without CAMPUS_TYPE of its own it carries the type information of LookupDerived. A lookup for
// exactly this type therefore can't rely on that information alone, as it would also match a plain
// LookupDerived.
class LookupUnreflected : public LookupDerived {};
class LookupOther : public Component {
  CAMPUS_TYPE(LookupOther, Component)
};

TEST(NodeTest, GetComponentFindsEveryTypeAComponentIs) {
  Engine e;
  SceneNode* n = e.CreateNode("N");
  auto* other = n->AddComponent<LookupOther>();
  auto* base = n->AddComponent<LookupBase>();
  auto* derived = n->AddComponent<LookupDerived>();
  auto* unreflected = n->AddComponent<LookupUnreflected>();
  EXPECT_EQ(n->GetComponent<LookupOther>(), other);
  EXPECT_EQ(n->GetComponent<LookupBase>(), base);
  EXPECT_EQ(n->GetComponent<LookupDerived>(), derived);
  EXPECT_EQ(n->GetComponent<LookupUnreflected>(), unreflected);
  // Several components match, and the one added first wins. The same order of adding fixes the
  // order of the lists below.
  EXPECT_EQ(n->GetComponent<Component>(), other);
  ASSERT_NE(n->GetComponent<Shouter>(), nullptr);
  // Shouter is the second base of LookupDerived and so sits at another address within the object.
  // The cast shifts the pointer to that part, and the lookup must do the same.
  EXPECT_EQ(n->GetComponent<Shouter>(), static_cast<Shouter*>(derived));
  EXPECT_EQ(n->GetComponent<Shouter>()->Loudness(), 3);
  EXPECT_EQ(n->GetComponents<LookupBase>(), (std::vector<LookupBase*>{base, derived, unreflected}));
  EXPECT_EQ(n->GetComponents<LookupDerived>(), (std::vector<LookupDerived*>{derived, unreflected}));
  EXPECT_EQ(n->GetComponents<Shouter>().size(), 2u);
  EXPECT_EQ(n->GetComponent<TextLabel>(), nullptr);
  EXPECT_EQ(e.FindObjectsOfType<LookupDerived>().size(), 2u);
}

// The scene's finds skip the walk for a type no component on a node is of; the count behind that
// follows every way a component joins or leaves a node, and counts it under each base type.
TEST(NodeTest, FindsOfATypeFollowComponentsJoiningAndLeavingNodes) {
  // The counts belong to the types, not to an engine, so they may already be above zero here. The
  // test therefore compares against a snapshot instead of fixed numbers.
  const auto counts = [] {
    return std::vector<std::size_t>{LookupBase::StaticType().onNodes, LookupDerived::StaticType().onNodes,
                                    LookupOther::StaticType().onNodes};
  };
  const std::vector<std::size_t> before = counts();
  {
    Engine e;
    SceneNode* root = e.CreateNode("Root");
    SceneNode* child = root->CreateChild("Child");
    EXPECT_EQ(e.FindObjectOfType<LookupDerived>(), nullptr);
    auto* derived = child->AddComponent<LookupDerived>();
    auto* unreflected = child->AddComponent<LookupUnreflected>();
    auto* other = root->AddComponent<LookupOther>();
    // The unreflected component counts as a LookupDerived, and both of them count as a LookupBase
    // too, hence +2, +2 and +1.
    EXPECT_EQ(counts(), (std::vector<std::size_t>{before[0] + 2, before[1] + 2, before[2] + 1}));
    EXPECT_EQ(e.FindObjectOfType<LookupBase>(), derived);
    EXPECT_EQ(e.FindObjectsOfType<LookupDerived>(), (std::vector<LookupDerived*>{derived, unreflected}));

    e.DestroyImmediate(derived);
    EXPECT_EQ(e.FindObjectsOfType<LookupBase>(), (std::vector<LookupBase*>{unreflected}));
    e.Destroy(other);
    // Destroy is followed by a tick before the component must be gone, whereas DestroyImmediate
    // above is checked straight away.
    e.Tick(0.02f);
    EXPECT_EQ(e.FindObjectOfType<LookupOther>(), nullptr);
    e.DestroyImmediate(child);  // its last component goes with the node
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(e.FindObjectOfType<LookupBase>(), nullptr);

    // Leaves one component alive when the engine goes out of scope, so that the final count proves
    // that tearing down a scene also lowers the counts.
    root->CreateChild("Again")->AddComponent<LookupDerived>();
    EXPECT_NE(root->GetComponentsInChildren<LookupBase>().size(), 0u);
  }
  EXPECT_EQ(counts(), before) << "the engine's scene went with it";
}

TEST(NodeTest, ComponentsInChildrenComeDepthFirstAndSkipInactiveBranchesUnlessAsked) {
  Engine e;
  SceneNode* root = e.CreateNode("Root");
  auto* r = root->AddComponent<LookupBase>();
  SceneNode* a = root->CreateChild("A");
  SceneNode* a1 = a->CreateChild("A1");
  auto* x = a1->AddComponent<LookupDerived>();
  a1->AddComponent<LookupOther>();
  auto* y = a->AddComponent<LookupBase>();
  SceneNode* b = root->CreateChild("B");
  auto* z = b->AddComponent<LookupBase>();
  b->SetActive(false);
  SceneNode* other = e.CreateNode("Other");
  auto* w = other->AddComponent<LookupDerived>();

  // A node's own components come before those of its children, so y on A precedes x on A1 although
  // x was added first. z is left out because B is inactive.
  EXPECT_EQ(root->GetComponentsInChildren<LookupBase>(), (std::vector<LookupBase*>{r, y, x}));
  EXPECT_EQ(root->GetComponentsInChildren<LookupBase>(true), (std::vector<LookupBase*>{r, y, x, z}));
  // The starting node gets no exception: asking an inactive node directly finds nothing unless
  // inactive ones are requested.
  EXPECT_TRUE(b->GetComponentsInChildren<LookupBase>().empty());
  // Appending keeps what the list held, in the same order as the scene's find.
  std::vector<LookupBase*> list{w};
  a->AppendComponentsInChildren(list);
  EXPECT_EQ(list, (std::vector<LookupBase*>{w, y, x}));
  // Roots are walked in the order they were created, so w on Other comes after everything under
  // Root.
  EXPECT_EQ(e.FindObjectsOfType<LookupBase>(), (std::vector<LookupBase*>{r, y, x, w}));
  EXPECT_EQ(e.FindObjectsOfType<LookupBase>(true), (std::vector<LookupBase*>{r, y, x, z, w}));
}

// A component at which the walk below changes the node's component list.
class ListChanger : public Component {
  CAMPUS_TYPE(ListChanger, Component)

 public:
  // Gives the place in the order of adding, 0 to 3. The value 9 marks a component added during the
  // walk, which must not turn up among those visited.
  int label = 0;
};

TEST(NodeTest, ForEachComponentVisitsThoseThereAtTheStartThatAreStillThere) {
  struct Case {
    const char* what;
    int changeAt;  // the label at which the list is changed
    enum { AddOne, RemoveNext, RemoveSelfAndAdd, DestroyNode } change;
    std::vector<int> visited;
  } cases[] = {
      {"an added one is not reached", 1, Case::AddOne, {0, 1, 2, 3}},
      {"a removed one is skipped", 1, Case::RemoveNext, {0, 1, 3}},
      {"the visited one removed, one added", 2, Case::RemoveSelfAndAdd, {0, 1, 2, 3}},
      {"the node destroyed stops the walk", 1, Case::DestroyNode, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e;
    SceneNode* n = e.CreateNode("N");
    for (int i = 0; i < 4; ++i) n->AddComponent<ListChanger>()->label = i;
    std::vector<int> visited;
    n->ForEachComponent([&](Component& comp) {
      auto& changer = static_cast<ListChanger&>(comp);
      visited.push_back(changer.label);
      if (changer.label != c.changeAt) return;
      switch (c.change) {
        case Case::AddOne: n->AddComponent<ListChanger>()->label = 9; break;
        // The walk stands at label 1, so index 2 holds the component labelled 2, which has not
        // been reached yet.
        case Case::RemoveNext: e.DestroyImmediate(n->components()[2].get()); break;
        case Case::RemoveSelfAndAdd:
          // The reference to changer is dead after this call, so its label was recorded beforehand
          // and only the node is used from here on. The component labelled 3 moves down one place
          // in the list, and the walk must still reach it.
          e.DestroyImmediate(&changer);
          n->AddComponent<ListChanger>()->label = 9;
          break;
        // After this neither the callback nor the walk may touch the node or its list.
        case Case::DestroyNode: e.DestroyImmediate(n); break;
      }
    });
    EXPECT_EQ(visited, c.visited);
  }
}

TEST(NodeTest, LookAtPointsForwardAtTheTarget) {
  Engine e;
  SceneNode* n = e.CreateNode("N");
  n->SetPosition({1, 0, 1});
  n->LookAt({1, 0, 5});
  ExpectNear(n->forward(), {0, 0, 1});
  n->LookAt({-3, 0, 1});
  ExpectNear(n->forward(), {-1, 0, 0});
  // Facing -x is a yaw of -90, reported as 270.
  ExpectNear(n->eulerAngles(), {0, 270, 0}, 1e-3f);
}

TEST(NodeTest, ActivenessLookupsAndTags) {
  Engine e;
  SceneNode* root = e.CreateNode("Root");
  SceneNode* a = root->CreateChild("A");
  SceneNode* b = a->CreateChild("B");
  b->tag = "Player";
  auto* label = b->AddComponent<TextLabel>();
  EXPECT_EQ(root->Find("A/B"), b);
  EXPECT_EQ(e.FindNode("/Root/A/B"), b);
  EXPECT_EQ(e.FindWithTag("Player"), b);
  EXPECT_EQ(root->GetComponentInChildren<TextLabel>(), label);
  EXPECT_EQ(b->GetComponentInParent<TextLabel>(), label);
  EXPECT_EQ(b->Path(), "/Root/A/B");

  a->SetActive(false);
  EXPECT_TRUE(b->activeSelf());
  // Switching A off leaves B's own flag alone; B is inactive only through its parent, and tag and
  // component lookups go by that combined state.
  EXPECT_FALSE(b->activeInHierarchy());
  EXPECT_EQ(e.FindWithTag("Player"), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<TextLabel>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<TextLabel>(true), label);
  EXPECT_EQ(e.FindNode("/Root/A/B"), b) << "paths find inactive nodes";
  EXPECT_FALSE(label->isActiveAndEnabled());
}

TEST(NodeTest, NullSafeSwitchesPassOverUnsetAndDestroyedReferences) {
  Engine e;
  SceneNode* kept = e.CreateNode("Kept");
  SceneNode* gone = e.CreateNode("Gone");
  auto* label = kept->AddComponent<TextLabel>();
  Ref<SceneNode> goneRef(gone);
  Ref<TextLabel> goneLabel(gone->AddComponent<TextLabel>());
  e.DestroyImmediate(gone);
  ASSERT_EQ(goneRef.Get(), nullptr);

  // The cast gives the null a type, so that the overload taking a plain node pointer is chosen.
  SetActive(static_cast<SceneNode*>(nullptr), false);
  SetActive(Ref<SceneNode>(), false);
  SetActive(goneRef, false);
  SetText(Ref<TextLabel>(), "unset");
  SetText(goneLabel, "destroyed");

  SetActive(Ref<SceneNode>(kept), false);
  EXPECT_FALSE(kept->activeSelf());
  SetActive(kept, true);
  EXPECT_TRUE(kept->activeSelf());
  SetText(Ref<TextLabel>(label), "shown");
  EXPECT_EQ(label->text, "shown");

  SceneNode* other = e.CreateNode("Other");
  // The unset and destroyed entries stand between two live nodes, so a loop that stopped at the
  // first null would leave other switched on.
  SetActive(std::vector<Ref<SceneNode>>{Ref<SceneNode>(kept), Ref<SceneNode>(), goneRef, Ref<SceneNode>(other)}, false);
  EXPECT_FALSE(kept->activeSelf());
  EXPECT_FALSE(other->activeSelf()) << "the nodes after a missing one are switched too";
}

TEST(NodeTest, SiblingOrder) {
  Engine e;
  SceneNode* p = e.CreateNode("P");
  p->CreateChild("a");
  p->CreateChild("b");
  SceneNode* c = p->CreateChild("c");
  // Moving c to the front shifts the rest back, giving c, a, b. An index past the end, such as 3,
  // yields null instead of failing.
  c->SetSiblingIndex(0);
  EXPECT_EQ(p->GetChild(0)->name, "c");
  EXPECT_EQ(p->GetChild(2)->name, "b");
  EXPECT_EQ(p->GetChild(3), nullptr);
  EXPECT_EQ(c->GetSiblingIndex(), 0);
}

}  // namespace

// The macros stand outside the unnamed namespace and give each type a registered name with a
// prefix, apart from its C++ name. The empty bodies declare no operations.
CAMPUS_DEFINE_TYPE_AS(LookupBase, NodeTestLookupBase) {}
CAMPUS_DEFINE_TYPE_AS(LookupDerived, NodeTestLookupDerived) {}
CAMPUS_DEFINE_TYPE_AS(LookupOther, NodeTestLookupOther) {}
CAMPUS_DEFINE_TYPE_AS(ListChanger, NodeTestListChanger) {}
