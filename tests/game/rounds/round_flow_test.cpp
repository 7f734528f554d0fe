// Playing rounds: event order, preparation, checkpoints and spawning, weighted picks, bosses,
// how rounds end, the manager's questions, the time views and the debug log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "round_test_support.h"

namespace rounds_test {
namespace {

using Names = std::vector<std::string>;

// Weights are relative to the other entries in the same list, so a weight of 3 beside a weight of
// 1 is picked in about three of four draws. The template node is only pointed at, and the tests
// compare that pointer with the node an event carries.
RoundObjectSpawner Entry(SceneNode* templ, float weight) {
  RoundObjectSpawner e;
  e.Template = templ;
  e.Weight = weight;
  return e;
}

/// A checkpoint that requests an enemy of `templ` every `every` seconds with chance 1.
RoundCheckpoint Spawning(float seconds, float every, SceneNode* templ) {
  RoundCheckpoint c;
  c.CheckpointTime = seconds;
  c.TimeBetweenEnemySpawns = every;
  c.RoundEnemies = {Entry(templ, 1)};
  return c;
}

// --- event order -------------------------------------------------------------------------------

TEST_F(RoundsTest, OneRoundGameRaisesItsOpeningEventsInOrder) {
  struct Case {
    const char* what;
    bool destroyOnStart;
    int supplies;
    Names expected;
  };
  // The expected lists fix the order inside one Begin call. The round is both the last and the
  // first, so it raises both events, and FirstRoundEvent closes the sequence. The checkpoint
  // events come before RoundStartEvent, and a CheckpointEndEvent is raised even though no
  // checkpoint has run yet. Supply requests follow the start of the preparation stage, one for
  // each object asked for.
  const std::vector<Case> cases = {
      {"plain", false, 0,
       {"LastRoundEvent", "CheckpointEndEvent", "CheckpointStartEvent", "RoundStartEvent", "PreperationStartEvent",
        "FirstRoundEvent"}},
      {"destroy request and two supplies", true, 2,
       {"LastRoundEvent", "DestroyCurrentEnemiesRequestEvent", "CheckpointEndEvent", "CheckpointStartEvent",
        "RoundStartEvent", "PreperationStartEvent", "ObjectSpawnRequestEvent", "ObjectSpawnRequestEvent",
        "FirstRoundEvent"}},
  };
  SceneNode* supply = Template("Supply");
  for (const Case& c : cases) {
    events.seen.clear();
    Round r;
    r.Checkpoints = {QuietCheckpoint(5)};
    r.DestroyPreviousRoundEnemiesOnRoundStart = c.destroyOnStart;
    r.NumberOfObjectsToSpawn = c.supplies;
    r.PreperationTimeObjects = {Entry(supply, 1)};
    manager->Rounds = {r};
    manager->Begin();
    EXPECT_EQ(events.Names(), c.expected) << c.what;
    // The comparison is by address, so an event has to carry the manager's own element of Rounds
    // and not the local r, which was copied into the list.
    for (const Seen& s : events.seen) EXPECT_EQ(s.round, &RoundAt(0)) << c.what << ": " << s.name;
    // The flag of a CheckpointEndEvent is true when no further checkpoint follows. The event
    // raised on entry leads to checkpoint 0, so its flag is false.
    EXPECT_FALSE(events.Of("CheckpointEndEvent").at(0)->flag) << "checkpoint 0 exists";
  }
}

TEST_F(RoundsTest, HandOverBetweenRoundsAndTheEndOfTheLast) {
  Round first = PlainRound({QuietCheckpoint(1)});
  first.DestroyEnemiesOnRoundEnd = true;
  Round second = PlainRound({QuietCheckpoint(1)});
  manager->Rounds = {first, second};
  manager->Begin();
  EXPECT_EQ(events.Names(), (Names{"CheckpointEndEvent", "CheckpointStartEvent", "RoundStartEvent", "FirstRoundEvent"}));

  events.seen.clear();
  TickUntil(1.25);  // checkpoint over at 1.0, the round is found over in the next frame
  // CheckpointEndEvent appears twice within this hand-over. The first closes the only checkpoint
  // of the first round, the second belongs to the entry into the second round. FirstRoundEvent is
  // missing because it is raised for the opening round alone, while LastRoundEvent appears now
  // that the final round is entered.
  EXPECT_EQ(events.Names(), (Names{"CheckpointEndEvent", "RoundEndEvent", "DestroyCurrentEnemiesRequestEvent",
                                   "LastRoundEvent", "CheckpointEndEvent", "CheckpointStartEvent", "RoundStartEvent"}));
  EXPECT_TRUE(events.Of("CheckpointEndEvent").at(0)->flag) << "no checkpoint follows";
  EXPECT_TRUE(events.Of("RoundEndEvent").at(0)->flag) << "a round follows";
  EXPECT_EQ(events.Of("RoundEndEvent").at(0)->round, &RoundAt(0));
  EXPECT_EQ(events.Of("LastRoundEvent").at(0)->round, &RoundAt(1));
  EXPECT_EQ(manager->CurrentRoundIndex(), 1);

  events.seen.clear();
  // The second round was entered at 1.25, so its one-second checkpoint is over at 2.25 and the
  // frame at 2.5 finds the round over.
  TickUntil(2.5);
  EXPECT_EQ(events.Names(), (Names{"CheckpointEndEvent", "RoundEndEvent", "FinishedRoundsEvent"}));
  EXPECT_FALSE(events.Of("RoundEndEvent").at(0)->flag) << "the last round has no next round";
  EXPECT_EQ(events.Of("FinishedRoundsEvent").at(0)->round, &RoundAt(1));
  EXPECT_TRUE(manager->_roundsFinished);

  events.seen.clear();
  TickUntil(5);
  EXPECT_TRUE(events.seen.empty()) << "finished for good";
}

TEST_F(RoundsTest, NoRoundsBeginsNothingAndTheManagerReportsItsState) {
  manager->Begin();
  EXPECT_TRUE(events.seen.empty());
  EXPECT_TRUE(manager->_roundsFinished);
  EXPECT_EQ(RoundManager::Instance(), manager);
  EXPECT_TRUE(Log::Contains("Round system not intialised"));

  // Recorded once found: no second line.
  Log::Clear();
  EXPECT_EQ(RoundManager::Instance(), manager);
  EXPECT_FALSE(Log::Contains("Round system not intialised"));
}

TEST_F(RoundsTest, InstanceOfASceneWithoutManagerIsNone) {
  // The immediate form matters: a plain Destroy takes effect only at the end of a frame, and no
  // frame runs before the lookup below.
  engine.DestroyImmediate(manager->node());
  EXPECT_EQ(RoundManager::Instance(), nullptr);
  EXPECT_TRUE(Log::Contains("Round system not intialised"));
}

TEST_F(RoundsTest, DirectorBeginsTheRoundsWhenItStarts) {
  manager->Rounds = {PlainRound({QuietCheckpoint(1)})};
  SceneNode* director = engine.CreateNode("Director");
  director->AddComponent<Director>();
  // Adding the component raises nothing by itself. The rounds begin in the first frame after it,
  // without the test calling Begin.
  EXPECT_TRUE(events.seen.empty());
  Tick();
  EXPECT_EQ(events.Count("FirstRoundEvent"), 1u);
  EXPECT_FALSE(manager->_roundsFinished);
}

TEST_F(RoundsTest, NextAndLastRoundQuestions) {
  manager->Rounds = {Round(), Round()};
  struct Case {
    int index;
    bool hasNext, last;
  };
  // Index -1 is the state before any round was entered: there is no current round, but index 0 is
  // still ahead, so a next round exists. With two rounds, index 1 is the last. The index is set by
  // hand so that the questions can be asked without running any frames.
  for (const Case& c : std::vector<Case>{{-1, true, false}, {0, true, false}, {1, false, true}}) {
    manager->_currentRound = c.index;
    EXPECT_EQ(manager->HasNextRound(), c.hasNext) << c.index;
    EXPECT_EQ(manager->LastRound(), c.last) << c.index;
    EXPECT_EQ(manager->CurrentRound(), c.index < 0 ? nullptr : &RoundAt(c.index));
  }
  EXPECT_TRUE(manager->RoundsInitialised());
  manager->Rounds.clear();
  EXPECT_FALSE(manager->RoundsInitialised());
}

// --- preparation -------------------------------------------------------------------------------

TEST_F(RoundsTest, PreparationCountsDownInPlaceAndHoldsTheRound) {
  SceneNode* a = Template("SupplyA");
  SceneNode* b = Template("SupplyB");
  Round r;
  r.PreperationTime = 10;
  r.NumberOfObjectsToSpawn = 3;
  r.PreperationTimeObjects = {Entry(a, 1), Entry(b, 2)};
  r.Checkpoints = {QuietCheckpoint(5)};
  manager->Rounds = {r};
  manager->Begin();
  // Rounds holds copies, so the countdown has to be read from the manager's element; the local r
  // keeps its 10. The reference stays valid only while Rounds is not assigned again or resized.
  Round& round = RoundAt(0);

  // One second is taken off at time 0 and one more at each full second after that: 10 becomes 9 at
  // once, 8 at 1 s and 0 at 9 s. The stage ends only at the following step, at 10 s, so the full
  // ten seconds still pass.
  EXPECT_EQ(round.PreperationTime, 9) << "counted down as the stage starts";
  EXPECT_TRUE(round.InPreperation());
  EXPECT_TRUE(manager->_roundStarting);
  EXPECT_FALSE(round.SpawnObjectsDuringPreperaionTime) << "supplies spawn once";
  // The total is the sum of the entry weights, 1 + 2, and it is the range the supply picks are
  // drawn from.
  EXPECT_FLOAT_EQ(round._totalPrepObjectWeight, 3);
  const auto supplies = events.Of("ObjectSpawnRequestEvent");
  ASSERT_EQ(supplies.size(), 3u);
  // The picks are random, so the test fixes how many requests are made but accepts either template
  // for each of them.
  for (const Seen* s : supplies) EXPECT_TRUE(s->node == a || s->node == b);

  TickUntil(1);
  EXPECT_EQ(round.PreperationTime, 8);
  TickUntil(9.75);
  // The count has been 0 since 9 s, yet the stage is still running. Code that needs to know
  // whether preparation is over must ask InPreperation, not compare the count with 0.
  EXPECT_EQ(round.PreperationTime, 0);
  EXPECT_EQ(events.Count("PreperationEndEvent"), 0u);
  EXPECT_FLOAT_EQ(round.CurrentCheckpoint()->CheckpointTime, 5) << "no checkpoint time passes in preparation";

  TickUntil(10);
  EXPECT_EQ(events.TimesOf("PreperationEndEvent"), (std::vector<double>{10}));
  EXPECT_FALSE(round.InPreperation());
  EXPECT_FALSE(manager->_roundStarting);
  // The frame that ends the preparation takes nothing from the checkpoint. Its clock first moves
  // in the frame after, by one frame time of 0.25.
  EXPECT_FLOAT_EQ(round.CurrentCheckpoint()->CheckpointTime, 5);
  Tick();
  EXPECT_FLOAT_EQ(round.CurrentCheckpoint()->CheckpointTime, 4.75f);
}

TEST_F(RoundsTest, ARoundWithoutPreparationRunsAtOnceAndRaisesNoPreparationEvents) {
  manager->Rounds = {PlainRound({QuietCheckpoint(5)})};
  manager->Begin();
  EXPECT_FALSE(RoundAt(0).InPreperation());
  EXPECT_FALSE(manager->_roundStarting);
  Tick();
  // Compared with a round that has a preparation stage, there is no frame in between: the first
  // frame after Begin already takes 0.25 off the checkpoint.
  EXPECT_FLOAT_EQ(RoundAt(0).CurrentCheckpoint()->CheckpointTime, 4.75f);
  EXPECT_EQ(events.Count("PreperationStartEvent") + events.Count("PreperationEndEvent"), 0u);
}

// --- checkpoints -------------------------------------------------------------------------------

TEST_F(RoundsTest, TwoCheckpointsOfFiveAndThreeSeconds) {
  Round r;
  r.PreperationTime = 2;
  r.Checkpoints = {QuietCheckpoint(5), QuietCheckpoint(3)};
  manager->Rounds = {r};
  manager->Begin();
  Round& round = RoundAt(0);
  // RoundTime sums the checkpoints, 5 + 3, and is available as soon as the round is entered. The
  // preparation of 2 already lost a second at entry, which is why the total is 9 and not 10.
  EXPECT_FLOAT_EQ(round.RoundTime(), 8);
  EXPECT_FLOAT_EQ(round.RoundTotalTime(), 9) << "one preparation second left plus 8";

  TickUntil(12);
  // Preparation ends at 2; the first checkpoint then runs 5 seconds, the second 3.
  EXPECT_EQ(events.TimesOf("CheckpointStartEvent"), (std::vector<double>{0, 7}));
  EXPECT_EQ(events.TimesOf("CheckpointEndEvent"), (std::vector<double>{0, 7, 10}));
  const auto ends = events.Of("CheckpointEndEvent");
  EXPECT_EQ((std::vector<bool>{ends[0]->flag, ends[1]->flag, ends[2]->flag}), (std::vector<bool>{false, false, true}));
  // One frame after the last checkpoint ended at 10, because the end of the checkpoints and the
  // end of the round are noticed in separate frames.
  EXPECT_EQ(events.TimesOf("RoundEndEvent"), (std::vector<double>{10.25}));
  EXPECT_FLOAT_EQ(round.RoundTime(), 0);
  // Checkpoint times are used up in the manager's list, so a round that has run no longer holds
  // its configured durations.
  EXPECT_FLOAT_EQ(round.Checkpoints[0].CheckpointTime, 0) << "consumed in place";
}

TEST_F(RoundsTest, RoundTimeAtTheSecondCheckpoint) {
  manager->Rounds = {PlainRound({QuietCheckpoint(5), QuietCheckpoint(3)})};
  manager->Begin();
  // After 19 frames of 0.25 the first checkpoint has 0.25 left. The next frame brings it to 0 and
  // enters the second one straight away, whose 3 seconds are still whole.
  TickUntil(4.75);
  EXPECT_EQ(RoundAt(0)._currentCheckpoint, 0);
  Tick();
  EXPECT_EQ(RoundAt(0)._currentCheckpoint, 1);
  EXPECT_FLOAT_EQ(RoundAt(0).RoundTime(), 3);
  EXPECT_FLOAT_EQ(RoundAt(0).CurrentCheckpoint()->CheckpointTime, 3);
}

TEST_F(RoundsTest, SpawnsEveryHalfSecondUpToTheCap) {
  SceneNode* enemy = Template("Enemy");
  RoundCheckpoint c = Spawning(10, 0.5f, enemy);
  c.LimitEnemyCount = true;
  c.MaxEnemies = 4;
  manager->Rounds = {PlainRound({c})};
  manager->Begin();
  // Steps of 0.125 are exact in binary, so the times can be compared for equality. Without the
  // cap, requests would go on past 2.0, since the checkpoint lasts 10 seconds.
  TickUntil(9, 0.125f);
  EXPECT_EQ(events.TimesOf("EnemySpawnRequestEvent"), (std::vector<double>{0.5, 1.0, 1.5, 2.0}));
  for (const Seen* s : events.Of("EnemySpawnRequestEvent")) {
    EXPECT_EQ(s->node, enemy);
    EXPECT_EQ(s->round, &RoundAt(0));
  }
  // The count stays at the cap for the rest of the checkpoint. It counts requests made, and no
  // spawner is present here to answer them.
  EXPECT_EQ(RoundAt(0).Checkpoints[0]._currentEnemyCount, 4);
  EXPECT_EQ(events.Count("ObjectSpawnRequestEvent"), 0u) << "an enemy request is not an object request";
}

TEST_F(RoundsTest, AFailedSpawnChanceIsRetriedEveryFrame) {
  RoundCheckpoint c = Spawning(100, 0.5f, Template("Enemy"));
  c.EnemySpawnChance = 0.5f;
  manager->Rounds = {PlainRound({c})};
  manager->Begin();
  TickUntil(60, 0.125f);
  const std::vector<double> times = events.TimesOf("EnemySpawnRequestEvent");
  // With a chance of one half, an attempt fails once on average before it succeeds, so the mean
  // gap is about 0.5 + 0.125 = 0.625 s. That gives some 96 requests in 60 s, and the bound of 20
  // leaves plenty of room for chance.
  ASSERT_GT(times.size(), 20u);
  std::set<double> gaps;
  for (std::size_t i = 1; i < times.size(); ++i) gaps.insert(times[i] - times[i - 1]);
  EXPECT_GE(*gaps.begin(), 0.5) << "never sooner than the spawn interval";
  EXPECT_TRUE(gaps.count(0.5)) << "a first attempt can succeed";
  EXPECT_TRUE(gaps.count(0.625)) << "a failed attempt is repeated in the next frame";
}

TEST_F(RoundsTest, WeightsOneAndThreeArePickedAboutOneToThree) {
  SceneNode* light = Template("Light");
  SceneNode* heavy = Template("Heavy");
  RoundCheckpoint c;
  // Long enough that the checkpoint cannot end during the 40 simulated seconds. With no time
  // between spawns, each frame then makes exactly one request, which is what the sum of 4000 below
  // relies on.
  c.CheckpointTime = 1e6f;
  c.TimeBetweenEnemySpawns = 0;
  c.RoundEnemies = {Entry(light, 1), Entry(heavy, 3)};
  manager->Rounds = {PlainRound({c})};
  manager->Begin();
  EXPECT_FLOAT_EQ(RoundAt(0).Checkpoints[0]._totalWeight, 4);
  Tick(4000, 0.01f);
  int lightCount = 0, heavyCount = 0;
  for (const Seen* s : events.Of("EnemySpawnRequestEvent")) (s->node == light ? lightCount : heavyCount)++;
  EXPECT_EQ(lightCount + heavyCount, 4000);
  const double heavyShare = heavyCount / 4000.0;
  // The heavy entry holds 3 of the total weight of 4. The tolerance of 0.03 allows about 120
  // requests either side of the expected 3000, more than four standard deviations.
  EXPECT_NEAR(heavyShare, 0.75, 0.03) << lightCount << " : " << heavyCount;
}

TEST_F(RoundsTest, WeightTotalsOnlyGrowSoARestartedCheckpointSometimesPicksNothing) {
  manager->Rounds = {Round()};
  Tick(1, 0.5f);  // frame time 0.5 for the direct calls below
  struct Case {
    int enters;
    int minRequests, maxRequests;
  };
  // Entering once gives a total of 2 for weights that sum to 2, so each draw lands on an entry.
  // Entering twice gives a total of 4, so half of the draws fall beyond both entries and about
  // 1000 of 2000 make no request.
  for (const Case& c : std::vector<Case>{{1, 2000, 2000}, {2, 850, 1150}}) {
    events.seen.clear();
    RoundCheckpoint checkpoint;
    checkpoint.TimeBetweenEnemySpawns = 0;
    checkpoint.RoundEnemies = {Entry(Template("A"), 1), Entry(Template("B"), 1)};
    for (int i = 0; i < c.enters; ++i) checkpoint.Enter();
    EXPECT_FLOAT_EQ(checkpoint._totalWeight, 2.f * c.enters);
    // Execute is called directly, so no engine frame passes between the calls. The interval is 0,
    // which leaves the weighted draw as the only thing that decides whether a call makes a
    // request.
    for (int i = 0; i < 2000; ++i) checkpoint.Execute();
    const int requests = static_cast<int>(events.Count("EnemySpawnRequestEvent"));
    EXPECT_GE(requests, c.minRequests) << c.enters;
    EXPECT_LE(requests, c.maxRequests) << c.enters;
    EXPECT_EQ(checkpoint._currentEnemyCount, requests) << "only requests made are counted";
  }
}

// --- bosses ------------------------------------------------------------------------------------

TEST_F(RoundsTest, TheBossIsHeldUntilNoEnemyRemains) {
  // Created before the rounds begin so that it is there to turn the spawn requests into nodes,
  // which the test can then switch off or destroy.
  FakeSpawner spawner;
  Round r = PlainRound({Spawning(1.5f, 0.5f, Template("Enemy"))});
  r.RoundHasBoss = true;
  r.RoundBossTemplate = Template("BossTemplate");
  r.OnlySpawnBossWhenAllEnemiesKilled = true;
  manager->Rounds = {r};
  manager->Begin();
  TickUntil(1.5);
  // Enemies are requested at 0.5 and 1.0. At 1.5 the checkpoint itself is over, so no third one
  // comes and the boss is queued instead.
  ASSERT_EQ(spawner.enemies.size(), 2u);
  EXPECT_EQ(RoundAt(0).RemainingEnemies(), 2);
  EXPECT_TRUE(RoundAt(0)._bossQueued);

  TickUntil(3);
  // Two ways of losing an enemy are covered: this one is only made inactive, the other is
  // destroyed below. Both have to count as gone.
  spawner.enemies[0]->SetActive(false);
  TickUntil(4);
  EXPECT_EQ(events.Count("BossSpawnRequestEvent"), 0u) << "one enemy is still alive";

  engine.Destroy(spawner.enemies[1].Get());  // gone at the end of this frame
  Tick();
  EXPECT_EQ(RoundAt(0).RemainingEnemies(), 0);
  // The node disappears at the end of the frame at 4.25, after the round has already run in that
  // frame. The round sees that nobody is left one frame later, at 4.5.
  EXPECT_EQ(events.Count("BossSpawnRequestEvent"), 0u);
  Tick();
  EXPECT_EQ(events.TimesOf("BossSpawnRequestEvent"), (std::vector<double>{4.5}));
  EXPECT_EQ(events.Of("BossSpawnRequestEvent").at(0)->node, RoundAt(0).RoundBossTemplate.Get());
  EXPECT_EQ(events.Count("EnemySpawnRequestEvent"), 2u) << "a boss request is not an enemy request";
}

TEST_F(RoundsTest, ABossCountdownOfThree) {
  Round r = PlainRound({QuietCheckpoint(1)});
  r.RoundHasBoss = true;
  r.RoundBossTemplate = Template("BossTemplate");
  r.BossCountdown = 3;
  manager->Rounds = {r};
  manager->Begin();
  Round& round = RoundAt(0);
  TickUntil(1);
  EXPECT_EQ(events.TimesOf("BossCountdownBegunEvent"), (std::vector<double>{1}));
  struct Step {
    double at;
    float countdown;
  };
  // The boss countdown works like the preparation: it drops from 3 to 2 as it begins at 1 s, then
  // to 1 at 2 s and 0 at 3 s. The request follows at the next step, at 4 s, a full three seconds
  // after the start.
  for (const Step& s : std::vector<Step>{{1.75, 2}, {2, 1}, {2.75, 1}, {3, 0}, {3.75, 0}}) {
    TickUntil(s.at);
    EXPECT_FLOAT_EQ(round.BossCountdown, s.countdown) << "at " << s.at;
    EXPECT_EQ(events.Count("BossSpawnRequestEvent"), 0u) << "at " << s.at;
  }
  TickUntil(4);
  EXPECT_EQ(events.TimesOf("BossSpawnRequestEvent"), (std::vector<double>{4}));
  TickUntil(8);
  EXPECT_EQ(events.Count("BossSpawnRequestEvent"), 1u);
  // No spawner answers the request in this test, so no boss ever exists to be killed and the round
  // stays open.
  EXPECT_EQ(events.Count("RoundEndEvent"), 0u) << "the round waits for its boss to die";
}

TEST_F(RoundsTest, BossSequenceDestroyRequests) {
  struct Case {
    bool onCountdown, onSpawn;
    float countdown;
    Names expected;
  };
  // A countdown of 0 raises no BossCountdownBegunEvent, but the destroy request tied to the
  // countdown is still made, ahead of the boss request. The one tied to the spawn comes after the
  // boss request. With both switched on, two destroy requests are made.
  const std::vector<Case> cases = {
      {false, false, 0, {"BossSpawnRequestEvent"}},
      {true, false, 0, {"DestroyCurrentEnemiesRequestEvent", "BossSpawnRequestEvent"}},
      {false, true, 1, {"BossCountdownBegunEvent", "BossSpawnRequestEvent", "DestroyCurrentEnemiesRequestEvent"}},
      {true, true, 1,
       {"DestroyCurrentEnemiesRequestEvent", "BossCountdownBegunEvent", "BossSpawnRequestEvent",
        "DestroyCurrentEnemiesRequestEvent"}},
  };
  SceneNode* boss = Template("BossTemplate");
  for (const Case& c : cases) {
    Round r = PlainRound({});
    r.RoundHasBoss = true;
    r.RoundBossTemplate = boss;
    r.BossCountdown = c.countdown;
    r.DestroyOtherEnemiesWhenBossCountdownBegins = c.onCountdown;
    r.DestroyOtherEnemiesWhenBossSpawns = c.onSpawn;
    manager->Rounds = {r};
    manager->Begin();  // no checkpoint: the boss sequence starts as the round is entered
    // Begin also raises the round's ordinary opening events. They are dropped so that the expected
    // lists hold just the boss sequence and the destroy requests. The order of what remains is
    // kept.
    events.seen.erase(std::remove_if(events.seen.begin(), events.seen.end(),
                                     [](const Seen& s) {
                                       return s.name.find("Boss") == std::string::npos &&
                                              s.name != "DestroyCurrentEnemiesRequestEvent";
                                     }),
                      events.seen.end());
    // The clock runs on from case to case, so the wait is relative to the present time. It covers
    // the longest countdown of 1 second with half a second to spare.
    TickUntil(Now() + 1.5);
    EXPECT_EQ(events.Names(), c.expected) << c.onCountdown << c.onSpawn << c.countdown;
    events.seen.clear();
  }
}

TEST_F(RoundsTest, ARoundWhoseBossTemplateIsMissingHasNoBoss) {
  Round r = PlainRound({QuietCheckpoint(1)});
  r.RoundHasBoss = true;  // but no template
  manager->Rounds = {r};
  manager->Begin();
  TickUntil(1.25);
  EXPECT_EQ(events.Count("BossSpawnRequestEvent"), 0u);
  // The round ends exactly as one without a boss would: checkpoint over at 1, round found over at
  // 1.25. If the flag alone counted, the round would wait for a boss that never comes.
  EXPECT_EQ(events.TimesOf("RoundEndEvent"), (std::vector<double>{1.25}));
}

// --- how rounds end ----------------------------------------------------------------------------

TEST_F(RoundsTest, EachProgressTypeEndsTheRoundWhenItSays) {
  struct Case {
    ProgressType type;
    bool touch;       // the player touches the round-end trigger at 0.5 s
    double endsAt;    // 0: still running at 3 s
  };
  // The touch comes after the frame at 0.5, so the earliest reaction is at 0.75. WhenTriggered
  // ends there, in the middle of the checkpoint. WaitForTrigger needs both the touch and the
  // elapsed time, so an early touch still gives 1.25. TimeUp ignores the touch, and EnemiesKilled
  // ends on time when there were no enemies.
  const std::vector<Case> cases = {
      {ProgressType::TimeUp, false, 1.25},          {ProgressType::TimeUp, true, 1.25},
      {ProgressType::WhenTriggered, true, 0.75},    {ProgressType::WhenTriggered, false, 0},
      {ProgressType::WaitForTrigger, true, 1.25},   {ProgressType::WaitForTrigger, false, 0},
      {ProgressType::EnemiesKilled, false, 1.25},
  };
  for (const Case& c : cases) {
    // Each case gets its own engine, so its clock starts at 0 and the end times in the table can
    // be absolute. The fixed seed keeps runs repeatable.
    Engine e;
    e.device.Seed(1);
    EventRecorder seen;
    auto* m = e.CreateNode("Rounds")->AddComponent<RoundManager>();
    Round r = PlainRound({QuietCheckpoint(1)});
    r.RoundProgressType = c.type;
    m->Rounds = {r, PlainRound({QuietCheckpoint(1)})};

    SceneNode* volume = e.CreateNode("RoundEnd");
    auto* trigger = volume->AddComponent<Collider2D>();
    trigger->isTrigger = true;
    volume->AddComponent<TriggerRoundEnd>();
    SceneNode* player = e.CreateNode("Player");
    player->tag = "Player";
    auto* body = player->AddComponent<Collider2D>();

    m->Begin();
    for (int i = 0; i < 12; ++i) {
      e.Tick(0.25f);
      if (c.touch && e.time.time == 0.5) e.DispatchTrigger2D(TriggerPhase::Entered, *trigger, *body);
    }
    const std::string what = std::string(*CampusEnumNames(static_cast<ProgressType*>(nullptr)).NameOf(
                                 static_cast<long long>(c.type))) + (c.touch ? " touched" : "");
    if (c.endsAt == 0) {
      EXPECT_EQ(seen.Count("RoundEndEvent"), 0u) << what;
      EXPECT_EQ(m->CurrentRoundIndex(), 0) << what;
    } else {
      // Only the first end is read. The round that follows lasts one second as well, so it can
      // also end within the 3 simulated seconds.
      EXPECT_EQ(seen.TimesOf("RoundEndEvent").at(0), c.endsAt) << what;
      EXPECT_EQ(seen.Of("RoundEndEvent").at(0)->round, &m->Rounds[0]) << what;
    }
  }
}

TEST_F(RoundsTest, EnemiesKilledWithABossEndsOnlyWhenTheBossAndEveryEnemyAreGone) {
  FakeSpawner spawner;
  Round r = PlainRound({Spawning(1, 0.5f, Template("Enemy"))});
  r.RoundProgressType = ProgressType::EnemiesKilled;
  r.RoundHasBoss = true;
  r.RoundBossTemplate = Template("BossTemplate");
  manager->Rounds = {r};
  manager->Begin();
  TickUntil(1);
  ASSERT_EQ(spawner.enemies.size(), 1u);
  ASSERT_EQ(spawner.bosses.size(), 1u) << "the boss comes at once, enemies or not";
  // The checkpoint is over at 1 and the boss appears in that same frame, because this round does
  // not ask for the enemies to be killed first.
  EXPECT_EQ(events.Of("BossSpawnedEvent").at(0)->node, spawner.bosses[0].Get());

  TickUntil(2);
  spawner.bosses[0]->SetActive(false);
  // The event carries time 2 because it is raised by the deactivation itself, without waiting for
  // another frame.
  EXPECT_EQ(events.TimesOf("BossKilledEvent"), (std::vector<double>{2}));
  // The death of the boss marks the time as up, but for this progress type that is only half of
  // the condition; the enemy from 0.5 s still holds the round.
  EXPECT_TRUE(RoundAt(0)._timeUp);
  TickUntil(3);
  EXPECT_EQ(events.Count("RoundEndEvent"), 0u) << "an enemy is still alive";

  spawner.enemies[0]->SetActive(false);
  Tick();
  EXPECT_EQ(events.TimesOf("RoundEndEvent"), (std::vector<double>{3.25}));
}

TEST_F(RoundsTest, EnemiesKilledWaitsForTheBossEvenWithNoEnemyLeft) {
  FakeSpawner spawner;
  Round r = PlainRound({QuietCheckpoint(1)});
  r.RoundProgressType = ProgressType::EnemiesKilled;
  r.RoundHasBoss = true;
  r.RoundBossTemplate = Template("BossTemplate");
  r.BossCountdown = 2;
  manager->Rounds = {r};
  manager->Begin();
  // The countdown starts at 1 and the boss appears at 3. From then on no enemy exists, so the
  // living boss is the only thing that keeps the round open.
  TickUntil(5);
  ASSERT_EQ(spawner.bosses.size(), 1u);
  EXPECT_EQ(events.Count("RoundEndEvent"), 0u);
  spawner.bosses[0]->SetActive(false);
  Tick();
  EXPECT_EQ(events.Count("RoundEndEvent"), 1u);
}

// --- views and log -----------------------------------------------------------------------------

TEST(RoundViews, TimeTexts) {
  struct Case {
    float seconds;
    int wholeSeconds, minutes;
    const char* text;
  };
  // Fractions are cut off, not rounded: 75.5 gives 75 whole seconds, which is 1 minute and 15
  // seconds, and 59.99 stays at 59. Minutes do not roll over into hours, so 6000 seconds read
  // 100:00. Rounds and checkpoints have to agree on every row.
  for (const Case& c : std::vector<Case>{{75.5f, 75, 1, "01:15"},
                                         {0, 0, 0, "00:00"},
                                         {59.99f, 59, 0, "00:59"},
                                         {600, 600, 10, "10:00"},
                                         {3599.5f, 3599, 59, "59:59"},
                                         {6000, 6000, 100, "100:00"}}) {
    Round r;
    r._roundTime = c.seconds;
    RoundCheckpoint k;
    k.CheckpointTime = c.seconds;
    EXPECT_EQ(r.RoundTimeInSeconds(), c.wholeSeconds) << c.seconds;
    EXPECT_EQ(r.RoundTimeInMinutes(), c.minutes) << c.seconds;
    EXPECT_EQ(r.RoundTimeInMinutesSeconds(), c.text) << c.seconds;
    EXPECT_EQ(k.CheckpointTimeInSeconds(), c.wholeSeconds) << c.seconds;
    EXPECT_EQ(k.CheckpointTimeInMinutes(), c.minutes) << c.seconds;
    EXPECT_EQ(k.CheckpointTimeInMinutesSeconds(), c.text) << c.seconds;
  }
  Round r;
  r._roundTime = 8;
  r.PreperationTime = 10;
  EXPECT_FLOAT_EQ(r.RoundTotalTime(), 18);
  // The preparation time of 10 is still stored in the round; switching the flag off is enough to
  // leave it out of the total.
  r.HasPreperationTime = false;
  EXPECT_FLOAT_EQ(r.RoundTotalTime(), 8);
}

// Reduces the log to the round progress messages, in the order they were written. Any other
// message is dropped, so the comparison does not depend on what else gets logged. A new progress
// message has to be added to the set, or the test will not see it.
std::vector<std::string> KitLines() {
  static const std::set<std::string> kit = {"Starting new round",      "Finished all rounds",
                                            "Preperation Stage Begun", "Preperation Stage over",
                                            "Starting new checkpoint", "Spawning boss",
                                            "all checkpoints finished"};
  std::vector<std::string> out;
  for (const LogEntry& e : Log::Entries())
    if (kit.count(e.message)) out.push_back(e.message);
  return out;
}

TEST_F(RoundsTest, ProgressMessagesAreLoggedOnlyWhenShown) {
  struct Case {
    bool show;
    bool boss;
    Names lines;
  };
  // Starting new checkpoint is logged after the preparation is over, although the checkpoint's
  // start event is raised on entry to the round. With a boss, the line about finished checkpoints
  // appears twice.
  const std::vector<Case> cases = {
      {false, true, {}},
      {true, false,
       {"Starting new round", "Preperation Stage Begun", "Preperation Stage over", "Starting new checkpoint",
        "all checkpoints finished", "Finished all rounds"}},
      {true, true,
       {"Starting new round", "Preperation Stage Begun", "Preperation Stage over", "Starting new checkpoint",
        "Spawning boss", "all checkpoints finished", "all checkpoints finished", "Finished all rounds"}},
  };
  for (const Case& c : cases) {
    Log::Clear();
    FakeSpawner spawner;
    Round r;
    r.PreperationTime = 1;
    r.Checkpoints = {QuietCheckpoint(1)};
    r.RoundHasBoss = c.boss;
    // The template is set in each case, so RoundHasBoss alone decides whether a boss comes.
    r.RoundBossTemplate = Template("BossTemplate");
    manager->Rounds = {r};
    manager->ShowDebugMessages = c.show;
    manager->Begin();
    // Preparation and checkpoint take one second each, so after 3 seconds a boss round is waiting
    // for its boss. Killing the boss then lets the round and the game finish within the last
    // second. Without a boss the loop below has nothing to do.
    TickUntil(Now() + 3);
    for (auto& boss : spawner.bosses) boss->SetActive(false);
    TickUntil(Now() + 1);
    EXPECT_EQ(KitLines(), c.lines) << c.show << c.boss;
  }
}

// --- reflection --------------------------------------------------------------------------------

class NoReferences : public RefResolver {
 public:
  // The codec needs a resolver, but the JSON used here names no nodes or assets. Failing with a
  // reason turns an unexpected lookup into a readable decode error.
  Object* ResolvePath(const std::string& path, std::string& reason) override {
    reason = "no node at " + path;
    return nullptr;
  }
  Object* ResolveAsset(const std::string& ref, std::string& reason) override {
    reason = "no asset " + ref;
    return nullptr;
  }
};

TEST_F(RoundsTest, ScenesConfigureTheManagerThroughItsFields) {
  const TypeInfo* type = TypeRegistry::Find("RoundManager");
  ASSERT_NE(type, nullptr);
  const FieldInfo* rounds = type->FindField("Rounds");
  ASSERT_NE(rounds, nullptr);
  NoReferences refs;
  DecodeError err;
  // The second checkpoint is left empty on purpose: fields missing from the JSON must come out
  // with their defaults, which the checks below read as 10, 1 and 0.5. The same goes for the
  // round's own preparation time and its runtime state.
  const json j = json::parse(R"([{"Checkpoints": [{"CheckpointTime": 5}, {}],
                                  "HasPreperationTime": false,
                                  "RoundProgressType": "EnemiesKilled"}])");
  ASSERT_TRUE(rounds->codec->FromJson(rounds->address(static_cast<Object*>(manager)), j, refs, err)) << err.reason;
  ASSERT_EQ(manager->Rounds.size(), 1u);
  const Round& round = RoundAt(0);
  EXPECT_EQ(round.RoundProgressType, ProgressType::EnemiesKilled);
  EXPECT_EQ(round._currentCheckpoint, -1);
  EXPECT_TRUE(round._inPreparation);
  EXPECT_EQ(round.PreperationTime, 10);
  ASSERT_EQ(round.Checkpoints.size(), 2u);
  EXPECT_FLOAT_EQ(round.Checkpoints[0].CheckpointTime, 5);
  EXPECT_FLOAT_EQ(round.Checkpoints[1].CheckpointTime, 10);
  EXPECT_FLOAT_EQ(round.Checkpoints[1].EnemySpawnChance, 1);
  EXPECT_FLOAT_EQ(round.Checkpoints[1].TimeBetweenEnemySpawns, 0.5f);

  // An unknown key makes the whole decode fail, and the error path leads through the list indices
  // to the misspelt field. The rounds read earlier survive this, as the dump further down still
  // shows EnemiesKilled.
  const json bad = json::parse(R"([{"Checkpoints": [{"CheckpointTim": 5}]}])");
  EXPECT_FALSE(rounds->codec->FromJson(rounds->address(static_cast<Object*>(manager)), bad, refs, err));
  EXPECT_EQ(err.path, "[0].Checkpoints[0].CheckpointTim");

  std::string reason;
  // Begin is called by its registered name, the way a caller without the C++ type would do it.
  ASSERT_TRUE(InvokeOp(manager, "Begin", Arg(), reason)) << reason;
  EXPECT_EQ(events.Count("FirstRoundEvent"), 1u);
  for (const char* op : {"StartNextRound", "CurrentRound", "CurrentRoundIndex", "LastRound", "HasNextRound",
                         "RoundsInitialised", "OnRoundsFinished", "LogRoundMessage"})
    EXPECT_NE(type->FindOp(op), nullptr) << op;
  const json dumped = DumpComponent(*manager);
  // Enums are written by name, not as numbers, in the same spelling the JSON above was read with.
  // Runtime fields such as _currentRound are part of the dump too.
  EXPECT_EQ(dumped["Rounds"][0]["RoundProgressType"], "EnemiesKilled");
  EXPECT_EQ(dumped["_currentRound"], 0);

  for (const char* name : {"Director", "RoundEnemy", "RoundBoss", "TriggerRoundEnd"}) {
    const TypeInfo* t = TypeRegistry::Find(name);
    ASSERT_NE(t, nullptr) << name;
    // A factory is needed for a type to be created from its name alone, so finding the type in the
    // registry is not enough.
    EXPECT_TRUE(t->factory) << name;
  }
  EXPECT_NE(TypeRegistry::Find("Director")->FindField("EnvironmentGenerator"), nullptr);
  EXPECT_NE(TypeRegistry::Find("RoundEnemy")->FindField("_manager"), nullptr);
}

}  // namespace
}  // namespace rounds_test
