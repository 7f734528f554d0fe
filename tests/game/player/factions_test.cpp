// Factions: the alarm reaching members by faction and range, guard groups, the once-only kill
// report with its event name, body removal, and masks.
#include "game/player/factions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/links/analytics.h"
#include "game/core/links/masks.h"
#include "game/core/links/mission_markers.h"
#include "game/core/playerPrefz.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/ai.h"
#include "platform/physics/colliders.h"
#include "support/service_recorder.h"

using namespace campus;

namespace {

constexpr float kFrame = 1.f / 60;

// The order of the members matters: the plug holds a pointer to the recorder, so it is declared
// last and destroyed first, and the engine outlives both.
class FactionTest : public ::testing::Test {
 protected:
  // The flag is static, so a test that enters a mission would otherwise change the event names in
  // the tests after it.
  void TearDown() override { missionMarkersLink::currentlyInMission = false; }

  /// An AI character of `team` at `x` on the ground line, with its faction component.
  factionScript* member(const std::string& name, teams team, float x, gender g = gender::male,
                        bool aggressive = false) {
    SceneNode* n = e.CreateNode(name);
    n->SetPosition({x, 0, 0});
    auto* ai = n->AddComponent<AIController>();
    // Set before the first frame, because a character that is aggressive by then is marked as a
    // mission fighter when its faction component starts.
    ai->agressiveAtFirstSight = aggressive;
    auto* f = n->AddComponent<factionScript>();
    f->typeTeam_ = team;
    f->gender_ = g;
    return f;
  }
  static bool aggressive(factionScript* f) { return f->GetComponent<AIController>()->agressiveAtFirstSight; }
  // Runs two frames so that newly added components have started before a test acts on them.
  void settle() {
    e.Tick(kFrame);
    e.Tick(kFrame);
  }

  Engine e;
  testsupport::ServiceRecorder log;
  testsupport::Plugged<analyticsLink> linked{&log};
};

TEST_F(FactionTest, AnAlarmReachesTheSameFactionWithinRangeAndTheVillainsReachEverybody) {
  struct Case {
    teams caller;
    bool nearBully, nearNerd, farBully;
  };
  // Near members stand 3 and 4 units from the caller and the far one 9, so the alarm's range lies
  // between 4 and 9. A villain's call ignores the faction but not the range.
  const Case cases[] = {
      {teams::bullies, true, false, false},
      {teams::nerds, false, true, false},
      {teams::villain, true, true, false},
  };
  for (const Case& c : cases) {
    factionScript* caller = member("Caller", c.caller, 0);
    factionScript* nearBully = member("NearBully", teams::bullies, 3);
    factionScript* nearNerd = member("NearNerd", teams::nerds, -4);
    factionScript* farBully = member("FarBully", teams::bullies, 9);
    // A node with a collider but no faction is passed over.
    SceneNode* stranger = e.CreateNode("Stranger");
    stranger->AddComponent<AIController>();
    settle();
    caller->callMyNearbyBrothers();
    // The faction's number labels the failures, since all three rows share the same checks.
    const std::string what = std::to_string(static_cast<int>(c.caller));
    EXPECT_EQ(aggressive(nearBully), c.nearBully) << what;
    EXPECT_EQ(aggressive(nearNerd), c.nearNerd) << what;
    EXPECT_EQ(aggressive(farBully), c.farBully) << what;
    EXPECT_FALSE(stranger->GetComponent<AIController>()->agressiveAtFirstSight) << what;
    // The caller is inside its own sphere, so it joins in as well.
    EXPECT_TRUE(aggressive(caller)) << what;
    // Removes the characters at once, so that the next row's alarm cannot reach those left from
    // this one.
    for (SceneNode* n : {caller->node(), nearBully->node(), nearNerd->node(), farBully->node(), stranger})
      e.DestroyImmediate(n);
  }
}

TEST_F(FactionTest, AGuardGroupIsAlertedByOneGuard) {
  SceneNode* group = e.CreateNode("Guards");
  auto* guarding = group->AddComponent<guardingSystem>();
  // The guards are children of this node; the outsider is a separate root and must stay calm.
  guarding->allGuards = group;
  std::vector<AIController*> guards;
  for (int i = 0; i < 5; ++i) guards.push_back(group->CreateChild("Guard" + std::to_string(i))->AddComponent<AIController>());
  SceneNode* outsider = e.CreateNode("Outsider");
  auto* other = outsider->AddComponent<AIController>();
  // The log may already hold entries, so just those written after this point are counted.
  const std::size_t before = Log::Entries().size();
  guarding->alertAllGuards();
  EXPECT_TRUE(guarding->ATTACK);
  for (AIController* g : guards) EXPECT_TRUE(g->agressiveAtFirstSight);
  EXPECT_FALSE(other->agressiveAtFirstSight);
  int lines = 0;
  // Adds 1 for a matching message and 0 otherwise. Five guards are alerted, yet the line must
  // appear once.
  for (std::size_t i = before; i < Log::Entries().size(); ++i) lines += Log::Entries()[i].message == "123";
  EXPECT_EQ(lines, 1);
}

TEST_F(FactionTest, AKillIsReportedOnceFourSecondsAfterDeathEvenWhenSignalledTwice) {
  factionScript* prep = member("Prep", teams::preppies, 0, gender::female);
  settle();
  auto* ai = prep->GetComponent<AIController>();
  ai->Kill();
  ai->currentHealth = 0;
  // The second signal comes with health already at 0 and must neither restart the delay nor add a
  // second report.
  ai->Kill();
  for (int i = 0; i < 230; ++i) e.Tick(kFrame);  // 3.83 s
  EXPECT_TRUE(log.events.empty());
  // Brings the total to 250 frames, about 4.17 s, just past the delay of 4 s. The body is switched
  // off by then as well.
  for (int i = 0; i < 20; ++i) e.Tick(kFrame);
  EXPECT_EQ(log.events, std::vector<std::string>{"killed_public_preppies_female"});
  EXPECT_FALSE(prep->node()->activeSelf());
  // A second report of the same death changes nothing.
  prep->died();
  EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(FactionTest, EventNamesFollowTheMissionAndFightersAreNeverReported) {
  // The 7 turns up in the mission event name below; outside a mission the name says "public" and
  // carries no number.
  playerPrefz::setCurrentLevel(1, 7);
  factionScript* prep = member("Prep", teams::preppies, 0, gender::female);
  factionScript* fighter = member("Fighter", teams::jockeys, 10, gender::male, true);
  factionScript* guard = member("Guard", teams::guards, 20);
  guard->ignoreMissionFighter = true;
  settle();
  // The fighter was not marked by hand: settle() did it through the aggression given at creation.
  // The guard shows the other way, with the flag set directly.
  EXPECT_TRUE(fighter->ignoreMissionFighter);
  missionMarkersLink::currentlyInMission = true;
  for (factionScript* f : {prep, fighter, guard}) f->died();
  EXPECT_EQ(log.events, std::vector<std::string>{"killed_mission_7_preppies_female"});
  // Unreported deaths are marked as handled too, so the flag does not tell whether an event was
  // sent.
  for (factionScript* f : {prep, fighter, guard}) EXPECT_TRUE(f->isDie);
}

TEST_F(FactionTest, WithoutAnalyticsTheDeathIsStillMarkedHandled) {
  coreLink<analyticsLink>::Provide(nullptr);
  factionScript* nerd = member("Nerd", teams::nerds, 0);
  nerd->died();
  EXPECT_TRUE(nerd->isDie);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(FactionTest, ALaterRemovalRequestReplacesTheEarlierOne) {
  factionScript* f = member("Remover", teams::bullies, 0);
  SceneNode* first = e.CreateNode("First");
  SceneNode* second = e.CreateNode("Second");
  // These references read as empty once their node is destroyed, which a plain pointer could not
  // show.
  Ref<SceneNode> firstRef(first), secondRef(second);
  f->DestoryEnemy(first);
  for (int i = 0; i < 30; ++i) e.Tick(kFrame);
  f->DestoryEnemy(second);
  // The first delay runs out first and removes the node named last.
  for (int i = 0; i < 100; ++i) e.Tick(kFrame);
  EXPECT_TRUE(firstRef.Get());
  EXPECT_FALSE(secondRef.Get());
  // Carries the second request past its own delay too; it must not fall back to the first node.
  for (int i = 0; i < 30; ++i) e.Tick(kFrame);
  EXPECT_TRUE(firstRef.Get());
}

class OneMask : public maskListLink {
 public:
  // Makes a fresh node per call, which the caller then has to place.
  SceneNode* getAMask() override { return Engine::Current().CreateNode("Mask(Clone)"); }
};

TEST_F(FactionTest, AMaskSitsOnTheHeadBoneAndAMissingHeadIsLogged) {
  OneMask masks;
  coreLink<maskListLink>::Provide([&masks] { return static_cast<maskListLink*>(&masks); });
  SceneNode* masked = e.CreateNode("Masked");
  masked->AddComponent<AnimatorHandle>();
  SceneNode* head = masked->CreateChild("Hips")->CreateChild("Head");
  auto* setting = masked->AddComponent<enemySettingScript>();
  setting->Start1();
  ASSERT_EQ(head->childCount(), 1);
  EXPECT_EQ(head->GetChild(0)->name, "Mask(Clone)");
  // A local position of zero puts the mask exactly on the bone it hangs from.
  EXPECT_EQ(head->GetChild(0)->localPosition(), glm::vec3(0));

  SceneNode* bald = e.CreateNode("NoHead");
  bald->AddComponent<AnimatorHandle>();
  auto* none = bald->AddComponent<enemySettingScript>();
  const std::size_t before = Log::Entries().size();
  none->Start1();
  // Makes sure that Start1 wrote something, so the last entry read below is not an older one.
  ASSERT_GT(Log::Entries().size(), before);
  EXPECT_EQ(Log::Entries().back().message, "not found");
  // The provider refers to the local mask source, so it is withdrawn before that object goes out
  // of scope.
  coreLink<maskListLink>::Provide(nullptr);
}

}  // namespace
