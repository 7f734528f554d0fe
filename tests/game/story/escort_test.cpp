// The escort mission: the cast built afresh per attempt, waking in steps, the friend's route,
// health bar, marker and hit pauses, and the two endings.
#include "game/story/escort.h"

#include <gtest/gtest.h>

#include "game/missions/mission_fixture.h"
#include "platform/engine/log.h"
#include "platform/packages/minimap.h"

using namespace campus;
using namespace missiontest;

namespace {

// SetUp builds a one-mission world with an escort in it and accepts the mission. The tests then
// call init_level and the later escort steps themselves, in the order a mission would, and look at
// the cast through the accessors.
class EscortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorldOptions o;
    o.missions = 1;
    // BuildWorld calls this while collecting its roots, so the escort is attached together with
    // the rest of the world. It captures the fixture to leave the escort pointer behind.
    o.extra = [this](Engine& eng, std::vector<std::unique_ptr<SceneNode>>& roots) {
      auto escortRoot = eng.CreateDetached("Escort");
      // The templates and their parent are all inactive, so no AI runs on the originals; only the
      // copies made for an attempt come to life.
      SceneNode* templates = Child(escortRoot.get(), "Templates", false);
      SceneNode* milo = Child(templates, "Milo", false);
      milo->SetLocalPosition({5, 0, 5});
      milo->AddComponent<AIController>()->patrolSpeed = 1.2f;
      Child(milo, "Icon")->AddComponent<MapIcon>();
      // Added last on purpose: healthBar() takes the friend's last child.
      Child(milo, "HealthBar");
      SceneNode* enemy = Child(templates, "Bully", false);
      enemy->AddComponent<AIController>();
      SceneNode* points = Child(escortRoot.get(), "SpawnPoints");
      // GCC 12 at -O2 and above reports an impossible overlap in the inlined copy of
      // "literal" + std::string (GCC bug 105329); silenced for this statement only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
      for (int i = 0; i < 3; ++i) Child(points, "P" + std::to_string(i))->SetLocalPosition({10.f + i, 0, 0});
#pragma GCC diagnostic pop
      SceneNode* route = Child(escortRoot.get(), "Route");
      Child(route, "WP1")->SetLocalPosition({5, 0, 20});
      auto* area = route->AddComponent<WaypointArea>();
      escort = escortRoot->AddComponent<secureMission>();
      escort->mainActor = milo;
      escort->Enemy = enemy;
      escort->SpawnPoints = points;
      escort->vWArea = area;
      roots.push_back(std::move(escortRoot));
    };
    w = BuildWorld(e, o);
    e.Tick(kFrame);
    // Accepts the mission up front, so that passing or failing has a running attempt to end.
    w.markers->Triggered(w.markerNodes[0]);
    w.markers->missionYesButton(true);
  }

  // The accessors read the escort's references anew at each call, so after another init_level they
  // give the new cast and not the old one.
  SceneNode* cast() const { return escort->mainCharsTr.Get(); }
  SceneNode* friendNode() const { return escort->dost.Get(); }
  SceneNode* healthBar() const { return friendNode()->GetChild(friendNode()->childCount() - 1); }
  // The argument includes inactive nodes, which is needed because the friend is still asleep right
  // after init_level.
  MapIcon* marker() const { return friendNode()->GetComponentInChildren<MapIcon>(true); }
  // A pass is recognised by its cash reward. cashBefore stays 0 in these tests, so the reward is
  // measured against an empty purse.
  bool passed() const { return playerPrefz::getCash() > cashBefore; }
  bool failed() const { return w.failedCanvas->activeSelf(); }

  Engine e;
  World w;
  secureMission* escort = nullptr;
  int cashBefore = 0;
};

TEST_F(EscortTest, TheCastIsBuiltFreshAndWakesInSteps) {
  escort->init_level();
  ASSERT_NE(cast(), nullptr);
  EXPECT_EQ(cast()->name, "new transforms");
  // The friend comes first, followed by one enemy for each of the three spawn points.
  ASSERT_EQ(cast()->childCount(), 4);
  EXPECT_EQ(cast()->GetChild(0), friendNode());
  EXPECT_EQ(friendNode()->position(), glm::vec3(5, 0, 5));
  EXPECT_FALSE(friendNode()->activeSelf());
  for (int i = 1; i < 4; ++i) {
    EXPECT_FALSE(cast()->GetChild(i)->activeSelf());
    // Child 0 is the friend, so enemy i stands at point i - 1: child 1 at x = 10 and child 3 at x
    // = 12.
    EXPECT_EQ(cast()->GetChild(i)->position(), glm::vec3(9.f + i, 0, 0));
  }
  EXPECT_FALSE(healthBar()->activeSelf());
  EXPECT_FALSE(marker()->shown);
  // Long enough for the friend to wake on its own; the enemies stay asleep until EnemyActive is
  // called.
  RunFor(e, 0.12);
  EXPECT_TRUE(friendNode()->activeSelf());
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(cast()->GetChild(i)->activeSelf());

  escort->assignWayP();
  EXPECT_EQ(escort->friendAI()->pathArea.Get(), escort->vWArea.Get());
  EXPECT_TRUE(healthBar()->activeSelf());
  EXPECT_TRUE(marker()->shown);
  escort->EnemyActive();
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(cast()->GetChild(i)->activeSelf());
  // The friend walks its route.
  const float before = friendNode()->position().z;
  // The route point lies at z = 20 and the friend starts at z = 5, so walking shows as growing z
  // and the goal is still ahead after one second.
  RunFor(e, 1);
  EXPECT_GT(friendNode()->position().z, before + 0.5f);
}

TEST_F(EscortTest, ASecondAttemptStartsFromAFreshCastWithNothingLeftOver) {
  escort->init_level();
  RunFor(e, 0.2);
  escort->assignWayP();
  escort->EnemyActive();
  // Ref turns null once its node is destroyed, so it can be tested after the rebuild, where a
  // plain pointer would dangle.
  Ref<SceneNode> oldCast(cast());
  Ref<SceneNode> oldFriend(friendNode());
  // Lowers the old friend's health, so that 100 on the new one proves a fresh copy and not a
  // reused node.
  oldFriend->GetComponent<AIController>()->TakeDamage(20, nullptr);
  RunFor(e, 1);

  escort->init_level();
  // The old cast is checked only after a frame has passed, which gives the engine time to remove
  // it.
  e.Tick(kFrame);
  EXPECT_FALSE(oldCast.Get());
  EXPECT_FALSE(oldFriend.Get());
  int casts = 0;
  for (const auto& child : escort->node()->children()) casts += child->name == "new transforms";
  EXPECT_EQ(casts, 1);
  ASSERT_EQ(cast()->childCount(), 4);
  auto* ai = escort->friendAI();
  EXPECT_FLOAT_EQ(ai->currentHealth, 100);
  EXPECT_EQ(ai->pathArea.Get(), nullptr) << "the route is given only when the escort starts";
  EXPECT_FALSE(healthBar()->activeSelf());
  EXPECT_EQ(friendNode()->position(), glm::vec3(5, 0, 5));
}

TEST_F(EscortTest, AHitStopsTheFriendUntilSeventeenSecondsAfterTheFirstHit) {
  escort->init_level();
  RunFor(e, 0.2);
  escort->assignWayP();
  auto* ai = escort->friendAI();
  escort->dostGotHit();
  EXPECT_FLOAT_EQ(ai->patrolSpeed, 0);
  // The second hit comes at 10 seconds. The checks at 16.9 and 17.1 show that the pause still ends
  // 17 seconds after the first hit and is not extended.
  RunFor(e, 10);
  escort->dostGotHit();
  RunFor(e, 6.9);
  EXPECT_FLOAT_EQ(ai->patrolSpeed, 0);
  RunFor(e, 0.2);
  // The friend resumes at a fixed 0.5 and not at the 1.2 it was created with.
  EXPECT_FLOAT_EQ(ai->patrolSpeed, 0.5f);
  // A different speed makes the second restore visible; it falls due at 10 + 17 = 27 seconds, and
  // the run below ends at 27.2.
  ai->patrolSpeed = 0.8f;
  RunFor(e, 10.1);
  EXPECT_FLOAT_EQ(ai->patrolSpeed, 0.5f) << "the second restore sets the same speed again";
}

TEST_F(EscortTest, TheFriendsDeathFailsTheMissionEvenBeforeTheEscortStarts) {
  escort->init_level();
  RunFor(e, 0.2);
  // assignWayP has not been called, so the friend has neither route nor visible health bar, and
  // the death must still end the attempt.
  escort->friendDied();
  EXPECT_TRUE(failed());
  EXPECT_FALSE(passed());
  EXPECT_FALSE(marker()->shown);
}

TEST_F(EscortTest, TheLastEnemyDownPassesTheMission) {
  escort->init_level();
  RunFor(e, 0.2);
  escort->assignWayP();
  const std::size_t logFrom = Log::Size();
  // Called directly in place of defeating the enemies, which were never woken here, so the test
  // covers only the ending itself.
  escort->completed();
  EXPECT_TRUE(passed());
  EXPECT_FALSE(failed());
  EXPECT_FALSE(healthBar()->activeSelf());
  EXPECT_FALSE(marker()->shown);
  EXPECT_TRUE(Log::Contains("completed!", logFrom));
}

}  // namespace
