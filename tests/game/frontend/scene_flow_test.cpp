// The loading screen and the main scene flow: first-run initialisation, the delayed load, the
// choice between menu and world, and every reload with its flags, panel and clean-up.
#include "game/core/gameUIController.h"
#include "game/core/playerPrefz.h"
#include "platform/packages/minimap.h"
#include "game/frontend/frontend_fixture.h"
#include "platform/engine/log.h"

using namespace campus;
using fronttest::GameOptions;
using fronttest::MainScene;
using fronttest::Recorder;
using fronttest::RunFor;

namespace {

// Unlike a fixture that boots in SetUp, this one leaves the start to each test, so a test can seed
// the store, pick a delay or look at the loading screen before the main scene exists.
class SceneFlowTest : public ::testing::Test {
 protected:
  void SetUp() override { campus::Log::Clear(); }
  Engine e;
  Recorder rec;
  fronttest::Linked linked{&rec};
  MainScene s;

  // From the loading screen onto the main scene.
  void Boot(GameOptions options = {.delayToLoad = 0}) {
    // UseGame already runs the first-run initialisation, so anything a test wants in the store
    // must be written before Boot. The extra 0.05 s carries the clock past the delay, whatever its
    // length.
    fronttest::UseGame(e, s, options);
    RunFor(e, options.delayToLoad + 0.05);
    ASSERT_EQ(e.activeSceneIndex(), 1);
  }
  // Returns a copy of the probe's shared list, so a result stays as it was when later switches add
  // entries.
  std::vector<std::string> notes() const { return *fronttest::eventProbe::notes; }
};

TEST_F(SceneFlowTest, TypesDescribeTheirFieldsAndOperations) {
  const TypeInfo* loader = TypeRegistry::Find("nextSceneLoad");
  ASSERT_NE(loader, nullptr);
  EXPECT_NE(loader->FindField("delay_to_load"), nullptr);
  const TypeInfo* flow = TypeRegistry::Find("mainSceneFlow");
  ASSERT_NE(flow, nullptr);
  for (const char* f : {"Cutome_Player", "environment", "lp", "S_MAINMENU", "S_GAMEPLAY"})
    EXPECT_NE(flow->FindField(f), nullptr) << f;
  for (const char* op : {"startProcedure", "closeLoadingPanel", "restartGameButton", "mainMenuButton",
                         "restartGameButton_MissionTryAgain", "ToSplash", "commonBeforeRestart"})
    EXPECT_NE(flow->FindOp(op), nullptr) << op;
}

// Everything up to the first tick is checked while the loading screen is up. The probe in the main
// scene then records what the store held when it was created, which proves the order and not just
// the final values.
TEST_F(SceneFlowTest, FreshInstallIsInitialisedBeforeTheMainSceneReadsTheStore) {
  fronttest::UseGame(e, s, {.delayToLoad = 0});
  KeyValueStore& store = e.Store();
  EXPECT_EQ(store.GetInt("initOnce"), 100);
  EXPECT_EQ(store.GetInt("OPENLEVELS"), 1);
  EXPECT_EQ(store.GetInt("CURRENTLEVEL"), 1);
  EXPECT_EQ(store.GetInt("CURRENTLEVEL1"), 1);
  EXPECT_TRUE(statics_::bd_mainMenuFirst.get());
  EXPECT_EQ(e.time.targetFrameRate, 60);
  EXPECT_EQ(e.time.vSyncCount, 0);
  // The comparison includes order: old icons are hidden before those of the loading screen are
  // shown.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"HideIcons", "ShowIcons:Loading"}));

  e.Tick(fronttest::kFrame);
  ASSERT_EQ(e.activeSceneIndex(), 1) << "without a delay the main scene comes with the first frame";
  EXPECT_TRUE(s.probe->initialisedAtCreation);
  EXPECT_EQ(s.probe->openLevelsAtCreation, 1);
}

TEST_F(SceneFlowTest, ASecondLaunchLeavesTheStoredProgressAlone) {
  // This is the mark a first launch leaves behind. With it present the initialisation must not run
  // again, otherwise the stored 6 and 4 would fall back to 1.
  e.Store().SetInt("initOnce", 100);
  e.Store().SetInt("OPENLEVELS", 6);
  e.Store().SetInt("CURRENTLEVEL1", 4);
  Boot();
  EXPECT_EQ(e.Store().GetInt("OPENLEVELS"), 6);
  EXPECT_EQ(e.Store().GetInt("CURRENTLEVEL1"), 4);
}

TEST_F(SceneFlowTest, TheLoadingScreenStaysForItsDelayInGameTime) {
  fronttest::UseGame(e, s, {.delayToLoad = 0.5f});
  // 0.45 s is short of the 0.5 s delay; the next 0.1 s brings the total to 0.55 s and past it.
  RunFor(e, 0.45);
  EXPECT_EQ(e.activeSceneIndex(), 0);
  RunFor(e, 0.1);
  EXPECT_EQ(e.activeSceneIndex(), 1);

  // Paused time holds the loading screen.
  Engine paused;
  MainScene other;
  fronttest::UseGame(paused, other, {.delayToLoad = 0.5f});
  // With the time scale at zero, frames keep coming but game time stands still, so even 2 s of
  // them, four times the delay, load nothing.
  paused.SetTimeScale(0);
  RunFor(paused, 2);
  EXPECT_EQ(paused.activeSceneIndex(), 0);
}

TEST_F(SceneFlowTest, TheMainSceneOpensOnTheMenu) {
  Boot();
  EXPECT_TRUE(s.menuRoot->activeSelf());
  EXPECT_FALSE(s.world->activeSelf());
  EXPECT_TRUE(s.environment->activeSelf());
  EXPECT_FALSE(statics_::playGameBoolz.get());
  // The world goes off before the menu comes on, so the two are not shown together on the way.
  EXPECT_EQ(notes(), (std::vector<std::string>{"world off", "menu on"}));
  EXPECT_EQ(rec.count("ShowIcons:MainMenu"), 1);
  EXPECT_EQ(mainSceneFlow::instance->Get(), s.flow);
}

TEST_F(SceneFlowTest, TheLoadingPanelIsShownAtCreationAndHiddenOneSecondLater) {
  Boot();
  EXPECT_EQ(s.flow->lp.Get(), s.loadingPanel) << "child 0 stands in for an unset panel";
  EXPECT_TRUE(s.loadingPanel->activeSelf());
  // Boot has used at most 0.05 s of the panel's second, so this reaches about 0.95 s and the next
  // step about 1.1 s, one on each side of the limit.
  RunFor(e, 0.9);
  EXPECT_TRUE(s.loadingPanel->activeSelf());
  RunFor(e, 0.15);
  EXPECT_FALSE(s.loadingPanel->activeSelf());
}

TEST_F(SceneFlowTest, PlaySwitchesToTheWorldWithoutASceneLoad) {
  Boot();
  s.marker->SetActive(false);  // a load would bring it back
  // Each reload unloads unused assets once, so an unchanged count is a second sign, next to the
  // marker, that no reload took place.
  const int loadsBefore = e.unloadUnusedAssetsCalls;
  // Booting has already left entries in both records; clearing them leaves only what the play
  // button causes.
  fronttest::eventProbe::notes->clear();
  rec.clear();

  s.menu->playButton();
  EXPECT_FALSE(e.loadPending());
  e.Tick(fronttest::kFrame);
  EXPECT_EQ(e.activeSceneIndex(), 1);
  EXPECT_FALSE(s.marker->activeSelf());
  EXPECT_EQ(e.unloadUnusedAssetsCalls, loadsBefore);
  EXPECT_FALSE(statics_::bd_mainMenuFirst.get());
  EXPECT_TRUE(statics_::playGameBoolz.get());
  EXPECT_TRUE(s.world->activeSelf());
  EXPECT_FALSE(s.menuRoot->activeSelf());
  EXPECT_TRUE(s.loadingPanel->activeSelf()) << "the character bridge hides it once the player is placed";
  // Here the world comes on first and the menu goes off after it, the reverse roles of the opening
  // on the menu.
  EXPECT_EQ(notes(), (std::vector<std::string>{"world on", "menu off"}));
  // The interstitial lies between two hide calls, so icons are also taken down after it has been
  // requested.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"HideIcons", "interstitial:MainMenu", "HideIcons"}));
  EXPECT_EQ(rec.events, (std::vector<std::string>{"play_btn_click"}));
}

TEST_F(SceneFlowTest, ShowingTheWorldAppliesTheCharacterChoice) {
  Boot();
  auto* custom = s.world->AddComponent<fronttest::customProbe>();
  s.flow->Cutome_Player = custom;
  s.menu->playButton();
  // Exactly one activation: showing the world must not apply the choice twice.
  EXPECT_EQ(custom->activations, 1);

  // A reference to something that cannot apply a choice is reported, and the world still shows.
  s.flow->Cutome_Player = Ref<Component>(s.probe);
  // The operation is looked up by name on whatever component is referenced, so a wrong reference
  // shows up only at run time. It is logged and the procedure carries on.
  s.flow->startProcedure();
  EXPECT_TRUE(Log::Contains("mainSceneFlow: Cutome_Player on /Probe: eventProbe has no operation ActiveCutome"));
  EXPECT_TRUE(s.world->activeSelf());
}

// Each reload: the flags it leaves, the scene it opens on and the cross-promotion calls after it.
struct ReloadCase {
  const char* name;
  const char* reload;  // the reload operation, called by name as a scene binding calls it
  // In all three cases this equals opensOnWorld and is the opposite of menuFirstAfter. They are
  // listed separately because each is a state of its own and can go wrong alone.
  bool playAfter;       // playGameBoolz once the reloaded scene is up
  bool menuFirstAfter;  // bd_mainMenuFirst
  bool opensOnWorld;
  // Compared in order, directly behind the save call that every reload makes first.
  std::vector<std::string> crossCalls;
};

class ReloadTest : public SceneFlowTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ReloadTest, SavesThePlayerShowsThePanelCleansUpAndReloads) {
  const ReloadCase c = GetParam();
  Boot();
  // Starting from the world means the menu case has to change both flags back, while the other two
  // have to keep them.
  s.menu->playButton();
  RunFor(e, 1.2);
  // A marker that is on again afterwards can only come from a freshly built scene.
  s.marker->SetActive(false);
  rec.clear();
  const int unloads = e.unloadUnusedAssetsCalls;
  const int collections = e.garbageCollections;
  // This reference turns false once its object is destroyed. It is taken now because s.flow points
  // to the new flow after the reload.
  const Ref<mainSceneFlow> before(s.flow);

  std::string reason;
  // A mistyped operation name in the table fails here with the reason, instead of passing as a
  // reload that did nothing.
  ASSERT_TRUE(InvokeOp(s.flow, c.reload, Arg(), reason)) << reason;
  // The panel, the save and the clean-up all happen inside the call. Only the load itself waits
  // for the next tick, so these checks must come before it.
  EXPECT_TRUE(s.loadingPanel->activeSelf());
  EXPECT_EQ(e.unloadUnusedAssetsCalls, unloads + 1);
  EXPECT_EQ(e.garbageCollections, collections + 1);
  ASSERT_TRUE(e.loadPending());
  // The save has to come first: the load destroys the scene that holds the player's position.
  std::vector<std::string> expected{"funcSaveLoc"};
  expected.insert(expected.end(), c.crossCalls.begin(), c.crossCalls.end());
  EXPECT_EQ(rec.calls, expected);

  e.Tick(fronttest::kFrame);
  EXPECT_EQ(e.activeSceneIndex(), 1);
  EXPECT_FALSE(before) << "the old flow went with its scene";
  EXPECT_EQ(mainSceneFlow::instance->Get(), s.flow);
  EXPECT_TRUE(s.marker->activeSelf()) << "the scene was loaded again";
  EXPECT_EQ(statics_::playGameBoolz.get(), c.playAfter);
  EXPECT_EQ(statics_::bd_mainMenuFirst.get(), c.menuFirstAfter);
  EXPECT_EQ(s.world->activeSelf(), c.opensOnWorld);
  EXPECT_EQ(s.menuRoot->activeSelf(), !c.opensOnWorld);
  EXPECT_TRUE(s.loadingPanel->activeSelf());
}

// Retry differs from restart only in the cross-promotion calls: it also asks for the menu's icons
// although it opens on the world. The lambda turns the short name into the readable end of each
// test's name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReloadTest,
    ::testing::Values(ReloadCase{"restart", "restartGameButton", true, false, true, {"HideIcons"}},
                      ReloadCase{"toMenu", "mainMenuButton", false, true, false, {}},
                      ReloadCase{"retry", "restartGameButton_MissionTryAgain", true, false, true,
                                 {"HideIcons", "ShowIcons:MainMenu"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFlowTest, TheCoreReachesTheFlowThroughItsLink) {
  Boot();
  sceneFlowLink* link = coreLink<sceneFlowLink>::Find();
  // The cast matters because the flow is reached through its link interface, and the two pointers
  // need not hold the same address without it.
  ASSERT_EQ(link, static_cast<sceneFlowLink*>(s.flow));
  link->mainMenuButton();
  e.Tick(fronttest::kFrame);
  EXPECT_TRUE(statics_::bd_mainMenuFirst.get());
  EXPECT_TRUE(s.menuRoot->activeSelf());
}

TEST_F(SceneFlowTest, BeforeAReloadThePlayerIsSavedAndTheMinimapShrinks) {
  Boot();
  SceneNode* hud = e.CreateNode("Hud");
  auto* view = hud->AddComponent<MinimapView>();
  hud->AddComponent<gameUIController>()->miniScript = view;
  // Full screen is switched on first, so that the later false shows the shrink and not a default.
  view->ShowFullScreen();
  rec.clear();
  s.flow->commonBeforeRestart();
  EXPECT_FALSE(view->fullScreen);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"funcSaveLoc"}));
  EXPECT_FALSE(e.loadPending()) << "saving alone reloads nothing";
}

TEST_F(SceneFlowTest, ReloadsWithoutThePlayerManagerOrCrossPromotionStillHappen) {
  Boot();
  // The links are taken away after a normal boot, so only the reload has to cope with their
  // absence. It must skip the save and still load.
  coreLink<playerLocationLink>::Provide(nullptr);
  coreLink<crossPromoLink>::Provide(nullptr);
  s.flow->restartGameButton();
  e.Tick(fronttest::kFrame);
  EXPECT_EQ(e.activeSceneIndex(), 1);
  EXPECT_EQ(rec.count("funcSaveLoc"), 0);
}

TEST_F(SceneFlowTest, ToSplashGoesBackToTheLoadingScreenWhichOpensTheMenu) {
  Boot();
  s.menu->playButton();
  const int unloads = e.unloadUnusedAssetsCalls;
  s.flow->ToSplash();
  EXPECT_EQ(e.unloadUnusedAssetsCalls, unloads + 1);
  e.Tick(fronttest::kFrame);
  EXPECT_EQ(e.activeSceneIndex(), 0);
  // Playing had cleared this flag. ToSplash sets it again, and that is why the trip through the
  // loading screen ends on the menu and not in the world.
  EXPECT_TRUE(statics_::bd_mainMenuFirst.get());
  // The first tick performs the load of scene 0; with a zero delay the second one already moves on
  // to scene 1.
  e.Tick(fronttest::kFrame);
  EXPECT_EQ(e.activeSceneIndex(), 1);
  EXPECT_TRUE(s.menuRoot->activeSelf());
}

}  // namespace
