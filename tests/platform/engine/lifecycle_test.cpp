// Lifecycle order, activation, destruction and scene loads of the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"

using namespace campus;

namespace {

// Records lifecycle calls as text and compares their order with what the engine promises for
// loading, activating, destroying, relaunching and quitting. Probes append to the list this
// pointer names, which LifecycleTest sets before each test and clears afterwards, so probes used
// elsewhere stay silent. Hooks on a probe let a test act in the middle of a callback, such as
// destroying the node that is being called. The remaining tests cover the reflection that finds
// fields and operations by name and converts their values.
std::vector<std::string>* g_events = nullptr;

/// Records every lifecycle event it receives as "name:Event".
class Probe : public Component {
  CAMPUS_TYPE(Probe, Component)

 public:
  std::string label = "p";
  Ref<SceneNode> other;
  // Empty unless a test fills them; each receives the probe itself, so one handler can serve any
  // probe.
  std::function<void(Probe&)> onCreated, onFrame, onEnabled, onDisabled, onStarted;
  int frames = 0, steps = 0;

  void Note(const std::string& e) {
    if (g_events) g_events->push_back(label + ":" + e);
  }
  void Created() override {
    // The note comes before the hook because the hook may destroy this probe, after which no
    // member may be touched.
    Note("Created");
    if (onCreated) onCreated(*this);
  }
  void Enabled() override {
    Note("Enabled");
    if (onEnabled) onEnabled(*this);
  }
  void Disabled() override {
    Note("Disabled");
    if (onDisabled) onDisabled(*this);
  }
  void Started() override {
    Note("Started");
    if (onStarted) onStarted(*this);
  }
  void Frame() override {
    // Counted before the hook for the same reason: a hook may remove its own node.
    ++frames;
    if (onFrame) onFrame(*this);
  }
  void PhysicsStep() override { ++steps; }
  void AppPaused(bool p) override { Note(p ? "Paused" : "Resumed"); }
  void AppQuitting() override { Note("Quitting"); }
  void Ping() { Note("Ping"); }
  void PingWith(int n) { Note("Ping" + std::to_string(n)); }
};

// Listing these makes them reachable by name. The clone test relies on the two fields, the message
// test on PingWith.
CAMPUS_DEFINE_TYPE(Probe) {
  CAMPUS_FIELD(label);
  CAMPUS_FIELD(other);
  CAMPUS_OP(Ping);
  CAMPUS_OP(PingWith);
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_events = &events; }
  void TearDown() override { g_events = nullptr; }
  Probe* AddProbe(SceneNode* n, const std::string& label) {
    // Labelled before it is added, because on a live node AddComponent runs Created at once and
    // the note would carry the default label. The node owns the probe, so the returned pointer is
    // good only as long as the component lives.
    auto* p = new Probe();
    p->label = label;
    n->AddComponent(std::unique_ptr<Component>(p));
    return p;
  }
  std::vector<std::string> events;
};

TEST_F(LifecycleTest, SceneLoadDeliversCreatedThenEnabledInSceneOrderAndStartBeforeFirstFrame) {
  Engine e;
  auto a = e.CreateDetached("A");
  auto b = e.CreateDetached("B");
  SceneNode* hidden = b->CreateChild("Hidden");
  hidden->SetActive(false);
  Probe* pa = AddProbe(a.get(), "a");
  AddProbe(b.get(), "b");
  AddProbe(hidden, "h");
  Probe* disabled = AddProbe(b.get(), "d");
  // A disabled component on an active node still gets Created, but neither Enabled nor Started.
  disabled->SetEnabled(false);
  EXPECT_TRUE(events.empty()) << "a detached tree gets no events";

  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(a));
  roots.push_back(std::move(b));
  e.AttachRoots(std::move(roots));
  // Each component gets Created and Enabled together before the next one's turn. The probe on the
  // inactive node is absent altogether.
  EXPECT_EQ(events, (std::vector<std::string>{"a:Created", "a:Enabled", "b:Created", "b:Enabled", "d:Created"}));
  EXPECT_EQ(pa->frames, 0);

  events.clear();
  e.Tick(1.f / 60);
  EXPECT_EQ(events, (std::vector<std::string>{"a:Started", "b:Started"}));
  EXPECT_EQ(pa->frames, 1);

  // The inactive node's component is created the first time its node becomes active.
  events.clear();
  hidden->SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"h:Created", "h:Enabled"}));
  events.clear();
  hidden->SetActive(false);
  hidden->SetActive(true);
  // Created does not come a second time: switching the node off and on again gives just Disabled
  // and Enabled.
  EXPECT_EQ(events, (std::vector<std::string>{"h:Disabled", "h:Enabled"}));
}

TEST_F(LifecycleTest, AllNodesOfASceneExistWhenTheFirstCreatedRuns) {
  Engine e;
  auto a = e.CreateDetached("A");
  auto b = e.CreateDetached("B");
  Probe* pa = AddProbe(a.get(), "a");
  SceneNode* found = nullptr;
  // B comes after A in the list, so finding it here proves that the whole list is in place before
  // any callback runs.
  pa->onCreated = [&](Probe&) { found = Engine::Current().FindNode("/B"); };
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(a));
  roots.push_back(std::move(b));
  e.AttachRoots(std::move(roots));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "B");
}

TEST_F(LifecycleTest, ComponentEnabledDuringFrameStartsNextFrame) {
  Engine e;
  SceneNode* n = e.CreateNode("N");
  Probe* first = AddProbe(n, "first");
  Probe* late = AddProbe(n, "late");
  late->SetEnabled(false);
  // The late probe comes after the first on the same node, yet being enabled in the middle of a
  // frame does not get it a call in that frame.
  first->onFrame = [&](Probe&) { late->SetEnabled(true); };
  e.Tick(0.1f);
  EXPECT_EQ(late->frames, 0);
  e.Tick(0.1f);
  EXPECT_EQ(late->frames, 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "late:Started"), 1);
}

TEST_F(LifecycleTest, PhysicsStepsFollowScaledTimeAndStopAtTimeScaleZero) {
  Engine e;
  Probe* p = AddProbe(e.CreateNode("N"), "p");
  e.Tick(0.1f);  // 5 fixed steps of 0.02
  EXPECT_EQ(p->steps, 5);
  e.SetTimeScale(0);
  for (int i = 0; i < 10; ++i) e.Tick(0.1f);
  EXPECT_EQ(p->steps, 5);
  // One frame before the freeze and ten during it.
  EXPECT_EQ(p->frames, 11) << "frames still run while time is frozen";
  e.SetTimeScale(0.5f);
  // Half speed turns 0.08 s into two steps of 0.02, which takes the count from 5 to 7.
  e.Tick(0.08f);  // 0.04 game seconds
  EXPECT_EQ(p->steps, 7);
}

TEST_F(LifecycleTest, DeferredDestroyHappensAtEndOfFrameAndRefsReadEmpty) {
  Engine e;
  SceneNode* n = e.CreateNode("N");
  Probe* p = AddProbe(n, "p");
  Ref<Probe> ref(p);
  Ref<SceneNode> nodeRef(n);
  // The probe removes its node from inside its own frame, so the object has to outlive the call;
  // the removal takes place as the frame ends.
  p->onFrame = [&](Probe& self) { Engine::Current().Destroy(&self.gameObject()); };
  e.Tick(0.1f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(nodeRef);
  // Destruction still delivers Disabled, and it is the last thing the probe hears.
  EXPECT_EQ(events.back(), "p:Disabled");
  EXPECT_EQ(e.FindNode("/N"), nullptr);
}

TEST_F(LifecycleTest, SceneLoadKeepsPersistentNodesAndEmptiesOtherRefs) {
  Engine e;
  int loads = 0;
  // The provider builds a scene for an index, and the 2 after it is the number of scenes, which is
  // why index 7 is refused further down without a load.
  e.SetSceneProvider(
      [&](Engine& eng, int index, std::string&) {
        ++loads;
        eng.CreateNode("Scene" + std::to_string(index));
        return true;
      },
      2);
  ASSERT_TRUE(e.LoadSceneNow(0));
  SceneNode* keep = e.CreateNode("Services");
  e.DontDestroyOnLoad(keep);
  Ref<SceneNode> scene0(e.FindNode("/Scene0"));
  ASSERT_TRUE(scene0);
  // Unlike LoadSceneNow this only asks for the load, so the old scene and references to it remain
  // until the tick has ended.
  e.LoadScene(1);
  EXPECT_TRUE(scene0) << "the load completes at the end of the frame";
  e.Tick(0.1f);
  EXPECT_FALSE(scene0);
  EXPECT_EQ(e.activeSceneIndex(), 1);
  EXPECT_NE(e.FindNode("/Scene1"), nullptr);
  // The same pointer as before, so the persistent node was carried over and not built anew.
  EXPECT_EQ(e.FindNode("/Services"), keep);
  std::string err;
  EXPECT_FALSE(e.LoadSceneNow(7, &err));
  EXPECT_EQ(err, "no scene with build index 7");
}

struct Counter : Component {
  CAMPUS_TYPE(Counter, Component)
 public:
  // The initial value matters: a relaunch has to bring the total back to 3, whatever was assigned
  // in between.
  static inline Static<int> total{3};
  static inline Static<Ref<Counter>> instance{};
  void Created() override { instance = Ref<Counter>(this); }
};
CAMPUS_DEFINE_TYPE(Counter) {}

TEST_F(LifecycleTest, RelaunchResetsClassLevelStateAndClocksButKeepsTheStore) {
  Engine e;
  e.SetSceneProvider(
      [](Engine& eng, int, std::string&) {
        eng.CreateNode("Main")->AddComponent<Counter>();
        return true;
      },
      1);
  ASSERT_TRUE(e.LoadSceneNow(0));
  Counter::total = 42;
  e.Store().SetInt("CASH", 500);
  // Time is frozen and a frame is run, so that time scale and frame count both differ from their
  // starting values before the relaunch.
  e.SetTimeScale(0);
  e.Tick(1);
  // A copy of the reference, since the static one is filled again by the new scene and could not
  // show that the old counter is gone.
  Ref<Counter> before = *Counter::instance;
  ASSERT_TRUE(before);
  ASSERT_TRUE(e.Relaunch());
  EXPECT_EQ(*Counter::total, 3);
  EXPECT_FALSE(before) << "the old scene is gone";
  EXPECT_TRUE(*Counter::instance) << "the fresh scene registered again";
  EXPECT_EQ(e.timeScale(), 1);
  EXPECT_EQ(e.time.time, 0);
  EXPECT_EQ(e.time.frameCount, 0);
  EXPECT_EQ(e.Store().GetInt("CASH"), 500);
}

TEST_F(LifecycleTest, AppEventsReachActiveComponents) {
  Engine e;
  AddProbe(e.CreateNode("N"), "p");
  SceneNode* off = e.CreateNode("Off");
  AddProbe(off, "off");
  off->SetActive(false);
  // Cleared after the node was switched off, so that its Disabled note does not mix with the
  // events under test.
  events.clear();
  e.SendAppPaused(true);
  e.SendAppQuitting();
  EXPECT_EQ(events, (std::vector<std::string>{"p:Paused", "p:Quitting"}));
}

TEST_F(LifecycleTest, AQuitTheGameAsksForDeliversQuittingOncePerLaunch) {
  Engine e;
  e.SetSceneProvider([this](Engine& engine, int, std::string&) {
    AddProbe(engine.CreateNode("N"), "p");
    return true;
  }, 1);
  std::string error;
  ASSERT_TRUE(e.LoadSceneNow(0, &error)) << error;
  e.Tick(0.1f);
  events.clear();
  // Counts the scene's own probe only; the quitter below notes Quitting too, under another label.
  auto quittings = [this] { return std::count(events.begin(), events.end(), "p:Quitting"); };
  // Asked during a frame: delivered as that frame ends, and never again.
  Probe* quitter = AddProbe(e.CreateNode("Quitter"), "q");
  // This asks again in every frame, so the second tick also proves that a repeated request
  // delivers nothing more.
  quitter->onFrame = [&e](Probe&) { e.device.Quit(); };
  e.Tick(0.1f);
  EXPECT_EQ(quittings(), 1);
  e.Tick(0.1f);
  e.FinishQuit();
  EXPECT_EQ(quittings(), 1);
  // A relaunch is a launch that has not asked to quit.
  ASSERT_TRUE(e.Relaunch(&error)) << error;
  EXPECT_FALSE(e.device.quitRequested);
  events.clear();
  e.Tick(0.1f);
  e.FinishQuit();
  EXPECT_EQ(quittings(), 0);
  // Quitting delivered from outside (the host closing the application) counts.
  e.SendAppQuitting();
  // Quitting has already been delivered for this launch, so this request must not add a second
  // one.
  e.device.Quit();
  e.Tick(0.1f);
  EXPECT_EQ(quittings(), 1);
  // Asked outside a frame: FinishQuit delivers at once.
  ASSERT_TRUE(e.Relaunch(&error)) << error;
  events.clear();
  e.device.Quit();
  e.FinishQuit();
  EXPECT_EQ(quittings(), 1);
  e.Tick(0.1f);
  EXPECT_EQ(quittings(), 1);
}

TEST_F(LifecycleTest, SendNamedMessageReachesEveryComponentOrLogsNoReceiver) {
  Engine e;
  SceneNode* n = e.CreateNode("N");
  AddProbe(n, "a");
  AddProbe(n, "b");
  events.clear();
  e.SendNamedMessage(*n, "PingWith", Arg(4));
  EXPECT_EQ(events, (std::vector<std::string>{"a:Ping4", "b:Ping4"}));
  std::size_t mark = Log::Size();
  // The last argument says that a receiver is not required, which keeps the log silent. Without
  // it, as in the call that follows, a missing receiver is reported.
  e.SendNamedMessage(*n, "Nope", {}, false);
  EXPECT_FALSE(Log::Contains("SendMessage Nope has no receiver!", mark));
  e.SendNamedMessage(*n, "Nope");
  EXPECT_TRUE(Log::Contains("SendMessage Nope has no receiver!", mark));
}

TEST_F(LifecycleTest, InstantiateCopiesFieldsAndRemapsInnerReferences) {
  Engine e;
  SceneNode* outside = e.CreateNode("Outside");
  SceneNode* tmpl = e.CreateNode("Enemy");
  SceneNode* head = tmpl->CreateChild("Head");
  Probe* p = AddProbe(tmpl, "tmpl");
  // One reference points inside the template and one, set below, points outside. Cloning must
  // redirect the first to the copy's own head and leave the second alone.
  p->other = Ref<SceneNode>(head);
  Probe* q = AddProbe(head, "head");
  q->other = Ref<SceneNode>(outside);
  tmpl->tag = "Enemy";

  SceneNode* copy = e.Instantiate(*tmpl, glm::vec3(5, 0, 0), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(copy->name, "Enemy(Clone)");
  EXPECT_EQ(copy->tag, "Enemy");
  EXPECT_EQ(copy->position(), glm::vec3(5, 0, 0));
  auto* pc = copy->GetComponent<Probe>();
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->label, "tmpl");
  EXPECT_EQ(pc->other.Get(), copy->FindChild("Head")) << "inner reference points into the copy";
  EXPECT_EQ(copy->FindChild("Head")->GetComponent<Probe>()->other.Get(), outside) << "outer reference kept";
  EXPECT_TRUE(pc->created());
}

TEST(ReflectionTest, FieldsAndOperationsByName) {
  Engine e;
  SceneNode* n = e.CreateNode("N");
  auto* p = n->AddComponent<Probe>();
  const TypeInfo& t = p->GetType();
  EXPECT_EQ(t.name, "Probe");
  EXPECT_EQ(TypeRegistry::Find("Probe"), &t);
  EXPECT_TRUE(t.IsA(Component::StaticType()));
  const FieldInfo* f = t.FindField("label");
  ASSERT_NE(f, nullptr);
  // The address is worked out from the base object, so the probe is cast to Object first.
  EXPECT_EQ(f->codec->ToJson(f->address(static_cast<Object*>(p))), "p");

  std::string reason;
  // A fractional type with a whole value is accepted for an int parameter: 2.0 becomes 2, while
  // text is refused with a reason.
  EXPECT_TRUE(InvokeOp(p, "PingWith", Arg(2.0), reason));
  EXPECT_FALSE(InvokeOp(p, "PingWith", Arg("x"), reason));
  EXPECT_EQ(reason, "expected a whole number, got \"x\"");
  EXPECT_FALSE(InvokeOp(p, "Missing", Arg(), reason));
  EXPECT_EQ(reason, "Probe has no operation Missing");
  // Nodes have named operations too (scene events bind SetActive).
  EXPECT_TRUE(InvokeOp(n, "SetActive", Arg(false), reason));
  EXPECT_FALSE(n->activeSelf());
}

// A member without a value follows the one before it, so sleepy is 6 and the numbers 1 to 4 name
// nothing.
CAMPUS_ENUM(Mood, calm, angry = 5, sleepy)

TEST(ReflectionTest, EnumNamesWithExplicitValues) {
  // The null pointer is there for its type alone, which selects the right table.
  const EnumNames& names = CampusEnumNames(static_cast<Mood*>(nullptr));
  ASSERT_EQ(names.entries.size(), 3u);
  EXPECT_EQ(*names.ValueOf("angry"), 5);
  EXPECT_EQ(*names.ValueOf("sleepy"), 6);
  EXPECT_EQ(*names.NameOf(0), "calm");
  EXPECT_EQ(EncodeValue(Mood::sleepy), "sleepy");
}

TEST(ReflectionTest, AnEnumerationArgumentNamesAMemberOrIsRefusedWithTheMembers) {
  struct Case {
    Arg arg;
    bool ok;
    Mood value;
    const char* reason;
  } cases[] = {
      {Arg("angry"), true, Mood::angry, ""},
      {Arg(6), true, Mood::sleepy, ""},
      {Arg("grumpy"), false, Mood::calm, "expected one of calm angry sleepy, got \"grumpy\""},
      {Arg(99), false, Mood::calm, "expected one of calm angry sleepy, got 99"},
      {Arg(1), false, Mood::calm, "expected one of calm angry sleepy, got 1"},
  };
  // Names and numbers are both accepted if they stand for a member. A refused argument leaves m at
  // calm, so 1 fails although it lies between calm and angry.
  for (auto& c : cases) {
    SCOPED_TRACE(c.arg.Describe());
    Mood m = Mood::calm;
    std::string reason;
    EXPECT_EQ(detail::ArgConv<Mood>::From(c.arg, m, reason), c.ok);
    EXPECT_EQ(m, c.value);
    EXPECT_EQ(reason, c.reason);
  }
}

}  // namespace

namespace {
// Decoding needs a resolver, but whole numbers refer to nothing, so this one turns every request
// down.
struct NoRefs : campus::RefResolver {
  // The comma sets the reason first and then yields null as the result.
  campus::Object* ResolvePath(const std::string&, std::string& r) override { return r = "none", nullptr; }
  campus::Object* ResolveAsset(const std::string&, std::string& r) override { return r = "none", nullptr; }
};

TEST(ReflectionTest, WholeNumberFieldsRefuseValuesTheyCannotHold) {
  NoRefs refs;
  struct Case {
    const char* json;
    bool ok;
    int value;
    const char* reason;
  } cases[] = {
      {"42", true, 42, ""},
      {"-7.0", true, -7, ""},
      {"2147483647", true, 2147483647, ""},
      {"1.5", false, 0, "expected a whole number, got 1.5"},
      {"1e10", false, 0, "10000000000.0 is out of range (-2147483648 to 2147483647)"},
      {"18446744073709551615", false, 0, "18446744073709551615 is out of range (-2147483648 to 2147483647)"},
      {"\"3\"", false, 0, "expected a whole number, got \"3\""},
  };
  // The value counts, not the notation: -7.0 passes and 1.5 does not. 2147483647 is the largest
  // int, and the largest unsigned 64-bit number has to be refused and not wrapped round to -1.
  for (auto& c : cases) {
    SCOPED_TRACE(c.json);
    int v = 0;
    campus::DecodeError err;
    EXPECT_EQ(campus::Codec<int>::Decode(v, campus::json::parse(c.json), refs, err), c.ok);
    if (c.ok) EXPECT_EQ(v, c.value);
    else EXPECT_EQ(err.reason, c.reason);
  }
}
}  // namespace

// A handler may destroy its own node at once; the engine must not touch the component afterwards.
TEST_F(LifecycleTest, HandlersMayDestroyTheirOwnNodeImmediately) {
  // Each case supplies a function that puts the handler into one slot, so the same self-destroying
  // handler is tried in both callbacks.
  struct Case {
    const char* where;
    std::function<void(Probe&, std::function<void(Probe&)>)> hook;
  };
  const std::vector<Case> cases = {
      {"Enabled", [](Probe& p, std::function<void(Probe&)> f) { p.onEnabled = std::move(f); }},
      {"Started", [](Probe& p, std::function<void(Probe&)> f) { p.onStarted = std::move(f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Engine e;
    SceneNode* n = e.CreateNode("N");
    auto* p = new Probe();
    p->label = "p";
    Ref<SceneNode> ref(n);
    c.hook(*p, [](Probe& self) { Engine::Current().DestroyImmediate(&self.gameObject()); });
    // In the Enabled case the node is destroyed within this very call, so p must not be used from
    // here on.
    n->AddComponent(std::unique_ptr<Component>(p));
    e.Tick(0.1f);
    e.Tick(0.1f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(e.FindNode("/N"), nullptr);
    EXPECT_EQ(events.back(), "p:Disabled");
    // The list is shared by the cases, and the check of its last entry must not see an earlier
    // case's events.
    events.clear();
  }
}

// A Disabled handler that switches its node back on wins: the outer deactivation must not then
// disable the component again (it would be enabled, active and never run its Frame).
TEST_F(LifecycleTest, ReactivationFromDisabledLeavesComponentsRunning) {
  Engine e;
  SceneNode* n = e.CreateNode("N");
  Probe* first = AddProbe(n, "first");
  Probe* second = AddProbe(n, "second");
  e.Tick(0.1f);
  bool once = true;
  first->onDisabled = [&](Probe& self) {
    // The exchange returns the old value and clears it, so the handler switches the node on once
    // and not each time it is disabled.
    if (std::exchange(once, false)) self.gameObject().SetActive(true);
  };
  events.clear();
  // Disabling reaches the first probe, whose handler turns the node on again. The outer call then
  // has to stop before the second probe, which therefore never hears Disabled.
  n->SetActive(false);
  EXPECT_TRUE(n->activeInHierarchy());
  EXPECT_EQ(events.back(), "first:Enabled");
  e.Tick(0.1f);
  // One frame from before the switch and one after it, so both probes are still running.
  EXPECT_EQ(first->frames, 2);
  EXPECT_EQ(second->frames, 2);
  EXPECT_EQ(std::count(events.begin(), events.end(), "second:Disabled"), 0);
}

// Moving a node of a tree still being built into the live scene brings it to life, and moving a
// live node under a detached tree takes it out of the scene.
TEST_F(LifecycleTest, SetParentAcrossTheSceneBoundaryTracksInScene) {
  Engine e;
  SceneNode* live = e.CreateNode("Live");
  auto detached = e.CreateDetached("D");
  SceneNode* child = detached->CreateChild("C");
  Probe* p = AddProbe(child, "c");
  EXPECT_TRUE(events.empty());
  // The node changes owner but is not rebuilt, so the pointers to child and probe stay valid;
  // entering the scene is what triggers Created.
  child->SetParent(live, false);
  EXPECT_TRUE(child->inScene());
  EXPECT_EQ(events, (std::vector<std::string>{"c:Created", "c:Enabled"}));
  e.Tick(0.1f);
  EXPECT_EQ(p->frames, 1);

  events.clear();
  child->SetParent(detached.get(), false);
  EXPECT_FALSE(child->inScene());
  // Leaving the scene disables the component without destroying it, so its frame count can still
  // be read below.
  EXPECT_EQ(events, (std::vector<std::string>{"c:Disabled"}));
  e.Tick(0.1f);
  EXPECT_EQ(p->frames, 1) << "a node outside the scene does not run";
}
