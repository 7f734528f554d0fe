// The main menu's handlers, its switches and mixer levels, the addresses it opens, erase-all and
// the camera shots.
#include "game/core/playerPrefz.h"
#include "game/frontend/frontend_fixture.h"
#include "platform/engine/log.h"

using namespace campus;
using fronttest::MainScene;
using fronttest::Recorder;
using fronttest::RunFor;

namespace {

// Each test starts in the main scene with the menu up and an empty recorder. The members exist
// before SetUp runs, so the recorder is already plugged in while the scenes load, and linked
// follows rec because it holds a pointer to it.
class MainMenuTest : public ::testing::Test {
 protected:
  // Reaches the menu through the loading screen, as the game does. With no delay two frames are
  // enough, and the check on the scene index stops a test before it uses null pointers in s.
  void SetUp() override {
    // The log belongs to no single engine, so messages of an earlier test could otherwise satisfy
    // a Contains check.
    Log::Clear();
    fronttest::UseGame(e, s, {.delayToLoad = 0});
    e.Tick(fronttest::kFrame);
    e.Tick(fronttest::kFrame);
    ASSERT_EQ(e.activeSceneIndex(), 1);
    // Drops the calls made while the menu came up, such as the banner, so tests can compare the
    // complete lists.
    rec.clear();
  }
  // -999 lies far outside the levels used here, so a missing parameter fails the comparison and
  // does not pass for a level of 0.
  float level(SoundMixer* m, const char* p) const { return m->GetFloat(p).value_or(-999.f); }
  std::string musicPicture() const { return s.musicImage->sprite ? s.musicImage->sprite->name : "<none>"; }
  std::string soundPicture() const { return s.soundImage->sprite ? s.soundImage->sprite->name : "<none>"; }

  Engine e;
  Recorder rec;
  fronttest::Linked linked{&rec};
  MainScene s;
};

TEST_F(MainMenuTest, TypesDescribeTheirFieldsAndOperations) {
  const TypeInfo* menu = TypeRegistry::Find("mainMenu");
  ASSERT_NE(menu, nullptr);
  // Scenes refer to fields and operations by these strings, so the exact spelling matters, odd
  // ones included.
  for (const char* f : {"loadingPanel", "gameplayObjects", "PanelExit", "PanelMoreGames", "buttonSound", "MoreGamesURL",
                        "videoChannelURL", "socialNetworkURL", "microblogURL", "storeDetailsURL", "I_Music", "I_Sound",
                        "S_MusicOff", "S_SoundOff", "masterMixer", "ControllerMixer"})
    EXPECT_NE(menu->FindField(f), nullptr) << f;
  for (const char* op : {"playButton", "OpenMission", "OpenENventry", "ButtonSettings", "music", "soundFX", "ButtonExit",
                         "ButtonYes_Exit", "ButtonNo_Exit", "ButtonMoreGames", "ButtonYes_MoreGames", "ButtonRate",
                         "SoicalMediaButtonClick", "buttonDeleteALL", "crossShow", "showIntersitialMainMenu",
                         "playButtonSound", "SetMusic", "SetFX", "SetControllerMaster", "refreshSwitches", "storePageURL"})
    EXPECT_NE(menu->FindOp(op), nullptr) << op;
  const TypeInfo* shots = TypeRegistry::Find("cameraTransitionsMainMenu");
  ASSERT_NE(shots, nullptr);
  EXPECT_NE(shots->FindField("time"), nullptr);
}

TEST_F(MainMenuTest, StartingHidesTheMenuLoadingPanelAndSetsTheSwitches) {
  EXPECT_FALSE(s.menuLoading->activeSelf());
  EXPECT_EQ(musicPicture(), "music");
  EXPECT_EQ(level(s.master, "vM"), 0);
  EXPECT_EQ(level(s.master, "vFX"), 0);
  // The controller mixer is built at 0, so a level of 5 shows that the menu set it on starting.
  // Its "on" level differs from the master's 0.
  EXPECT_EQ(level(s.controller, "Master"), 5);
}

TEST_F(MainMenuTest, CreatingTheMenuShowsTheBanner) {
  // Cleared once more so that the count covers only the menu created by the next call.
  rec.clear();
  s.flow->mainMenuButton();
  e.Tick(fronttest::kFrame);
  EXPECT_EQ(rec.count("showBanner"), 1);
}

TEST_F(MainMenuTest, MusicOffAndOnLogsBothAndEndsAtZero) {
  s.menu->music();
  EXPECT_FALSE(statics_::music.get());
  EXPECT_EQ(level(s.master, "vM"), -80);
  EXPECT_EQ(musicPicture(), "musicOff");
  s.menu->music();
  EXPECT_TRUE(statics_::music.get());
  // The event carries the state after the press. Music starts on, so the first press logs False.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"settings_music_False", "settings_music_True"}));
  EXPECT_EQ(level(s.master, "vM"), 0);
  EXPECT_EQ(musicPicture(), "music");
  EXPECT_EQ(level(s.master, "vFX"), 0) << "music leaves the effects alone";
}

// One switch drives two mixers with different "on" levels: vFX goes between 0 and -80, the
// controller's Master between 5 and -80.
TEST_F(MainMenuTest, SoundEffectsSwitchBothMixers) {
  s.menu->soundFX();
  EXPECT_FALSE(statics_::sound.get());
  EXPECT_EQ(level(s.master, "vFX"), -80);
  EXPECT_EQ(level(s.controller, "Master"), -80);
  EXPECT_EQ(soundPicture(), "soundOff");
  s.menu->soundFX();
  EXPECT_EQ(level(s.master, "vFX"), 0);
  EXPECT_EQ(level(s.controller, "Master"), 5);
  EXPECT_EQ(soundPicture(), "sound");
  EXPECT_EQ(rec.events, (std::vector<std::string>{"settings_sound_False", "settings_sound_True"}));
}

TEST_F(MainMenuTest, SwitchesStartFromTheRunsValues) {
  // Both switches are class-level and survive a scene load, so the new menu has to take its
  // pictures and levels from them.
  statics_::music = false;
  statics_::sound = false;
  // Loads the main scene again. The provider refills s on the way, so s.menu below is the new
  // menu, not the one from SetUp.
  s.flow->mainMenuButton();
  e.Tick(fronttest::kFrame);
  e.Tick(fronttest::kFrame);
  EXPECT_EQ(musicPicture(), "musicOff");
  EXPECT_EQ(soundPicture(), "soundOff");
  EXPECT_EQ(level(s.master, "vM"), -80);
  EXPECT_EQ(level(s.controller, "Master"), -80);
  // The menu is given only the "off" pictures. It must remember the "on" picture from the image
  // before replacing it, even when it starts with music off.
  s.menu->music();
  EXPECT_EQ(musicPicture(), "music") << "the scene's own picture comes back";
}

TEST_F(MainMenuTest, VolumeOperationsSetTheNamedParameters) {
  s.menu->SetMusic(-12);
  s.menu->SetFX(-20);
  s.menu->SetControllerMaster(3);
  EXPECT_EQ(level(s.master, "vM"), -12);
  EXPECT_EQ(level(s.master, "vFX"), -20);
  EXPECT_EQ(level(s.controller, "Master"), 3);

  s.menu->ControllerMixer = s.master;  // a mixer without "Master"
  // Writing a parameter the mixer lacks is reported in the log with the mixer's and the
  // parameter's name.
  s.menu->SetControllerMaster(1);
  EXPECT_TRUE(Log::Contains("mainMenu: mixer master exposes no parameter Master"));
}

// Handlers whose whole effect is on ads, analytics and cross-promotion.
struct HandlerCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything and reach the
  // menu only through their argument.
  void (*press)(mainMenu&);
  // The complete list of service calls in the order they must happen. An empty list means that no
  // call may be made.
  std::vector<std::string> calls;
  std::vector<std::string> events;
};

// Takes SetUp and the scene from MainMenuTest, so every case presses its button in a fresh game.
class MenuHandlerTest : public MainMenuTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(MenuHandlerTest, MakesItsServiceCalls) {
  const HandlerCase c = GetParam();
  c.press(*s.menu);
  EXPECT_EQ(rec.calls, c.calls);
  EXPECT_EQ(rec.events, c.events);
}

// The order inside a row matters: ButtonExit hides the icons before it asks for the interstitial,
// while the other rows with both ask first. crossShow(true) hides before it shows. The last
// argument names the cases, and those names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Handlers, MenuHandlerTest,
    ::testing::Values(
        HandlerCase{"OpenMission", [](mainMenu& m) { m.OpenMission(); }, {"interstitial:Location1", "HideIcons"}, {}},
        HandlerCase{"OpenENventry", [](mainMenu& m) { m.OpenENventry(); }, {"interstitial:Location2", "HideIcons"}, {}},
        HandlerCase{"ButtonSettings", [](mainMenu& m) { m.ButtonSettings(); }, {"interstitial:Settings", "HideIcons"},
                    {"settings_btn_click"}},
        HandlerCase{"ButtonExit", [](mainMenu& m) { m.ButtonExit(); }, {"HideIcons", "interstitial:Quit"}, {"exit_btn_click"}},
        HandlerCase{"ButtonNo_Exit", [](mainMenu& m) { m.ButtonNo_Exit(); }, {"HideIcons", "ShowIcons:MainMenu"},
                    {"exit_button_no"}},
        HandlerCase{"ButtonMoreGames", [](mainMenu& m) { m.ButtonMoreGames(); }, {}, {"moregames_btn_click"}},
        HandlerCase{"ButtonRate", [](mainMenu& m) { m.ButtonRate(); }, {}, {"rateus_btn_click"}},
        HandlerCase{"crossShowTrue", [](mainMenu& m) { m.crossShow(true); }, {"HideIcons", "ShowIcons:MainMenu"}, {}},
        HandlerCase{"crossShowFalse", [](mainMenu& m) { m.crossShow(false); }, {"HideIcons"}, {}},
        HandlerCase{"showIntersitialMainMenu", [](mainMenu& m) { m.showIntersitialMainMenu(); }, {"interstitial:MainMenu"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, HandlersSkipAbsentServices) {
  // Empties the links while the recorder lives on. Its lists staying empty and the panels still
  // changing show that the handlers skip the services but do the rest of their work.
  coreLink<adsLink>::Provide(nullptr);
  coreLink<analyticsLink>::Provide(nullptr);
  coreLink<crossPromoLink>::Provide(nullptr);
  s.menu->ButtonExit();
  s.menu->ButtonSettings();
  s.menu->music();
  s.menu->playButton();
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_TRUE(rec.events.empty());
  EXPECT_TRUE(s.exitPanel->activeSelf());
  EXPECT_TRUE(s.world->activeSelf());
}

TEST_F(MainMenuTest, ExitPanelOpensAndClosesAndYesQuits) {
  s.menu->ButtonExit();
  EXPECT_TRUE(s.exitPanel->activeSelf());
  s.menu->ButtonNo_Exit();
  EXPECT_FALSE(s.exitPanel->activeSelf());
  // Opening the panel and answering No must not request a quit; only Yes does. The device just
  // notes the request, so the test can go on.
  EXPECT_FALSE(e.device.quitRequested);
  s.menu->ButtonYes_Exit();
  EXPECT_TRUE(e.device.quitRequested);
  EXPECT_EQ(rec.events.back(), "exit_button_yes");
}

TEST_F(MainMenuTest, RateAndMoreGamesOpenAddressesOnlyOnAndroid) {
  s.menu->ButtonMoreGames();
  EXPECT_TRUE(s.moreGamesPanel->activeSelf());
  s.menu->ButtonYes_MoreGames();
  s.menu->ButtonRate();
  // Yes closes the panel on other platforms too; only the opening of the address depends on
  // Android.
  EXPECT_FALSE(s.moreGamesPanel->activeSelf());
  EXPECT_TRUE(e.device.openedUrls.empty());

  e.device.platform = RuntimePlatform::Android;
  e.device.packageIdentifier = "com.maker.campus";
  s.menu->ButtonYes_MoreGames();
  s.menu->ButtonRate();
  EXPECT_EQ(e.device.openedUrls,
            (std::vector<std::string>{"https://example.com/more", "market://details?id=com.maker.campus"}));
  // The package name is appended as a query. An address without one gets "?id=", and one that
  // already has a query, like this, gets "&id=".
  s.menu->storeDetailsURL = "https://store.example.com/apps/details?hl=en";
  EXPECT_EQ(s.menu->storePageURL(), "https://store.example.com/apps/details?hl=en&id=com.maker.campus");
}

TEST_F(MainMenuTest, SocialButtonsOpenTheMakersPages) {
  // 0, 1 and 2 stand for the video channel, the social network and the microblog. 3 and -1 lie
  // just outside that range and must open nothing.
  for (int id : {0, 1, 2, 3, -1}) s.menu->SoicalMediaButtonClick(id);
  EXPECT_EQ(e.device.openedUrls, (std::vector<std::string>{"https://video.example.com/maker", "https://social.example.com/maker",
                                                            "https://blog.example.com/maker"}));
  // With an empty address the button opens nothing, so the count stays at 3, and the log names the
  // menu's node and the field to fill in.
  s.menu->microblogURL.clear();
  s.menu->SoicalMediaButtonClick(2);
  EXPECT_EQ(e.device.openedUrls.size(), 3u);
  EXPECT_TRUE(Log::Contains("mainMenu: /MenuRoot/Menu has no address in microblogURL"));
}

TEST_F(MainMenuTest, ButtonSoundPlaysOnlyWhileEffectsAreOn) {
  s.menu->playButtonSound();
  EXPECT_EQ(s.click->played.size(), 1u);
  // The sound button's click follows the effects switch, so with effects off the count stays at 1.
  statics_::sound = false;
  s.menu->playButtonSound();
  EXPECT_EQ(s.click->played.size(), 1u);
}

TEST_F(MainMenuTest, EraseAllReturnsToTheLoadingScreenAndTheFirstRunState) {
  KeyValueStore& store = e.Store();
  // Sets values that differ from those of a first run, so that both the erasing and the new
  // defaults can be seen.
  playerPrefz::setCash(900);
  playerPrefz::setOpenLevels(7);
  playerPrefz::setCurrentLevel(1, 7);
  store.SetInt("PauseMenu (ui_new_pause)firstTym", 10);
  s.menu->buttonDeleteALL();
  // The store is empty as soon as the call returns. The change of scene only comes with the next
  // frame.
  EXPECT_TRUE(store.Keys().empty());
  e.Tick(fronttest::kFrame);
  ASSERT_EQ(e.activeSceneIndex(), 0);
  // The loading screen has written the first-run values again: the open levels and the current
  // level are back to 1 from 7. Cash and the pause menu's mark are not among them and stay absent.
  EXPECT_EQ(store.GetInt("initOnce"), 100);
  EXPECT_EQ(store.GetInt("OPENLEVELS"), 1);
  EXPECT_EQ(store.GetInt("CURRENTLEVEL1"), 1);
  EXPECT_FALSE(store.HasKey("CASH"));
  EXPECT_FALSE(store.HasKey("PauseMenu (ui_new_pause)firstTym"));
  // With no loading delay one more frame leads back to the main scene, where the menu is shown.
  e.Tick(fronttest::kFrame);
  EXPECT_EQ(e.activeSceneIndex(), 1);
  EXPECT_TRUE(s.menuRoot->activeSelf());
}

TEST_F(MainMenuTest, CameraShotsCycleEveryFiveSeconds) {
  // Gives the index of the one visible shot, -1 for none and -2 for several, so two shots
  // overlapping at a change would fail the test.
  auto shown = [&] {
    SceneNode* shots = s.shots->node();
    int index = -1;
    for (int i = 0; i < shots->childCount(); ++i)
      if (shots->GetChild(i)->activeSelf()) index = index == -1 ? i : -2;
    return index;
  };
  // Seconds since the first shot was shown, and the shot expected then.
  const double start = e.time.unscaledTime;
  struct Moment {
    double at;
    int shot;
  };
  // Each change is checked 0.1 s before and after it is due, six frames on either side. The last
  // moment shows the step from shot 2 back to 0.
  for (Moment m : {Moment{0, 0}, Moment{4.9, 0}, Moment{5.1, 1}, Moment{9.9, 1}, Moment{10.1, 2}, Moment{14.9, 2},
                   Moment{15.1, 0}}) {
    // Runs only the time still missing from the moment, measured on the engine's clock, so
    // rounding to whole frames does not add up over the seven steps.
    RunFor(e, m.at - (e.time.unscaledTime - start));
    EXPECT_EQ(shown(), m.shot) << "at " << m.at << " s";
  }

  // The next shot is class-level: a menu shown again goes on from it.
  s.flow->mainMenuButton();
  // Two frames bring up the new menu. Shot 0 was the last one shown, so it goes on with 1 and does
  // not start again at 0.
  e.Tick(fronttest::kFrame);
  e.Tick(fronttest::kFrame);
  EXPECT_EQ(shown(), 1);
}

}  // namespace
