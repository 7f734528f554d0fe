// Kill-count completion: the linear completer and the open world's multi-mission completer.
#include "game/core/core_fixture.h"

using namespace campus;
using namespace coretest;

namespace {

/// Adds a linear completer whose child i is level i + 1 with `enemies[i]` enemy children.
level_completer* AddLinearCompleter(Engine& e, std::vector<std::unique_ptr<SceneNode>>& roots,
                                    const std::vector<int>& enemies,
                                    level_completer::booleans_ kind = level_completer::booleans_::enemyCount) {
  // The tree is built detached and handed to `roots` at the end. Moving the unique_ptr changes the
  // owner, not the node's address, so the returned component pointer stays usable for as long as
  // the new owner keeps the node.
  auto node = e.CreateDetached("Levels");
  auto* completer = node->AddComponent<level_completer>();
  // Children and goals are added in the same pass, so `levels[i]` always belongs to child i. With
  // {4, 2}, Level1 gets Enemy0 to Enemy3, Level2 gets Enemy0 and Enemy1, and `levels` ends with
  // two entries.
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    SceneNode* level = node->CreateChild("Level" + std::to_string(i + 1));
    for (int k = 0; k < enemies[i]; ++k) level->CreateChild("Enemy" + std::to_string(k));
    level_completer::POSS goal;
    goal.bool_ = kind;
    completer->levels.push_back(goal);
  }
  roots.push_back(std::move(node));
  return completer;
}

// Declaration order matters here: `linked` takes the address of `services`, so the recorder must
// be constructed before it and is destroyed after it.
class CompleterTest : public ::testing::Test {
 protected:
  Engine e;
  Recorder services;
  LinkedServices linked{&services};
};

// Follows one pass from kill to payment. Mission 1 has four enemies, so three kills may wait as
// long as they like without effect, and the fourth starts a 3.5 second delay before the cash
// arrives.
TEST_F(CompleterTest, FourthKillPassesTheLevelThreeAndAHalfSecondsLater) {
  level_completer* completer = nullptr;
  // The mission number is stored before the scene is built, because the completer picks its level
  // from the store while the scene comes alive.
  playerPrefz::setCurrentLevel(1, 1);
  GameScene s = BuildGameScene(e, {.extra = [&](Engine& eng, auto& roots, GameScene&) {
                                     completer = AddLinearCompleter(eng, roots, {4, 2});
                                   }});
  e.Tick(kFrame);
  EXPECT_EQ(completer->current, 1);
  // Four is the number of children under Level1. The second level has two, so a completer looking
  // at the wrong child would show here.
  EXPECT_EQ(completer->enemyTempCount, 4);
  for (int i = 0; i < 3; ++i) completer->oneEnemyDown();
  RunFor(e, 5);
  EXPECT_EQ(playerPrefz::getCash(), 0) << "the third kill changes nothing";
  completer->oneEnemyDown();
  // The two runs bracket the delay: at 3.4 seconds nothing is paid, and at 3.4 + 0.15 = 3.55
  // seconds the pass has happened.
  RunFor(e, 3.4);
  EXPECT_EQ(playerPrefz::getCash(), 0);
  RunFor(e, 0.15);
  EXPECT_EQ(playerPrefz::getCash(), 150);
  EXPECT_TRUE(completer->once);
}

// Kill four at 0 s makes a pass due at 3.5 s, and kill five at 1 s makes another due at 4.5 s. The
// completer must let the first through and ignore the second.
TEST_F(CompleterTest, FifthKillDuringTheDelayStillYieldsOnePass) {
  level_completer* completer = nullptr;
  playerPrefz::setCurrentLevel(1, 1);
  GameScene s = BuildGameScene(e, {.extra = [&](Engine& eng, auto& roots, GameScene&) {
                                     completer = AddLinearCompleter(eng, roots, {4});
                                   }});
  e.Tick(kFrame);
  for (int i = 0; i < 4; ++i) completer->oneEnemyDown();
  RunFor(e, 1);
  completer->oneEnemyDown();  // schedules the pass again
  RunFor(e, 2.6);
  // Read at 1 + 2.6 = 3.6 seconds, between the two due times. It is an ASSERT because the later
  // checks prove nothing unless the first pass has already paid.
  ASSERT_EQ(playerPrefz::getCash(), 150);
  // Even with the controller ready to accept another ending, the second call does not count.
  s.level->all_static_zero();
  // Carries the clock from 3.6 to 5.1 seconds, beyond the 4.5 at which the second pass falls due.
  // Cash still at 150 and a single jingle show that it had no effect.
  RunFor(e, 1.5);
  EXPECT_EQ(playerPrefz::getCash(), 150);
  EXPECT_EQ(s.jingles->played.size(), 1u);
}

// The kill target depends on the goal kind: the level's own children, the children of a separate
// group, or a flat 100 for the kinds that are not finished by counting kills.
TEST_F(CompleterTest, GoalKindDecidesHowManyMustFall) {
  struct Case {
    level_completer::booleans_ kind;
    int target;
  };
  // Level1 has 1 enemy, Level2 has 3 and the group has 5. As these numbers all differ, a target
  // taken from the wrong place cannot match the expected one.
  const Case cases[] = {{level_completer::booleans_::enemyCount, 3},
                        {level_completer::booleans_::enemyCountInTransformOpt, 5},
                        {level_completer::booleans_::trigger, 100},
                        {level_completer::booleans_::itemCollect, 100},
                        {level_completer::booleans_::none, 100}};
  for (const Case& c : cases) {
    // The engine lives inside the loop body, so it is destroyed with its scene before the next
    // kind is tried.
    Engine fresh;
    playerPrefz::setCurrentLevel(1, 2);
    level_completer* completer = nullptr;
    BuildGameScene(fresh, {.extra = [&](Engine& eng, auto& roots, GameScene&) {
                             completer = AddLinearCompleter(eng, roots, {1, 3}, c.kind);
                             auto group = eng.CreateDetached("Group");
                             // GCC 12 at -O2 and above reports an impossible overlap in the inlined copy of
                             // "literal" + std::string (GCC bug 105329); silenced for this statement only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                             for (int k = 0; k < 5; ++k) group->CreateChild("E" + std::to_string(k));
#pragma GCC diagnostic pop
                             // Mission 2 uses index 1, so the group is attached there. The raw
                             // pointer has to be taken before the move below, which leaves `group`
                             // empty.
                             completer->levels[1].opt_.enemyParent = group.get();
                             roots.push_back(std::move(group));
                           }});
    fresh.Tick(kFrame);
    EXPECT_EQ(completer->enemyTempCount, c.target) << static_cast<int>(c.kind);
  }
}

// Calls `pass()` directly, as a goal without a kill count would. The wait is the same 3.5 seconds
// as after the last kill, and mission 2 pays 200 where mission 1 paid 150.
TEST_F(CompleterTest, PassFromAPickUpAlsoWaitsThreeAndAHalfSeconds) {
  level_completer* completer = nullptr;
  playerPrefz::setCurrentLevel(1, 2);
  BuildGameScene(e, {.extra = [&](Engine& eng, auto& roots, GameScene&) {
                       completer = AddLinearCompleter(eng, roots, {1, 1}, level_completer::booleans_::trigger);
                     }});
  e.Tick(kFrame);
  completer->pass();
  RunFor(e, 3.4);
  EXPECT_EQ(playerPrefz::getCash(), 0);
  RunFor(e, 0.15);
  EXPECT_EQ(playerPrefz::getCash(), 200);
}

// Mission numbers start at 1 and child indexes at 0, so mission 2 must leave the pattern off, on,
// off under both parents.
TEST_F(CompleterTest, CurrentMissionTwoLeavesOnlyChildOneActiveInBothCompleters) {
  playerPrefz::setCurrentLevel(1, 2);
  level_completer* linear = nullptr;
  level_completer_multi* multi = nullptr;
  std::vector<RecordingStages*> stages;
  BuildGameScene(e, {.extra = [&](Engine& eng, auto& roots, GameScene&) {
                       linear = AddLinearCompleter(eng, roots, {1, 1, 1});
                       auto missions = eng.CreateDetached("Missions");
                       multi = missions->AddComponent<level_completer_multi>();
                       for (int i = 0; i < 3; ++i)
                         // GCC 12 at -O2 and above reports an impossible overlap in the inlined copy of
                         // "literal" + std::string (GCC bug 105329); silenced for this statement only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                         stages.push_back(missions->CreateChild("M" + std::to_string(i))->AddComponent<RecordingStages>());
#pragma GCC diagnostic pop
                       roots.push_back(std::move(missions));
                     }});
  e.Tick(kFrame);
  // The linear completer has chosen its level by the end of the tick, whereas the multi completer
  // is started by hand. The `starts` count of 1 below also shows that the tick had not started the
  // stage already.
  multi->Start1();
  for (SceneNode* parent : {linear->node(), multi->node()}) {
    std::vector<bool> active;
    for (const auto& child : parent->children()) active.push_back(child->activeSelf());
    EXPECT_EQ(active, (std::vector<bool>{false, true, false})) << parent->name;
  }
  EXPECT_EQ(multi->current_level, 2);
  // The running mission is held as the stage component on the child, not as the child node, hence
  // the comparison with `stages[1]`.
  EXPECT_EQ(multi->currentMissionObject.Get(), stages[1]);
  EXPECT_EQ(stages[1]->starts, 1);
  EXPECT_EQ(stages[0]->starts + stages[2]->starts, 0);
}

// Covers a kill before any mission runs, a target supplied by the stage, and a repeated pass. The
// catalogue entry makes the reward 400 in place of the 150 that mission 1 pays without one.
TEST_F(CompleterTest, MultiCompleterCountsAgainstTheRunningStageAndPassesOnce) {
  level_completer_multi* multi = nullptr;
  RecordingStages* stage = nullptr;
  playerPrefz::setCurrentLevel(1, 1);
  GameScene s = BuildGameScene(e, {.catalogue = {{400, "Opening"}},
                                   .extra = [&](Engine& eng, auto& roots, GameScene&) {
                                     auto missions = eng.CreateDetached("Missions");
                                     multi = missions->AddComponent<level_completer_multi>();
                                     stage = missions->CreateChild("M1")->AddComponent<RecordingStages>();
                                     roots.push_back(std::move(missions));
                                   }});
  multi->oneEnemyDown();  // before any mission runs: nothing to finish
  // Four seconds is longer than the 3.5 second delay, so a pass scheduled by the early kill would
  // have paid by now.
  RunFor(e, 4);
  EXPECT_EQ(playerPrefz::getCash(), 0);
  multi->Start1();
  stage->target = 3;
  multi->oneEnemyDown();
  multi->oneEnemyDown();  // the third kill in all
  multi->oneEnemyDown();
  // All the kills fall at the same moment, so 3.6 seconds is enough for whatever they scheduled.
  // The balance must be one reward, not a multiple of 400.
  RunFor(e, 3.6);
  EXPECT_EQ(playerPrefz::getCash(), 400);
  EXPECT_EQ(s.rewardText->text, "400");
  // Resetting the controller makes it ready to accept another ending, which leaves the completer's
  // own `once` as the thing that refuses the pass. `invokePass` acts without the delay, so the
  // cash can be read straight after it.
  s.level->all_static_zero();
  multi->invokePass();
  EXPECT_EQ(playerPrefz::getCash(), 400) << "once belongs to the scene's lifetime";
}

// The multi completer passes `Triggered` and `safeEnd` on to the running stage, and drops them
// while there is none. The early trigger is not kept for later: after `Start1` the list holds the
// gate once, not twice.
TEST_F(CompleterTest, MultiCompleterForwardsTriggersTurnsThePlayerAndCleansUp) {
  level_completer_multi* multi = nullptr;
  RecordingStages* stage = nullptr;
  playerPrefz::setCurrentLevel(1, 1);
  GameScene s = BuildGameScene(e, {.extra = [&](Engine& eng, auto& roots, GameScene&) {
                                     auto missions = eng.CreateDetached("Missions");
                                     multi = missions->AddComponent<level_completer_multi>();
                                     stage = missions->CreateChild("M1")->AddComponent<RecordingStages>();
                                     roots.push_back(std::move(missions));
                                   }});
  SceneNode* gate = e.CreateNode("zeeGate");
  gate->SetEulerAngles({0, 180, 0});
  // Placed well away from the player at (5, 0, 7), so a position copied from the gate by mistake
  // would be noticed.
  gate->SetPosition({40, 0, 40});
  multi->Triggered(gate);
  multi->safeEnd();
  EXPECT_TRUE(stage->triggers.empty()) << "no mission running yet";
  EXPECT_EQ(stage->cleanups, 0);
  multi->Start1();
  multi->Triggered(gate);
  multi->safeEnd();
  EXPECT_EQ(stage->triggers, (std::vector<SceneNode*>{gate}));
  EXPECT_EQ(stage->cleanups, 1);

  // `setPosition` turns the player held in this static, so it has to be set first. Only the gate's
  // 180 degree yaw is taken over.
  statics_::currentPlayer = Ref<SceneNode>(s.player);
  multi->setPosition(gate);
  EXPECT_EQ(s.player->position(), glm::vec3(5, 0, 7)) << "position unchanged";
  EXPECT_NEAR(s.player->eulerAngles().y, 180.f, 1e-3);
}

// With `bOPT_` set, the stored mission 2 is replaced by `bOPT_Level`, and the linear completer
// then starts on the replacement.
TEST_F(CompleterTest, DesignerOverrideStoresTheMissionBeforeStart) {
  playerPrefz::setCurrentLevel(1, 2);
  level_completer* linear = nullptr;
  BuildGameScene(e, {.extra = [&](Engine& eng, auto& roots, GameScene&) {
                       auto missions = eng.CreateDetached("Missions");
                       auto* multi = missions->AddComponent<level_completer_multi>();
                       // These fields are set after `AddComponent` and still take effect, so the
                       // component reads them later, when the finished tree is put into the scene.
                       multi->bOPT_ = true;
                       multi->bOPT_Level = 7;
                       // Goes to the front so that the override comes before the linear completer
                       // in the scene. The eight levels added next make sure that mission 7, child
                       // index 6, exists.
                       roots.insert(roots.begin(), std::move(missions));
                       linear = AddLinearCompleter(eng, roots, {1, 1, 1, 1, 1, 1, 1, 1});
                     }});
  // Checked before the first tick: the override is written while the scene is being built, in time
  // for `current` to read 7 afterwards.
  EXPECT_EQ(playerPrefz::getCurrentLevel(1), 7);
  e.Tick(kFrame);
  EXPECT_EQ(linear->current, 7);
  EXPECT_TRUE(linear->node()->GetChild(6)->activeSelf());
}

TEST_F(CompleterTest, DuplicateCompletersSayItInTheLogAndStayUnregistered) {
  BuildGameScene(e, {.extra = [&](Engine& eng, auto& roots, GameScene&) {
                       AddLinearCompleter(eng, roots, {1});
                       auto missions = eng.CreateDetached("Missions");
                       missions->AddComponent<level_completer_multi>();
                       roots.push_back(std::move(missions));
                     }});
  level_completer* first = level_completer::instance->Get();
  level_completer_multi* firstMulti = level_completer_multi::instance->Get();
  // Marks the end of the log so far, so the searches below can match only messages written after
  // this point.
  const std::size_t logFrom = Log::Size();
  SceneNode* extra = e.CreateNode("ExtraLevels");
  extra->AddComponent<level_completer>();
  SceneNode* extraMulti = e.CreateNode("ExtraMissions");
  extraMulti->AddComponent<level_completer_multi>();
  EXPECT_TRUE(Log::Contains("this G.O is violating singelton pattern : ExtraLevels", logFrom));
  EXPECT_TRUE(Log::Contains("this G.O is violating singelton pattern : ExtraMissions", logFrom));
  EXPECT_EQ(level_completer::instance->Get(), first);
  EXPECT_EQ(level_completer_multi::instance->Get(), firstMulti);
  // The tick gives any postponed destruction a chance to happen. Unlike a second `timeController`,
  // which removes its own node, these duplicates keep theirs.
  e.Tick(kFrame);
  EXPECT_NE(e.FindNode("/ExtraLevels"), nullptr) << "the duplicate stays in the scene";
}

}  // namespace
