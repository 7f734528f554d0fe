// The markers on spawned enemies and bosses, and the trigger volume that ends a round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "round_test_support.h"

namespace rounds_test {
namespace {

// The node is already in the scene when the marker is added, so the marker registers within this
// call: the tests read the new count straight afterwards without running a frame.
SceneNode* Marked(Engine& e, const std::string& name, bool enemy) {
  SceneNode* n = e.CreateNode(name);
  if (enemy) n->AddComponent<RoundEnemy>();
  else n->AddComponent<RoundBoss>();
  return n;
}

// No frame is ticked in this test, so each change of the count has to happen inside the call that
// activates, destroys or disables.
TEST_F(RoundsTest, EnemiesCountWhileTheirNodesAreActive) {
  manager->Rounds = {PlainRound({QuietCheckpoint(10)})};
  manager->Begin();
  Round& round = RoundAt(0);
  SceneNode* a = Marked(engine, "A", true);
  SceneNode* b = Marked(engine, "B", true);
  EXPECT_EQ(round.RemainingEnemies(), 2);
  EXPECT_EQ(a->GetComponent<RoundEnemy>()->_manager.Get(), manager);

  a->SetActive(false);
  EXPECT_EQ(round.RemainingEnemies(), 1);
  a->SetActive(true);
  EXPECT_EQ(round.RemainingEnemies(), 2);
  engine.DestroyImmediate(b);
  EXPECT_EQ(round.RemainingEnemies(), 1);
  // Disabling the component is enough to leave the count, even though its node stays active: 1
  // drops to 0.
  a->GetComponent<RoundEnemy>()->SetEnabled(false);
  EXPECT_EQ(round.RemainingEnemies(), 0);
}

// Begin() is not called, so a manager exists but has no current round. Leaving markers must
// neither take the count from 0 to -1 nor set the round's _timeUp through the boss.
TEST_F(RoundsTest, MarkersWithoutACurrentRoundReportNothing) {
  manager->Rounds = {PlainRound({QuietCheckpoint(10)})};
  SceneNode* enemy = Marked(engine, "Enemy", true);
  SceneNode* boss = Marked(engine, "Boss", false);
  enemy->SetActive(false);
  boss->SetActive(false);
  EXPECT_TRUE(events.seen.empty());
  EXPECT_EQ(RoundAt(0).RemainingEnemies(), 0);
  EXPECT_FALSE(RoundAt(0)._timeUp);

  // Markers made where there is no manager at all stay silent too.
  Engine bare;
  EventRecorder seen;
  SceneNode* lone = Marked(bare, "Lone", false);
  lone->SetActive(false);
  EXPECT_TRUE(seen.seen.empty());
}

TEST_F(RoundsTest, AnEnemyLeavesTheCountOfTheRoundItWasCountedIn) {
  // Round 1 ends on time with an enemy still standing; round 2 ends when its own enemies are
  // dead. The straggler of round 1 dying during round 2 must not touch round 2's count.
  Round second = PlainRound({QuietCheckpoint(1)});
  second.RoundProgressType = ProgressType::EnemiesKilled;
  manager->Rounds = {PlainRound({QuietCheckpoint(1)}), second};
  manager->Begin();
  SceneNode* straggler = Marked(engine, "Straggler", true);
  // Round 1 has a single one-second checkpoint, so with frames of 0.25 s it has run out by 1.25
  // and round 2 is current.
  TickUntil(1.25);
  ASSERT_EQ(manager->CurrentRoundIndex(), 1);
  SceneNode* own = Marked(engine, "Own", true);
  EXPECT_EQ(RoundAt(0).RemainingEnemies(), 1);
  EXPECT_EQ(RoundAt(1).RemainingEnemies(), 1);

  straggler->SetActive(false);
  EXPECT_EQ(RoundAt(0).RemainingEnemies(), 0);
  EXPECT_EQ(RoundAt(1).RemainingEnemies(), 1);

  // Round 2's one-second checkpoint is over by now as well, so time alone would have ended it; the
  // living enemy holds it open.
  TickUntil(3);
  EXPECT_EQ(events.Count("FinishedRoundsEvent"), 0u) << "round 2's own enemy is alive";
  own->SetActive(false);
  Tick();
  EXPECT_EQ(events.Count("FinishedRoundsEvent"), 1u);
}

TEST_F(RoundsTest, ABossAnnouncesItselfAndReportsItsDeathToItsRound) {
  manager->Rounds = {PlainRound({QuietCheckpoint(10)}), PlainRound({QuietCheckpoint(10)})};
  manager->Begin();
  SceneNode* boss = Marked(engine, "Boss", false);
  const auto spawned = events.Of("BossSpawnedEvent");
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0]->node, boss);
  // The event must name the element in the manager's own list, not a copy, which is why addresses
  // are compared.
  EXPECT_EQ(spawned[0]->round, &RoundAt(0));

  boss->SetActive(false);
  const auto killed = events.Of("BossKilledEvent");
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0]->round, &RoundAt(0));
  EXPECT_TRUE(RoundAt(0)._timeUp);

  // A boss that outlives its round reports to that round, not to the next one.
  boss->SetActive(true);
  // A quarter of a second is far short of the ten-second checkpoint, so the move to round 2 comes
  // from the _timeUp that the boss's death set.
  Tick();
  ASSERT_EQ(manager->CurrentRoundIndex(), 1);
  // Clears what the first death left behind; otherwise the last check would pass even if the
  // second death went unreported.
  RoundAt(0)._timeUp = false;
  boss->SetActive(false);
  EXPECT_FALSE(RoundAt(1)._timeUp);
  EXPECT_TRUE(RoundAt(0)._timeUp);
}

TEST_F(RoundsTest, OnlyThePlayerTriggersTheRoundEnd) {
  manager->Rounds = {PlainRound({QuietCheckpoint(10)})};
  SceneNode* volume = engine.CreateNode("RoundEnd");
  auto* trigger = volume->AddComponent<Collider2D>();
  trigger->isTrigger = true;
  volume->AddComponent<TriggerRoundEnd>();

  struct Case {
    const char* tag;
    bool begun;
    bool triggers;
  };
  // The order matters. The case without a running round comes first because nothing stops the run
  // once begun, and the triggering case comes last because nothing resets _roundEndTriggered in
  // between. "PlayerDummy" shows that a tag merely starting with "Player" is not enough.
  for (const Case& c : std::vector<Case>{{"Player", false, false},
                                         {"Enemy", true, false},
                                         {"PlayerDummy", true, false},
                                         {"Player", true, true}}) {
    // Begins the run once; the later cases find it in progress and do not restart it.
    if (c.begun && manager->_roundsFinished) manager->Begin();
    SceneNode* other = engine.CreateNode(std::string("Other") + c.tag);
    other->tag = c.tag;
    auto* collider = other->AddComponent<Collider2D>();
    engine.DispatchTrigger2D(TriggerPhase::Entered, *collider, *trigger);
    EXPECT_EQ(RoundAt(0)._roundEndTriggered, c.triggers) << c.tag << " begun " << c.begun;
  }
}

}  // namespace
}  // namespace rounds_test
