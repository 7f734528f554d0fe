// The level controller: scene load, start, both linear and both open-world endings, resumes,
// rewards, the death hook and the scene-bindable operations.
#include "game/core/characterProfile.h"
#include "game/core/core_fixture.h"

#include "platform/packages/character.h"

using namespace campus;
using namespace coretest;

namespace {

// Fixture shared by the controller tests. The members are destroyed in reverse order, so the link
// goes before the Recorder it points to, and both go before the engine. Tests that run a table of
// cases build their own Engine inside the loop, and often their own Recorder and LinkedServices,
// so cash, open levels and recorded calls start afresh for each row.
class GameControllerTest : public ::testing::Test {
 protected:
  Engine e;
  Recorder services;
  LinkedServices linked{&services};

  // The mission is stored before the scene is built because the controller reads it while loading;
  // setting it afterwards would leave currentLevel and the countdown at the earlier value.
  GameScene Load(int storedMission, SceneOptions options = {}) {
    playerPrefz::onceInADevice();
    playerPrefz::setCurrentLevel(1, storedMission);
    return BuildGameScene(e, options);
  }
};

// The accepted range is 1 to 15. Anything outside it, on either side, becomes mission 1, and the
// corrected number is also written back to the store, so later readers see the same mission as the
// controller.
TEST_F(GameControllerTest, LoadClampsTheStoredMissionBeforeAnythingReadsIt) {
  struct Case {
    int stored, current, storedAfter;
  };
  // 15 is the last value kept and 16 the first one wrapped: stored 16 gives currentLevel 1 and a
  // stored 1, while stored 15 leaves both at 15.
  const Case cases[] = {{0, 1, 1}, {-3, 1, 1}, {1, 1, 1}, {15, 15, 15}, {16, 1, 1}, {40, 1, 1}};
  for (const Case& c : cases) {
    Engine fresh;
    playerPrefz::setCurrentLevel(1, c.stored);
    GameScene s = BuildGameScene(fresh);
    EXPECT_EQ(s.level->currentLevel, c.current) << "stored " << c.stored;
    EXPECT_EQ(playerPrefz::getCurrentLevel(1), c.storedAfter) << "stored " << c.stored;
  }
}

TEST_F(GameControllerTest, WrapOfSixteenIsWrittenToTheStoreForTheControllersMode) {
  playerPrefz::setCurrentLevel(2, 16);
  SceneOptions options;
  // The hook changes the mode while the scene is still being put together, early enough for the
  // controller's load to use it. The controller sits on the root that was added last, hence
  // roots.back().
  options.extra = [](Engine&, std::vector<std::unique_ptr<SceneNode>>& roots, GameScene&) {
    roots.back()->GetComponent<gameController>()->MODE_LEVELS = 2;
  };
  GameScene s = BuildGameScene(e, options);
  EXPECT_EQ(s.level->currentLevel, 1);
  // The fallback of -1 differs from the expected 1, so a key that was never written cannot pass
  // for a wrapped one.
  EXPECT_EQ(e.Store().GetInt("CURRENTLEVEL2", -1), 1);
  EXPECT_FALSE(e.Store().HasKey("CURRENTLEVEL1")) << "only the controller's own mode is touched";
}

TEST_F(GameControllerTest, LoadPrimesTheCountdownFromTheLevelTable) {
  SceneOptions options;
  // The table is indexed by mission minus one: mission 2 takes the second entry, 45.
  options.levelTimes = {30, 45, 90};
  Load(2, options);
  EXPECT_FLOAT_EQ(timeController::time.get(), 45.f);
  EXPECT_EQ(gameController::GamePlayOver.get(), false);
}

// Covers an empty table and a mission just past the end: with two entries, mission 3 has no row.
// Both fall back to the 100 s default instead of reading outside the table.
TEST_F(GameControllerTest, LevelMissingFromTheTableGetsTheDefaultCountdownAndAWarning) {
  struct Case {
    std::vector<int> times;
    int mission;
  };
  const Case cases[] = {{{}, 1}, {{30, 45}, 3}};
  for (const Case& c : cases) {
    Engine fresh;
    // Remembers where the log stood, so that a warning left by the previous row cannot satisfy
    // this row's check.
    const std::size_t logFrom = Log::Size();
    // A leftover value that differs from the default proves that the load really writes the
    // countdown.
    timeController::time = 7.f;
    SceneOptions options;
    options.levelTimes = c.times;
    playerPrefz::setCurrentLevel(1, c.mission);
    BuildGameScene(fresh, options);
    EXPECT_FLOAT_EQ(timeController::time.get(), gameController::defaultLevelTime);
    EXPECT_TRUE(Log::Contains("gameController: no level table entry for mode 1 level " + std::to_string(c.mission) +
                                  "; the countdown starts from 100 s",
                              logFrom));
  }
}

TEST_F(GameControllerTest, SecondControllerDestroysItsOwnNodeAndLeavesTheFirstInCharge) {
  GameScene s = Load(3);
  // Set after the first controller has loaded, since a load clears this flag. If the duplicate ran
  // the same reset, a finished mission would count as unfinished and could be paid again.
  gameController::GamePlayOver = true;
  SceneNode* second = e.CreateNode("SecondController");
  auto* duplicate = second->AddComponent<gameController>();
  EXPECT_EQ(gameController::instance->Get(), s.level);
  EXPECT_TRUE(gameController::GamePlayOver.get()) << "the duplicate did not reset the flags";
  // The Ref is taken while the node still exists and turns false once it is destroyed, which the
  // raw pointer could not show after the tick.
  Ref<SceneNode> gone(second);
  (void)duplicate;
  e.Tick(kFrame);
  EXPECT_FALSE(gone);
}

TEST_F(GameControllerTest, StartRoutineTakesThePlayerAfterEightyOneHundredthsOfGameTime) {
  GameScene s = Load(1);
  // The player is published only after the scene has loaded, so the routine has to pick it up from
  // the static later on, not at load time.
  statics_::currentPlayer = Ref<SceneNode>(s.player);
  // The two runs bracket the 0.81 s wait: at 0.75 s the player is still unset, at 0.85 s it has
  // been taken.
  RunFor(e, 0.75);
  EXPECT_FALSE(s.level->currentPlayer) << "still waiting";
  RunFor(e, 0.1);
  EXPECT_EQ(s.level->currentPlayer.Get(), s.player);
}

// The linear reward is 100 plus 50 for each mission number: mission 3 pays 250 and mission 15 pays
// 850. It is added to the 40 already held, so mission 3 ends with 290.
TEST_F(GameControllerTest, LinearPassPaysTheFormulaShowsDollarsAndOpensTheNextLevel) {
  struct Case {
    int mission, openBefore, openAfter, reward;
  };
  // Open levels only ever rise to mission + 1. Replaying mission 3 with 5 open leaves 5, and
  // passing mission 15 opens 16 even though a stored mission of 16 would wrap to 1 at load.
  const Case cases[] = {{3, 3, 4, 250}, {3, 5, 5, 250}, {1, 1, 2, 150}, {15, 15, 16, 850}};
  for (const Case& c : cases) {
    Engine fresh;
    Recorder rec;
    LinkedServices link(&rec);
    playerPrefz::setCurrentLevel(1, c.mission);
    playerPrefz::setOpenLevels(c.openBefore);
    playerPrefz::setCash(40);
    GameScene s = BuildGameScene(fresh);
    // Started by hand so that the later check sees the pass stop it.
    s.music->Play();
    s.level->LevelPassed();
    EXPECT_EQ(playerPrefz::getCash(), 40 + c.reward) << "mission " << c.mission;
    EXPECT_EQ(s.rewardText->text, std::to_string(c.reward) + "$");
    EXPECT_EQ(playerPrefz::getOpenLevels(), c.openAfter);
    EXPECT_EQ(playerPrefz::getCurrentLevel(1), c.mission) << "a linear pass does not advance the mission";
    EXPECT_FALSE(s.music->isPlaying());
    EXPECT_EQ(s.jingles->played, (std::vector<std::string>{"sound:win"}));
    EXPECT_TRUE(s.panels[1]->activeSelf()) << "the HUD shows the complete panel";
    EXPECT_TRUE(gameController::GamePlayOver.get());
  }
}

// The first ending sets GamePlayOver and the second call is refused because of it. Without that
// guard the mission 2 entry of 500 would be paid twice, for 1000, and charm and the jingle would
// double as well.
TEST_F(GameControllerTest, TwoOpenWorldPassesInOneFrameArePaidOnce) {
  GameScene s = Load(2, {.catalogue = {{300, "First"}, {500, "Second"}}});
  // A race finish and a kill-count completion report in the same frame.
  s.level->LevelPassed_openWorld();
  s.level->LevelPassed_openWorld();
  e.Tick(kFrame);
  EXPECT_EQ(playerPrefz::getCash(), 500);
  EXPECT_EQ(characterProfile::get_charm(), 1);
  EXPECT_EQ(s.jingles->played.size(), 1u);
  EXPECT_EQ(playerPrefz::getOpenLevels(), 3);
  // One panel: a second win() would have switched the panels again.
  EXPECT_EQ(services.count("ShowIcons:GamePlay"), 2) << "one win(): its panel switch and its own icon call";
}

// Catalogue rewards are looked up by mission minus one and shown as a bare number, unlike the
// formula reward with its dollar sign. Mission 1 earns no charm; missions 2 and 3 earn one point
// each.
TEST_F(GameControllerTest, CatalogueRewardHasNoDollarAndCharmStartsFromMissionTwo) {
  struct Case {
    int mission;
    int reward;
    const char* title;
    int charm;
  };
  const Case cases[] = {{1, 300, "Bully Hunt", 0}, {2, 500, "Library Run", 1}, {3, 700, "Rooftop", 1}};
  for (const Case& c : cases) {
    Engine fresh;
    Recorder rec;
    LinkedServices link(&rec);
    // Raised beforehand so that the check below sees the ending clear it.
    missionMarkersLink::currentlyInMission = true;
    playerPrefz::setCurrentLevel(1, c.mission);
    GameScene s = BuildGameScene(fresh, {.catalogue = {{300, "Bully Hunt"}, {500, "Library Run"}, {700, "Rooftop"}}});
    s.level->LevelPassed_openWorld();
    EXPECT_EQ(playerPrefz::getCash(), c.reward) << "mission " << c.mission;
    EXPECT_EQ(s.rewardText->text, std::to_string(c.reward));
    EXPECT_EQ(s.missionEndText->text, c.title);
    EXPECT_EQ(fresh.Store().GetInt("cpe_charm", 0), c.charm);
    EXPECT_TRUE(s.music->isPlaying()) << "the music keeps playing";
    EXPECT_FALSE(missionMarkersLink::currentlyInMission.get());
    // The pass arms this flag and the Continue button uses it up, which is how a second press is
    // ignored.
    EXPECT_TRUE(gameController::pressOnlyOneTime.get());
  }
}

TEST_F(GameControllerTest, OpenWorldPassWithoutCatalogueEntryPaysTheFormula) {
  struct Case {
    std::vector<std::pair<int, std::string>> catalogue;
    int mission;
  };
  // Mission 4 pays 100 + 4 * 50 = 300 by the formula. The second row's only entry belongs to
  // mission 1 and also pays 300, so cash alone cannot tell the two sources apart; the dollar sign
  // and the untouched title can.
  const Case cases[] = {{{}, 4}, {{{300, "Only"}}, 4}};
  for (const Case& c : cases) {
    Engine fresh;
    playerPrefz::setCurrentLevel(1, c.mission);
    GameScene s = BuildGameScene(fresh, {.catalogue = c.catalogue});
    s.missionEndText->text = "unset";
    s.level->LevelPassed_openWorld();
    EXPECT_EQ(playerPrefz::getCash(), 300);
    EXPECT_EQ(s.rewardText->text, "300$");
    EXPECT_EQ(s.missionEndText->text, "unset") << "the title is left alone";
  }
}

// Only three kinds carry a message; crashFail and nothingJustFail leave the label empty, yet the
// rest of the failure display is the same for all five.
TEST_F(GameControllerTest, LinearFailureStopsTimeAndShowsTheReason) {
  struct Case {
    failiures kind;
    const char* text;
  };
  const Case cases[] = {{failiures::timeFail, "Time is over !"},
                        {failiures::healthFail, "Player is dead !"},
                        {failiures::drowned, "Player is drowned !"},
                        {failiures::crashFail, ""},
                        {failiures::nothingJustFail, ""}};
  for (const Case& c : cases) {
    Engine fresh;
    Recorder rec;
    LinkedServices link(&rec);
    missionMarkersLink::currentlyInMission = true;
    GameScene s = BuildGameScene(fresh);
    s.music->Play();
    s.level->LevelFailed(c.kind);
    EXPECT_EQ(s.failText->text, c.text);
    EXPECT_FLOAT_EQ(fresh.timeScale(), 0.f);
    EXPECT_TRUE(s.failedPanel->activeSelf());
    EXPECT_FALSE(s.pauseBtn->activeSelf());
    EXPECT_FALSE(s.miniMap->activeSelf());
    EXPECT_FALSE(s.controls[0]->activeSelf());
    EXPECT_FALSE(rec.bannerShown);
    EXPECT_FALSE(s.music->isPlaying());
    EXPECT_EQ(s.jingles->played, (std::vector<std::string>{"sound:fail"}));
    EXPECT_FALSE(missionMarkersLink::currentlyInMission.get());
    EXPECT_TRUE(gameController::GamePlayOver.get());
    EXPECT_EQ(s.hud->screen, gameUIController::screenStates::Failed);
  }
}

// A linear failure is not held back by an earlier ending, in contrast to the open-world pair,
// where the first ending shuts out the next.
TEST_F(GameControllerTest, DrowningAfterALinearPassStillShowsTheFailurePanel) {
  GameScene s = Load(2);
  s.level->LevelPassed();
  s.level->LevelFailed(failiures::drowned);
  EXPECT_TRUE(s.failedPanel->activeSelf());
  EXPECT_EQ(s.failText->text, "Player is drowned !");
}

// Scene bindings carry the argument as text, so the enumerator's name is turned into the enum
// value during the call. Renaming an enumerator would break such bindings.
TEST_F(GameControllerTest, ReflectedLevelFailedTakesTheKindByName) {
  GameScene s = Load(2);
  std::string reason;
  ASSERT_TRUE(InvokeOp(s.level, "LevelFailed", Arg("timeFail"), reason)) << reason;
  EXPECT_EQ(s.failText->text, "Time is over !");
}

// The first ending wins: the repeated failure adds no second panel or jingle, and the pass that
// follows pays nothing. Time keeps running, unlike after a linear failure, which sets the scale to
// 0.
TEST_F(GameControllerTest, OpenWorldFailureShowsTheMarkersPanelOnceAndKeepsTime) {
  GameScene s = Load(4);
  missionMarkersLink::currentlyInMission = true;
  s.level->LevelFailed_openWorld();
  s.level->LevelFailed_openWorld();
  s.level->LevelPassed_openWorld();
  EXPECT_EQ(services.count("missionFailed_f"), 1);
  EXPECT_EQ(s.jingles->played, (std::vector<std::string>{"sound:fail"}));
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
  EXPECT_FALSE(missionMarkersLink::currentlyInMission.get());
  EXPECT_EQ(playerPrefz::getCash(), 0) << "the pass after the failure was refused";
}

// all_static_zero is what makes another ending possible in the same scene. Continue is not pressed
// here, so the mission stays 2 and pays its 200 twice, giving 400.
TEST_F(GameControllerTest, EnteringTheMarkerClearsTheEndingSoTheNextOneCounts) {
  GameScene s = Load(2);
  // Both counters get values other than their reset values of 0 and 100, so the reset is visible.
  s.level->enemyKilled = 7;
  s.level->enemyTotal = 3;
  s.level->LevelPassed_openWorld();
  s.level->all_static_zero();
  EXPECT_FALSE(gameController::GamePlayOver.get());
  EXPECT_EQ(s.level->enemyKilled, 0);
  EXPECT_EQ(s.level->enemyTotal, 100);
  s.level->LevelPassed_openWorld();
  EXPECT_EQ(playerPrefz::getCash(), 400);
}

TEST_F(GameControllerTest, ContinuePressedTwiceAdvancesTheMissionOnce) {
  GameScene s = Load(3);
  s.level->LevelPassed_openWorld();
  // Drops what the load and the pass recorded, leaving only the calls made by the two presses.
  services.clear();
  s.hud->openWorld_missionComplete();
  s.hud->openWorld_missionComplete();
  EXPECT_EQ(playerPrefz::getCurrentLevel(1), 4);
  // The event names the mission just finished, 3, although the stored mission has already moved on
  // to 4.
  EXPECT_EQ(services.countEvent("Mission_3_Complete"), 1);
  EXPECT_EQ(services.count("rearmMarkers"), 1);
  EXPECT_EQ(services.count("initialize_for_next_level"), 1);
  EXPECT_FALSE(gameController::pressOnlyOneTime.get());
}

// The order within each round matters: the reset lifts the previous ending, the pass opens the
// next level, and Continue advances the mission. Skipping the reset would have the second pass
// refused.
TEST_F(GameControllerTest, MissionsPassedOneAfterAnotherInOneSceneEachOpenTheNext) {
  GameScene s = Load(1);
  for (int mission = 1; mission <= 3; ++mission) {
    SCOPED_TRACE(mission);
    s.level->all_static_zero();  // entering the next marker
    s.level->LevelPassed_openWorld();
    EXPECT_EQ(playerPrefz::getOpenLevels(), mission + 1);
    s.hud->openWorld_missionComplete();
    EXPECT_EQ(playerPrefz::getCurrentLevel(1), mission + 1);
  }
}

TEST_F(GameControllerTest, ContinueAfterAFailureCleansUpAndOffersTheSameMissionAgain) {
  RecordingStages* stages = nullptr;
  SceneOptions options;
  // The hook captures the local pointer by reference and fills it while BuildGameScene runs, so
  // the pointer is usable only after that call.
  options.extra = [&stages](Engine& eng, std::vector<std::unique_ptr<SceneNode>>& roots, GameScene&) {
    auto missions = eng.CreateDetached("Missions");
    missions->AddComponent<level_completer_multi>();
    for (int i = 0; i < 3; ++i) {
      SceneNode* m = missions->CreateChild("Mission" + std::to_string(i + 1));
      auto* st = m->AddComponent<RecordingStages>();
      // Children follow mission order, so index 1 belongs to mission 2, the one being failed.
      if (i == 1) stages = st;
    }
    roots.push_back(std::move(missions));
  };
  GameScene s = Load(2, options);
  level_completer_multi::instance->Get()->Start1();
  s.level->LevelFailed_openWorld();
  services.clear();
  s.hud->openWorld_missionFailed();
  s.hud->openWorld_missionFailed();
  // Two presses, one cleanup. The mission is not advanced, so the player is offered number 2
  // again.
  EXPECT_EQ(stages->cleanups, 1);
  EXPECT_EQ(services.countEvent("Mission_2_Failed"), 1);
  EXPECT_EQ(services.count("rearmMarkers"), 1);
  EXPECT_EQ(services.count("initialize_for_next_level"), 1);
  EXPECT_EQ(playerPrefz::getCurrentLevel(1), 2);
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
}

TEST_F(GameControllerTest, EndingsAndResumesWorkWithoutAnyLinkedSubsystem) {
  // Removes the links the fixture made. The Recorder stays empty through load, pass and Continue,
  // while pay (100 + 5 * 50 = 350) and mission progress still work.
  UnlinkAll();
  GameScene s = Load(5);
  s.level->LevelPassed_openWorld();
  s.hud->openWorld_missionComplete();
  EXPECT_EQ(playerPrefz::getCurrentLevel(1), 6);
  EXPECT_EQ(playerPrefz::getCash(), 350);
  EXPECT_TRUE(services.calls.empty());
}

// Cash and open levels are settled by the controller itself, so they must not depend on a HUD. The
// failure panel too is switched on without one.
TEST_F(GameControllerTest, EndingsWithoutHudStillPayAndOpen) {
  GameScene s = Load(2, {.hud = false});
  s.level->LevelPassed();
  EXPECT_EQ(playerPrefz::getCash(), 200);
  EXPECT_EQ(playerPrefz::getOpenLevels(), 3);
  s.level->LevelFailed(failiures::healthFail);
  EXPECT_TRUE(s.failedPanel->activeSelf());
}

/// Kills the player through the character package, whose death hook reaches the controller.
void killPlayer(GameScene& s, bool respawn) {
  auto* body = s.player->AddComponent<ThirdPersonController>();
  // Must be set before the damage, because the character already counts as dead when ChangeHealth
  // returns.
  body->respawnOnDeath = respawn;
  body->ChangeHealth(-10000);
  // A failed ASSERT leaves only this helper; the calling test would carry on.
  ASSERT_TRUE(body->dead());
}

TEST_F(GameControllerTest, DeathWithoutRespawnFailsTheLevelFiveGameSecondsLater) {
  GameScene s = Load(2);
  killPlayer(s, false);
  // 4.9 s is just short of the five-second delay and the next 0.15 s crosses it. Until then the
  // world runs at full speed, and only the failure itself stops time.
  RunFor(e, 4.9);
  EXPECT_EQ(s.failText->text, "") << "not yet";
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
  RunFor(e, 0.15);
  EXPECT_EQ(s.failText->text, "Player is dead !");
  EXPECT_FLOAT_EQ(e.timeScale(), 0.f);
  EXPECT_TRUE(s.failedPanel->activeSelf());
  EXPECT_FALSE(services.bannerShown);
}

TEST_F(GameControllerTest, DeathWithRespawnDoesNotFailTheLevel) {
  GameScene s = Load(2);
  killPlayer(s, true);
  // Runs a second past the five-second delay, so a failure that had been scheduled would have
  // shown by now.
  RunFor(e, 6);
  EXPECT_FALSE(s.failedPanel->activeSelf());
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
}

// Only the player's death ends the level; an AI character killed with the same damage schedules
// nothing.
TEST_F(GameControllerTest, DeathOfAnAiCharacterIsNoFailure) {
  GameScene s = Load(2);
  auto* enemy = e.CreateNode("Enemy")->AddComponent<AIController>();
  enemy->ChangeHealth(-10000);
  RunFor(e, 6);
  EXPECT_FALSE(s.failedPanel->activeSelf());
}

// The delay counts game time. Three seconds with the scale at 0 use up none of the one-second
// wait, so the failure comes only after time runs again for the full second.
TEST_F(GameControllerTest, DelayedGameOverHoldsWhileTimeIsStopped) {
  GameScene s = Load(2);
  s.level->delayGameOver(1.f, failiures::timeFail);
  e.SetTimeScale(0);
  RunFor(e, 3);
  EXPECT_FALSE(s.failedPanel->activeSelf());
  e.SetTimeScale(1);
  RunFor(e, 1.05);
  EXPECT_EQ(s.failText->text, "Time is over !");
}

TEST_F(GameControllerTest, JinglePlaysAtThePlayerOnceKnown) {
  GameScene s = Load(1);
  // Differs from the player's position, so staying put and moving to the player can be told apart.
  s.jingles->node()->SetPosition({1, 2, 3});
  s.level->playFSound(0);
  EXPECT_EQ(s.jingles->node()->position(), glm::vec3(1, 2, 3)) << "before the player is known it stays put";
  // Assigned directly instead of waiting for the start routine to find the player.
  s.level->currentPlayer = s.player;
  s.level->playFSound(1);
  EXPECT_EQ(s.jingles->node()->position(), s.player->position());
  EXPECT_EQ(s.jingles->played, (std::vector<std::string>{"sound:fail", "sound:win"}));
  s.level->playFSound(2);
  s.level->playFSound(-1);
  EXPECT_EQ(s.jingles->played.size(), 2u) << "an index past the list plays nothing";
}

// The volume drops to 0.2 and returns to 0.8 after two seconds of game time; the checks fall at
// 1.9 s and 2.05 s.
TEST_F(GameControllerTest, SoundLowRecoversAfterTwoSeconds) {
  GameScene s = Load(1);
  s.level->soundLow();
  EXPECT_FLOAT_EQ(s.music->volume, 0.2f);
  RunFor(e, 1.9);
  EXPECT_FLOAT_EQ(s.music->volume, 0.2f);
  RunFor(e, 0.15);
  EXPECT_FLOAT_EQ(s.music->volume, 0.8f);
}

// One click is recorded for two calls, because the second comes after the switch is turned off.
TEST_F(GameControllerTest, ButtonSoundFollowsTheSoundSwitch) {
  GameScene s = Load(1);
  s.level->playButtonSound();
  statics_::sound = false;
  s.level->playButtonSound();
  EXPECT_EQ(s.click->played, (std::vector<std::string>{"sound:click"}));
}

TEST_F(GameControllerTest, KillCounterAndDelayedPass) {
  GameScene s = Load(3);
  s.level->setEnemyTotal(4);
  s.level->oneEnemyDown();
  s.level->oneEnemyDown();
  EXPECT_EQ(s.level->enemyTotal, 4);
  EXPECT_EQ(s.level->enemyKilled, 2);
  // The pass is asked for explicitly with 2 of 4 enemies down, so the kill count plays no part in
  // it. The checks at 1.4 s and 1.55 s bracket the 1.5 s delay.
  s.level->delayLevelComplete(1.5f);
  RunFor(e, 1.4);
  EXPECT_EQ(playerPrefz::getCash(), 0);
  RunFor(e, 0.15);
  EXPECT_EQ(playerPrefz::getCash(), 250);
}

TEST_F(GameControllerTest, InvokePassMessagesTheControllerNodeThenThePlayer) {
  GameScene s = Load(3);
  s.level->currentPlayer = s.player;
  const std::size_t logFrom = Log::Size();
  // LevelPassed is sent to two nodes. The controller's own node handles it and pays 250; the
  // player has no receiver, which only logs a warning.
  s.level->invokePass();
  EXPECT_EQ(playerPrefz::getCash(), 250);
  EXPECT_TRUE(Log::Contains("SendMessage LevelPassed has no receiver!", logFrom)) << "the player has none";
}

TEST_F(GameControllerTest, SetPositionMovesAndTurnsThePlayer) {
  GameScene s = Load(1);
  SceneNode* spot = e.CreateNode("Spot");
  spot->SetPosition({10, 1, -4});
  spot->SetEulerAngles({0, 90, 0});
  // The same call is made before and after the player is known, so the unchanged position (5, 0,
  // 7) shows that the first one did nothing.
  s.level->setPosition(spot);  // no player yet: nothing happens
  EXPECT_EQ(s.player->position(), glm::vec3(5, 0, 7));
  s.level->currentPlayer = s.player;
  s.level->setPosition(spot);
  EXPECT_EQ(s.player->position(), glm::vec3(10, 1, -4));
  EXPECT_NEAR(s.player->eulerAngles().y, 90.f, 1e-3);
}

}  // namespace
