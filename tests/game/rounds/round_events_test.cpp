// The round event bus: exact-type delivery, registration rules, changes during a raise, member
// listeners, the hook components and the payload of every event.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/rounds/round_hooks.h"
#include "round_test_support.h"

namespace rounds_test {
namespace {

// Lives outside the component so it can still be read after the component is destroyed, when its
// own hits field is gone.
int g_listeningCalls = 0;

/// A component that counts the calls of its bound handler.
class Listening : public Component {
  CAMPUS_TYPE(Listening, Component)

 public:
  int hits = 0;
  void OnRoundStart(const RoundStartEvent&) {
    ++hits;
    ++g_listeningCalls;
  }
};
CAMPUS_DEFINE_TYPE(Listening) { CAMPUS_FIELD(hits); }

/// A game's reaction built on a hook: counts the round starts it hears.
class CountingRoundStart : public RoundStart {
  CAMPUS_TYPE(CountingRoundStart, RoundStart)

 public:
  int heard = 0;
  // The address taken from the event, kept for comparison only; it is valid as long as the test's
  // Round is.
  Round* last = nullptr;

 protected:
  // Only the reaction is overridden. Registering and unregistering stay with the RoundStart base,
  // which is what the hook tests exercise.
  void OnRoundStart(const RoundStartEvent& e) override {
    ++heard;
    last = e.Round();
  }
};
CAMPUS_DEFINE_TYPE(CountingRoundStart) { CAMPUS_FIELD(heard); }

// The bus is a single instance shared by all tests. The engine member gives each test an empty
// one, because constructing an Engine resets class-level state; without it listeners would leak
// from test to test.
class RoundEventsTest : public ::testing::Test {
 protected:
  RoundEvents& bus() { return RoundEvents::Instance(); }
  Engine engine;
  std::vector<std::string> calls;
  // Each call builds a new delegate with an identity of its own, even for the same name. It
  // captures the fixture, so it must not be raised after the test ends.
  EventDelegate<RoundStartEvent> Named(const std::string& name) {
    return EventDelegate<RoundStartEvent>([this, name](const RoundStartEvent&) { calls.push_back(name); });
  }
};

TEST_F(RoundEventsTest, RaisingAnEventNobodyListensToDoesNothing) {
  // A listener for another type is registered so that the bus is not simply empty when the events
  // go out.
  EventDelegate<RoundEndEvent> other([this](const RoundEndEvent&) { calls.push_back("end"); });
  bus().AddListener(other);
  bus().Raise(RoundStartEvent(nullptr));
  bus().Raise(RoundEvent());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(bus().ListenerCount<RoundStartEvent>(), 0u);
}

TEST_F(RoundEventsTest, SameListenerTwiceIsCalledOnceAndOneRemovalUnregistersIt) {
  auto a = Named("a");
  // A copy keeps the identity of its source, so the bus sees the second registration as a
  // duplicate and ignores it.
  auto copyOfA = a;
  bus().AddListener(a);
  bus().AddListener(copyOfA);
  EXPECT_EQ(bus().ListenerCount<RoundStartEvent>(), 1u);
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(calls, (std::vector<std::string>{"a"}));

  // One removal is enough, though AddListener was called twice: registrations are not counted.
  bus().RemoveListener(a);
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(bus().ListenerCount<RoundStartEvent>(), 0u);
}

TEST_F(RoundEventsTest, DelegatesMadeSeparatelyAreSeparateListeners) {
  auto make = [this] { return Named("x"); };
  // Both delegates come from the same code, but each is made anew and therefore counts separately.
  // They are temporaries, so the bus has to keep its own copy.
  bus().AddListener(make());
  bus().AddListener(make());
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(RoundEventsTest, ListenersAreCalledInRegistrationOrder) {
  auto a = Named("a"), b = Named("b"), c = Named("c");
  bus().AddListener(b);
  bus().AddListener(a);
  bus().AddListener(c);
  // Removing and adding again gives up the old place: b, a, c becomes b, c and then b, c, a.
  bus().RemoveListener(a);
  bus().AddListener(a);
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(RoundEventsTest, RemovingAListenerThatWasNeverAddedChangesNothing) {
  auto a = Named("a"), stranger = Named("stranger");
  bus().AddListener(a);
  // Two kinds of miss: a stranger of a type that has listeners, and below it a delegate for a type
  // with none registered. Neither may disturb the listener that is there.
  bus().RemoveListener(stranger);
  EventDelegate<RoundEndEvent> otherType([](const RoundEndEvent&) {});
  bus().RemoveListener(otherType);
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST_F(RoundEventsTest, AnEventReachesOnlyTheListenersOfItsExactType) {
  EventDelegate<ObjectSpawnRequestEvent> object([this](const auto&) { calls.push_back("object"); });
  EventDelegate<EnemySpawnRequestEvent> enemy([this](const auto&) { calls.push_back("enemy"); });
  EventDelegate<BossSpawnRequestEvent> boss([this](const auto&) { calls.push_back("boss"); });
  // A listener for the base type does not hear derived events; it is reached by a plain RoundEvent
  // alone.
  EventDelegate<RoundEvent> base([this](const auto&) { calls.push_back("base"); });
  bus().AddListener(object);
  bus().AddListener(enemy);
  bus().AddListener(boss);
  bus().AddListener(base);

  struct Case {
    std::unique_ptr<RoundEvent> event;
    std::string reaches;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<ObjectSpawnRequestEvent>(nullptr, nullptr), "object"});
  cases.push_back({std::make_unique<EnemySpawnRequestEvent>(nullptr, nullptr), "enemy"});
  cases.push_back({std::make_unique<BossSpawnRequestEvent>(nullptr, nullptr), "boss"});
  cases.push_back({std::make_unique<RoundEvent>(), "base"});
  for (const Case& c : cases) {
    calls.clear();
    // Raised through a base reference: the run-time type decides.
    const RoundEvent& e = *c.event;
    bus().Raise(e);
    // Comparing the whole list also proves that none of the other three listeners was called.
    EXPECT_EQ(calls, (std::vector<std::string>{c.reaches}));
  }
}

// A raise works through the listeners present when it began, so a handler may add to the bus
// without affecting the delivery under way.
TEST_F(RoundEventsTest, AListenerAddedDuringARaiseCountsFromTheNextRaise) {
  auto late = Named("late");
  EventDelegate<RoundStartEvent> adder([&](const RoundStartEvent&) {
    calls.push_back("adder");
    bus().AddListener(late);
  });
  bus().AddListener(adder);
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(calls, (std::vector<std::string>{"adder"}));
  calls.clear();
  bus().Raise(RoundStartEvent(nullptr));
  // The adder registers the same delegate again in this raise. As a duplicate it is ignored, so
  // "late" appears once.
  EXPECT_EQ(calls, (std::vector<std::string>{"adder", "late"}));
}

TEST_F(RoundEventsTest, AListenerRemovedDuringARaiseIsStillCalledInThatRaiseOnly) {
  // The removed listener owns the only copy of its state once its delegate is dropped: it must
  // stay alive for the rest of the raise that removed it.
  auto state = std::make_shared<std::string>("victim");
  // Held by pointer so that the remover can destroy the test's own delegate in the middle of a
  // raise.
  std::unique_ptr<EventDelegate<RoundStartEvent>> victim(new EventDelegate<RoundStartEvent>(
      [this, state](const RoundStartEvent&) { calls.push_back(*state); }));
  std::weak_ptr<std::string> watch = state;
  // From here on only the delegate's captured copy keeps the string alive, and the weak pointer
  // can tell when that is released.
  state.reset();
  EventDelegate<RoundStartEvent> remover([&](const RoundStartEvent&) {
    calls.push_back("remover");
    // The remover runs again in the second raise, when the pointer is already empty; without the
    // check it would be dereferenced as null.
    if (victim) {
      bus().RemoveListener(*victim);
      victim.reset();
    }
  });
  // The order matters: the remover must run first, so that the victim is already unregistered when
  // its turn comes.
  bus().AddListener(remover);
  bus().AddListener(*victim);
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(calls, (std::vector<std::string>{"remover", "victim"}));
  EXPECT_TRUE(watch.expired()) << "released once the raise is over";
  calls.clear();
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(calls, (std::vector<std::string>{"remover"}));
}

TEST_F(RoundEventsTest, AHandlerMayRaiseAnotherEventAndRemoveItselfInside) {
  EventDelegate<RoundEndEvent> inner([this](const RoundEndEvent& e) { calls.push_back(e.HasNextRound() ? "inner+" : "inner"); });
  // Declared before it is filled because the handler refers to it by reference to remove itself.
  std::unique_ptr<EventDelegate<RoundStartEvent>> outer;
  outer.reset(new EventDelegate<RoundStartEvent>([&](const RoundStartEvent&) {
    calls.push_back("outer");
    // Must come before the nested raises. If the handler were still registered, raising
    // RoundStartEvent below would call it again without end.
    bus().RemoveListener(*outer);
    bus().Raise(RoundEndEvent(nullptr, true));
    bus().Raise(RoundStartEvent(nullptr));  // outer is gone for raises begun from now on
  }));
  bus().AddListener(inner);
  bus().AddListener(*outer);
  bus().Raise(RoundStartEvent(nullptr));
  // The plus sign shows that the true passed to RoundEndEvent arrived. A single "outer" shows that
  // the nested RoundStartEvent found no listener.
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner+"}));
  EXPECT_EQ(bus().ListenerCount<RoundStartEvent>(), 0u);
}

TEST_F(RoundEventsTest, MemberListenersAreCalledOnlyWhileTheirObjectLives) {
  SceneNode* node = engine.CreateNode("Listener");
  auto* listener = node->AddComponent<Listening>();
  bus().AddListener<&Listening::OnRoundStart>(listener);
  // Object and member function together form the identity, so binding the same pair twice still
  // gives one call.
  bus().AddListener<&Listening::OnRoundStart>(listener);
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(listener->hits, 1);

  // A component destroyed without unregistering is never called again.
  const int callsBefore = g_listeningCalls;
  engine.DestroyImmediate(node);
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(g_listeningCalls, callsBefore);

  auto* second = engine.CreateNode("Second")->AddComponent<Listening>();
  bus().AddListener<&Listening::OnRoundStart>(second);
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(second->hits, 1);
  // Naming the same object and member is enough to unregister; no delegate has to be kept for it.
  bus().RemoveListener<&Listening::OnRoundStart>(second);
  bus().Raise(RoundStartEvent(nullptr));
  EXPECT_EQ(second->hits, 1);
}

TEST_F(RoundEventsTest, HooksListenWhileEnabled) {
  SceneNode* node = engine.CreateNode("Hook");
  auto* hook = node->AddComponent<CountingRoundStart>();
  Round round;
  // The hook was never registered by hand: adding it to an active node is enough.
  bus().Raise(RoundStartEvent(&round));
  EXPECT_EQ(hook->heard, 1);
  EXPECT_EQ(hook->last, &round);

  hook->SetEnabled(false);
  bus().Raise(RoundStartEvent(&round));
  EXPECT_EQ(hook->heard, 1);

  // The node goes off before the hook is enabled again, so the enabled flag is set while the node
  // is inactive. Listening needs both, and switching the node on supplies the missing half.
  node->SetActive(false);
  hook->SetEnabled(true);
  bus().Raise(RoundStartEvent(&round));
  EXPECT_EQ(hook->heard, 1) << "an inactive node's hook does not listen";
  node->SetActive(true);
  bus().Raise(RoundStartEvent(&round));
  EXPECT_EQ(hook->heard, 2);
}

// Creates a hook by its registered name and checks that exactly one listener for Event appears,
// then disappears when the node is switched off. It raises Event with a single null argument, so
// it fits only events built from the round alone.
template <class Hook, class Event>
void ExpectHookListensTo(Engine& engine, const char* name) {
  const TypeInfo* type = TypeRegistry::Find(name);
  ASSERT_NE(type, nullptr) << name;
  ASSERT_TRUE(type->factory) << name;
  RoundEvents& bus = RoundEvents::Instance();
  // Counting relative to this value keeps the check independent of listeners that may already be
  // there.
  const std::size_t before = bus.ListenerCount<Event>();
  SceneNode* node = engine.CreateNode(name);
  Component* hook = node->AddComponent(*type);
  EXPECT_NE(dynamic_cast<Hook*>(hook), nullptr) << name;
  EXPECT_EQ(bus.ListenerCount<Event>(), before + 1) << name;
  node->SetActive(false);
  EXPECT_EQ(bus.ListenerCount<Event>(), before) << name;
  bus.Raise(Event(nullptr));  // delivered to nothing, the hook is off
}

TEST_F(RoundEventsTest, EveryHookListensToTheEventOfItsName) {
  ExpectHookListensTo<FirstRound, FirstRoundEvent>(engine, "FirstRound");
  ExpectHookListensTo<LastRound, LastRoundEvent>(engine, "LastRound");
  ExpectHookListensTo<FinishedRounds, FinishedRoundsEvent>(engine, "FinishedRounds");
  ExpectHookListensTo<RoundStart, RoundStartEvent>(engine, "RoundStart");
  ExpectHookListensTo<PreperationStart, PreperationStartEvent>(engine, "PreperationStart");
  ExpectHookListensTo<PreperationEnd, PreperationEndEvent>(engine, "PreperationEnd");
  ExpectHookListensTo<CheckpointStart, CheckpointStartEvent>(engine, "CheckpointStart");
  ExpectHookListensTo<BossCountdownBegun, BossCountdownBegunEvent>(engine, "BossCountdownBegun");
  ExpectHookListensTo<BossKilled, BossKilledEvent>(engine, "BossKilled");
  ExpectHookListensTo<DestroyCurrentEnemiesRequest, DestroyCurrentEnemiesRequestEvent>(
      engine, "DestroyCurrentEnemiesRequest");
  // The hooks whose events carry more than the round.
  struct Multi {
    const char* name;
    // The event type is a template argument and cannot be chosen from a string at run time, so
    // each row brings its own counting function.
    std::function<std::size_t()> count;
  };
  RoundEvents& b = bus();
  for (const Multi& m : std::vector<Multi>{
           {"RoundEnd", [&] { return b.ListenerCount<RoundEndEvent>(); }},
           {"CheckpointEnd", [&] { return b.ListenerCount<CheckpointEndEvent>(); }},
           {"BossSpawned", [&] { return b.ListenerCount<BossSpawnedEvent>(); }},
           {"BossSpawnRequest", [&] { return b.ListenerCount<BossSpawnRequestEvent>(); }},
           {"EnemySpawnRequest", [&] { return b.ListenerCount<EnemySpawnRequestEvent>(); }},
           {"ObjectSpawnRequest", [&] { return b.ListenerCount<ObjectSpawnRequestEvent>(); }},
       }) {
    const TypeInfo* type = TypeRegistry::Find(m.name);
    ASSERT_NE(type, nullptr) << m.name;
    SceneNode* node = engine.CreateNode(m.name);
    node->AddComponent(*type);
    // An absolute count works here because the hooks made earlier in this test are switched off
    // and nothing else listens.
    EXPECT_EQ(m.count(), 1u) << m.name;
    node->SetActive(false);
    EXPECT_EQ(m.count(), 0u) << m.name;
  }
}

TEST_F(RoundEventsTest, EveryEventCarriesItsPayload) {
  Round round;
  SceneNode* templ = engine.CreateNode("Template");
  EXPECT_EQ(FirstRoundEvent(&round).CurrentRound(), &round);
  EXPECT_EQ(LastRoundEvent(&round).CurrentRound(), &round);
  EXPECT_EQ(FinishedRoundsEvent(&round).LastRound(), &round);
  EXPECT_EQ(RoundStartEvent(&round).Round(), &round);
  EXPECT_EQ(RoundEndEvent(&round, true).CurrentRound(), &round);
  EXPECT_TRUE(RoundEndEvent(&round, true).HasNextRound());
  EXPECT_FALSE(RoundEndEvent(&round, false).HasNextRound());
  EXPECT_EQ(PreperationStartEvent(&round).CurrentRound(), &round);
  EXPECT_EQ(PreperationEndEvent(&round).CurrentRound(), &round);
  EXPECT_EQ(CheckpointStartEvent(&round).CurrentRound(), &round);
  EXPECT_TRUE(CheckpointEndEvent(&round, true).HasNextCheckpoint());
  EXPECT_EQ(CheckpointEndEvent(&round, false).CurrentRound(), &round);
  EXPECT_EQ(BossCountdownBegunEvent(&round).CurrentRound(), &round);
  EXPECT_EQ(ObjectSpawnRequestEvent(&round, templ).ObjectTemplate(), templ);
  EXPECT_EQ(EnemySpawnRequestEvent(&round, templ).CurrentRound(), &round);
  BossSpawnRequestEvent boss(&round, templ);
  // Read through the base type, the boss request must give the same template, since handlers may
  // take it as an ObjectSpawnRequestEvent.
  const ObjectSpawnRequestEvent& asBase = boss;
  EXPECT_EQ(asBase.ObjectTemplate(), templ);
  EXPECT_EQ(BossSpawnedEvent(&round, templ).Boss(), templ);
  EXPECT_EQ(BossKilledEvent(&round).CurrentRound(), &round);
  EXPECT_EQ(DestroyCurrentEnemiesRequestEvent(&round).CurrentRound(), &round);

  // A template that is gone reads as none.
  ObjectSpawnRequestEvent request(&round, templ);
  engine.DestroyImmediate(templ);
  // The request follows the node's lifetime rather than keeping a bare pointer, so a handler
  // running late gets null instead of a dangling address.
  EXPECT_EQ(request.ObjectTemplate(), nullptr);
}

// The listener is left registered on purpose. Constructing another Engine must clear the bus by
// itself, even while the fixture's engine is still alive.
TEST_F(RoundEventsTest, ANewProcessStartsWithAnEmptyBus) {
  auto a = Named("a");
  bus().AddListener(a);
  {
    Engine restarted;  // a new engine resets every class-level field
    EXPECT_EQ(RoundEvents::Instance().ListenerCount<RoundStartEvent>(), 0u);
  }
}

}  // namespace
}  // namespace rounds_test
