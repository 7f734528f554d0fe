// The HUD: creation states, panels, pause / resume / map with their time scales, the result and
// main-menu buttons, the failure message, auto-fire and the service calls.
#include "game/core/core_fixture.h"

using namespace campus;
using namespace coretest;

namespace {

// Fixture shared by the HUD tests. The Recorder keeps every service call in order and also the
// resulting banner and icon state, so a test can check both the sequence and where it ends. Tests
// clear it after the scene is built when they compare exact sequences, since creating the HUD
// makes calls of its own.
class HudTest : public ::testing::Test {
 protected:
  Engine e;
  Recorder services;
  LinkedServices linked{&services};

  GameScene Load(SceneOptions options = {}) {
    playerPrefz::onceInADevice();
    return BuildGameScene(e, options);
  }
  // Reads each node's own active flag in list order, so one comparison covers a whole group of
  // panels and also catches a panel left on by mistake.
  static std::vector<bool> shown(const std::vector<SceneNode*>& nodes) {
    std::vector<bool> out;
    for (SceneNode* n : nodes) out.push_back(n->activeSelf());
    return out;
  }
};

// Creation sets the time scale itself in both modes. The objective panel uses 0.00001, nearly
// stopped but not zero, and play uses 1.
TEST_F(HudTest, CreationOpensOnPlayOrOnTheObjectivePanel) {
  struct Case {
    bool fromObjective;
    float timeScale;
    bool objectiveShown, controlsShown;
    gameUIController::screenStates screen;
  };
  const Case cases[] = {{false, 1.f, false, true, gameUIController::screenStates::Playing},
                        {true, 0.00001f, true, false, gameUIController::screenStates::Objective}};
  for (const Case& c : cases) {
    Engine fresh;
    // Neither expected value is 0.5, so a HUD that left the scale alone would fail both rows.
    fresh.SetTimeScale(0.5f);
    GameScene s = BuildGameScene(fresh, {.startFromObjective = c.fromObjective});
    EXPECT_FLOAT_EQ(fresh.timeScale(), c.timeScale);
    EXPECT_EQ(s.objectivePanel->activeSelf(), c.objectiveShown);
    EXPECT_EQ(s.controls[0]->activeSelf(), c.controlsShown);
    EXPECT_EQ(s.controls[1]->activeSelf(), c.controlsShown);
    EXPECT_EQ(s.hud->screen, c.screen);
  }
}

// Leaving the panel has to bring the scale back from 0.00001 to 1; otherwise the controls would
// appear over a world that hardly moves.
TEST_F(HudTest, OkLeavesTheObjectivePanelForPlay) {
  GameScene s = Load({.startFromObjective = true});
  s.hud->OK();
  EXPECT_FALSE(s.objectivePanel->activeSelf());
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
  EXPECT_TRUE(s.controls[0]->activeSelf());
  EXPECT_TRUE(s.pauseBtn->activeSelf());
  EXPECT_EQ(s.hud->screen, gameUIController::screenStates::Playing);
}

TEST_F(HudTest, HideShowPanelsOneWithFourPanelsLeavesTheIconsHidden) {
  GameScene s = Load();
  services.clear();
  s.hud->hideShowPanels(1);
  EXPECT_EQ(shown(s.panels), (std::vector<bool>{false, true, false, false}));
  // The order decides the outcome: ShowIcons is followed by two more HideIcons calls, and the last
  // call wins, so the icons end up hidden although they were asked for.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"hideBanner", "HideIcons", "HideIcons", "ShowIcons:GamePlay",
                                                      "HideIcons", "HideIcons"}));
  EXPECT_FALSE(services.iconsShown);
}

TEST_F(HudTest, HideShowPanelsOtherIndicesShowTheirPanelAndTheIcons) {
  struct Case {
    int num;
    std::vector<bool> panels;
    bool iconsShown;
  };
  // Indices 10 and 100 match none of the four panels, so they act as "hide everything": all panels
  // off and the icons hidden. Indices 0 and 3 show their own panel and keep the icons.
  const Case cases[] = {{3, {false, false, false, true}, true},
                        {0, {true, false, false, false}, true},
                        {10, {false, false, false, false}, false},
                        {100, {false, false, false, false}, false}};
  for (const Case& c : cases) {
    Engine fresh;
    Recorder rec;
    LinkedServices link(&rec);
    GameScene s = BuildGameScene(fresh);
    // Switching on every panel first makes the hiding of the others visible, not just the showing
    // of one.
    for (SceneNode* p : s.panels) p->SetActive(true);
    s.hud->hideShowPanels(c.num);
    EXPECT_EQ(shown(s.panels), c.panels) << c.num;
    EXPECT_EQ(rec.iconsShown, c.iconsShown) << c.num;
    EXPECT_FALSE(rec.bannerShown) << c.num;
  }
}

TEST_F(HudTest, WinShowsPanelOneWhateverOrderPassIs) {
  struct Case {
    int orderPass;
    std::vector<bool> panels;
  };
  // Panel 1 appears in both rows. With orderPass 2, panel 2 is shown in addition to it, not in its
  // place.
  const Case cases[] = {{1, {false, true, false, false}}, {2, {false, true, true, false}}};
  for (const Case& c : cases) {
    Engine fresh;
    Recorder rec;
    LinkedServices link(&rec);
    GameScene s = BuildGameScene(fresh);
    s.hud->orderPass = c.orderPass;
    s.hud->win();
    EXPECT_EQ(shown(s.panels), c.panels) << c.orderPass;
    EXPECT_FALSE(s.controls[0]->activeSelf());
    // win() asks for the icons itself after switching panels, so they end up visible here,
    // although hideShowPanels(1) alone leaves them hidden.
    EXPECT_TRUE(rec.iconsShown);
    EXPECT_FALSE(rec.bannerShown);
    EXPECT_FLOAT_EQ(fresh.timeScale(), 1.f) << "a win does not touch time";
    EXPECT_EQ(s.hud->screen, gameUIController::screenStates::Complete);
  }
}

TEST_F(HudTest, PauseStopsTimeShowsThePanelAndTheInterstitial) {
  GameScene s = Load();
  // Creation has already made service calls; without clearing, the event comparison and the
  // interstitial count would include whatever it recorded.
  services.clear();
  s.hud->pauseButton();
  EXPECT_FLOAT_EQ(e.timeScale(), 0.f);
  EXPECT_FALSE(s.pauseBtn->activeSelf());
  EXPECT_FALSE(s.miniMap->activeSelf());
  EXPECT_FALSE(s.controls[0]->activeSelf());
  EXPECT_TRUE(s.pausePanel->activeSelf());
  EXPECT_EQ(services.events, (std::vector<std::string>{"Pause_btn_click"}));
  EXPECT_EQ(services.count("interstitial:Pause"), 1);
  EXPECT_TRUE(services.iconsShown);
  EXPECT_EQ(s.hud->screen, gameUIController::screenStates::Paused);

  // Cleared again so that the four calls expected below belong to the resume alone.
  services.clear();
  s.hud->resumeButtonPausePanel();
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
  EXPECT_FALSE(s.pausePanel->activeSelf());
  EXPECT_TRUE(s.pauseBtn->activeSelf());
  EXPECT_TRUE(s.miniMap->activeSelf());
  EXPECT_TRUE(s.controls[0]->activeSelf());
  // The banner is asked for first; the panel switch that follows hides it again.
  EXPECT_EQ(services.calls,
            (std::vector<std::string>{"showBanner", "playerDamgToggle:true", "hideBanner", "HideIcons"}));
  EXPECT_FALSE(services.iconsShown);
  EXPECT_EQ(s.hud->screen, gameUIController::screenStates::Playing);
}

TEST_F(HudTest, MapSlowsTheWorldHalfAGameSecondAfterItOpens) {
  GameScene s = Load();
  services.clear();
  s.hud->MapButton();
  // Player damage is switched off before anything else happens, as the world goes on at full speed
  // while the map opens.
  EXPECT_EQ(services.calls.front(), "playerDamgToggle:false");
  EXPECT_EQ(services.events, (std::vector<std::string>{"Map_btn_click"}));
  EXPECT_EQ(shown(s.mapThings), (std::vector<bool>{true, true}));
  EXPECT_EQ(shown(s.panels), (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(s.controls[0]->activeSelf());
  EXPECT_EQ(s.hud->screen, gameUIController::screenStates::Map);
  EXPECT_TRUE(s.minimapView->fullScreen);
  // The checks at 0.45 s and 0.55 s bracket the half-second wait, after which the scale falls to
  // 0.035.
  RunFor(e, 0.45);
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f) << "the slow-down waits 0.5 s at full speed";
  RunFor(e, 0.1);
  EXPECT_FLOAT_EQ(e.timeScale(), 0.035f);

  s.hud->resumeButton();
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
  EXPECT_EQ(shown(s.mapThings), (std::vector<bool>{false, false}));
  EXPECT_TRUE(s.controls[0]->activeSelf());
  EXPECT_TRUE(s.miniMap->activeSelf());
  EXPECT_FALSE(s.minimapView->fullScreen) << "back to the small view";

  // The map is opened a second time to show that pauseB_After also returns the minimap to its
  // small view, as resumeButton does.
  s.hud->MapButton();
  s.hud->pauseB_After();
  EXPECT_FALSE(s.minimapView->fullScreen);
}

// The slow-down is still pending when the map closes at 0.2 s. If resuming did not cancel it, it
// would fire 0.3 s later and leave the player in the open world at a scale of 0.035.
TEST_F(HudTest, ResumeWithinHalfASecondOfTheMapCancelsTheSlowDown) {
  GameScene s = Load();
  s.hud->MapButton();
  RunFor(e, 0.2);
  s.hud->resumeButton();
  RunFor(e, 1);
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
}

TEST_F(HudTest, MainMenuConfirmationOpensPanelThreeAndNoGoesBack) {
  GameScene s = Load();
  s.hud->pauseButton();
  s.hud->MainMenuButton();
  EXPECT_EQ(shown(s.panels), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(s.hud->screen, gameUIController::screenStates::ConfirmMainMenu);
  // The world was already stopped by the pause, and opening the confirmation must not start it
  // again.
  EXPECT_FLOAT_EQ(e.timeScale(), 0.f) << "unchanged";
  s.hud->confirmationToMain_no();
  EXPECT_EQ(shown(s.panels), (std::vector<bool>{false, false, false, false}));
  // Answering no returns to the pause screen, not to play, so the game stays stopped.
  EXPECT_EQ(s.hud->screen, gameUIController::screenStates::Paused);
  // This operation and MainMenuButton differ only in the case of the first letter, and scenes can
  // bind either, so both names have to stay.
  s.hud->mainMenuButton();
  services.clear();
  s.hud->confirmationToMain_yes();
  EXPECT_FALSE(s.pausePanel->activeSelf());
  // The banner and the interstitial are requested before the main-menu call is handed to the scene
  // flow.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"showBanner", "interstitial:HomeBtn", "mainMenuButton",
                                                      "HideIcons"}));
}

TEST_F(HudTest, RestartGoesThroughTheSceneFlow) {
  GameScene s = Load();
  services.clear();
  s.hud->restartButton();
  // The HUD does not load a scene here: after the interstitial and the banner it hands the restart
  // to the linked service, so the order of these calls is the whole result.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"interstitial:RetryBtn", "HideIcons", "showBanner",
                                                      "restartGameButton"}));
  EXPECT_EQ(services.events, (std::vector<std::string>{"Restart_btn_click"}));
}

TEST_F(HudTest, NextLevelReloadsTheActiveSceneAfterFreeingMemory) {
  GameScene s;
  // The provider refills s on each load, so after the reload s.hud and s.level refer to the new
  // scene.
  UseGameSceneProvider(e, s);
  playerPrefz::setCurrentLevel(1, 3);
  ASSERT_TRUE(e.LoadSceneNow(0));
  // Taken before the reload because s.hud will be overwritten; this Ref is the only way left to
  // see that the old HUD is gone.
  Ref<gameUIController> first(s.hud);
  s.level->LevelPassed();
  services.clear();
  s.hud->nextLevelButton();
  // Both counters are checked before the tick that swaps the scenes, so the memory is freed first
  // and the reload follows.
  EXPECT_EQ(e.unloadUnusedAssetsCalls, 1);
  EXPECT_EQ(e.garbageCollections, 1);
  EXPECT_EQ(services.calls.front(), "interstitial:Level_Start");
  EXPECT_EQ(services.events, (std::vector<std::string>{"Next_btn_click"}));
  e.Tick(kFrame);
  EXPECT_FALSE(first) << "the scene was loaded again";
  ASSERT_TRUE(gameUIController::instance->Get());
  // A linear pass opens mission 4 but does not advance the stored one, so the reload comes back to
  // 3, and the new load clears the ending left by the pass.
  EXPECT_EQ(s.level->currentLevel, 3) << "from the stored, unadvanced mission";
  EXPECT_FALSE(gameController::GamePlayOver.get());
}

TEST_F(HudTest, FailureMessageFindsTheLabelByNameWhenNotSet) {
  GameScene s = Load();
  s.failedPanel->SetActive(true);
  // With no label assigned, the call has to search by name. It then keeps the node it found in
  // TextFailMessage, which the last check confirms.
  ASSERT_FALSE(s.hud->TextFailMessage);
  s.hud->setTextFailMessage("Time is over !");
  EXPECT_EQ(s.failText->text, "Time is over !");
  EXPECT_EQ(s.hud->TextFailMessage.Get(), s.failText->node());
}

TEST_F(HudTest, FailureMessageWithoutAnyLabelLeavesTheRestOfTheDisplay) {
  GameScene s = Load();
  // Removed at once, not at the next tick, so the search inside timeFail finds nothing. The
  // missing label must not stop the controls from being hidden or the icons from being shown.
  e.DestroyImmediate(s.failText->node());
  s.hud->timeFail();
  EXPECT_FALSE(s.controls[0]->activeSelf());
  EXPECT_TRUE(services.iconsShown);
}

// AUTO_FIRE is a static, so it outlives the HUD that set it; a new HUD reads it and draws the
// button to match. Off shows the fire button with the autoFire2 sprite, on hides it and uses
// autoFire1. Only a relaunch puts it back to off.
TEST_F(HudTest, AutoFireSurvivesASceneReloadButNotARelaunch) {
  GameScene s;
  UseGameSceneProvider(e, s);
  ASSERT_TRUE(e.LoadSceneNow(0));
  e.Tick(kFrame);
  EXPECT_TRUE(s.fireButton->activeSelf());
  EXPECT_EQ(s.autoFireButton->GetComponent<ImageWidget>()->sprite.Get(), s.hud->autoFire2.Get());

  s.hud->autoFireFunction();
  EXPECT_TRUE(statics_::AUTO_FIRE.get());
  EXPECT_FALSE(s.fireButton->activeSelf());
  EXPECT_EQ(s.autoFireButton->GetComponent<ImageWidget>()->sprite.Get(), s.hud->autoFire1.Get());

  // Unlike LoadSceneNow, this load is carried out by the ticks that follow, so the new HUD can be
  // checked only after them.
  e.LoadScene(0);
  e.Tick(kFrame);
  e.Tick(kFrame);
  EXPECT_FALSE(s.fireButton->activeSelf()) << "the toggle starts on after a reload";
  EXPECT_EQ(s.autoFireButton->GetComponent<ImageWidget>()->sprite.Get(), s.hud->autoFire1.Get());

  ASSERT_TRUE(e.Relaunch());
  e.Tick(kFrame);
  EXPECT_FALSE(statics_::AUTO_FIRE.get());
  EXPECT_TRUE(s.fireButton->activeSelf()) << "and off after an app restart";
}

TEST_F(HudTest, TimeTextShowsTheCountdownsWholeSeconds) {
  GameScene s = Load();
  // Written after the scene is built; the label takes the value over during the next tick.
  timeController::timeI = 42;
  e.Tick(kFrame);
  EXPECT_EQ(s.timeText->text, "42");
}

// The existence of a cutscene is judged by whether a cutscenesLink is plugged in. The same button
// does nothing before that and raises the scale to 1.5 afterwards.
TEST_F(HudTest, SkipSpeedsUpOnlyWhileACutsceneExists) {
  GameScene s = Load();
  s.hud->skipButton();
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
  testsupport::Plugged<cutscenesLink> withCutscene(&services);
  s.hud->skipButton();
  EXPECT_FLOAT_EQ(e.timeScale(), 1.5f);
}

TEST_F(HudTest, SmallOperationsSetTheirWidgets) {
  GameScene s = Load();
  SceneNode* action = e.CreateNode("Action");
  // Starts inactive so that the first actionHideShow(true) has something to change.
  action->SetActive(false);
  s.hud->actionButton = action;
  s.hud->actionHideShow(true);
  EXPECT_TRUE(action->activeSelf());
  s.hud->actionHideShow(false);
  s.hud->showActionButton();
  EXPECT_TRUE(action->activeSelf());
  s.hud->hideControls_DIALS();
  EXPECT_EQ(shown(s.controls), (std::vector<bool>{false, false}));
  s.hud->showControls_DIALS();
  EXPECT_EQ(shown(s.controls), (std::vector<bool>{true, true}));
  s.hud->setRewardText("12");
  s.hud->setMissionEndText("Title");
  EXPECT_EQ(s.rewardText->text, "12");
  EXPECT_EQ(s.missionEndText->text, "Title");
  auto* objective = e.CreateNode("Objective")->AddComponent<TextLabel>();
  s.hud->objectiveText = objective;
  s.hud->setObjectiveText("Beat the bullies");
  EXPECT_EQ(objective->text, "Beat the bullies");
}

TEST_F(HudTest, ScreensChangeWithoutAnyService) {
  // Unlinked before the scene is built, so creation also runs without services. Pausing must still
  // stop time, and the later buttons must bring it back to 1.
  UnlinkAll();
  GameScene s = Load();
  s.hud->pauseButton();
  EXPECT_FLOAT_EQ(e.timeScale(), 0.f);
  EXPECT_TRUE(s.pausePanel->activeSelf());
  s.hud->resumeButtonPausePanel();
  s.hud->restartButton();
  s.hud->openWorld_missionFailed_andToMain();
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
  EXPECT_TRUE(services.calls.empty());
}

TEST_F(HudTest, SecondHudDestroysItsOwnNode) {
  GameScene s = Load();
  SceneNode* other = e.CreateNode("OtherCanvas");
  other->AddComponent<gameUIController>();
  Ref<SceneNode> gone(other);
  // Checked before the tick, so the second HUD never takes over the instance, not even for the
  // frame in which its node still exists.
  EXPECT_EQ(gameUIController::instance->Get(), s.hud);
  e.Tick(kFrame);
  EXPECT_FALSE(gone);
}

TEST_F(HudTest, ButtonsReachTheHudByName) {
  GameScene s = Load();
  SceneNode* pause = e.CreateNode("Pause");
  auto* button = pause->AddComponent<ButtonWidget>();
  // The binding holds a target, an operation name and an argument list, just as a scene would
  // store it; Press looks the name up at run time.
  button->onClick.calls.push_back({Ref<Object>(s.hud), "pauseButton", {}});
  EXPECT_TRUE(button->Press());
  EXPECT_FLOAT_EQ(e.timeScale(), 0.f);
  // Because scenes refer to these operations by text, renaming or unregistering one still compiles
  // and leaves its button dead. This list is what notices, so a new bindable operation belongs
  // here too.
  for (const char* op : {"OK", "resumeButton", "resumeButtonPausePanel", "MapButton", "MainMenuButton",
                         "mainMenuButton", "confirmationToMain_yes", "confirmationToMain_no", "restartButton",
                         "nextLevelButton", "openWorld_missionComplete", "openWorld_missionFailed",
                         "openWorld_missionFailed_andToMain", "autoFireFunction", "skipButton", "showActionButton",
                         "hideControls_DIALS", "showControls_DIALS", "win", "timeFail", "healthFail", "drownFail",
                         "hideControls", "showControls", "pauseB_After", "timeScl0"})
    EXPECT_NE(gameUIController::StaticType().FindOp(op), nullptr) << op;
  // These operations need a value from the binding, so being registered is not enough: they must
  // also declare an argument kind.
  for (const char* op : {"setObjectiveText", "setRewardText", "setMissionEndText", "setTextFailMessage",
                         "hideShowPanels", "actionHideShow", "autoFireF2"})
    EXPECT_NE(gameUIController::StaticType().FindOp(op)->argKind, ArgKind::None) << op;
}

}  // namespace
