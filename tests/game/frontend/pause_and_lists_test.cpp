// The pause menu with its persistent hint, the mission list with try-again, and the level grid.
#include "game/core/playerPrefz.h"
#include "game/frontend/frontend_fixture.h"
#include "platform/engine/log.h"

using namespace campus;
using fronttest::MainScene;
using fronttest::Recorder;
using fronttest::RunFor;

namespace {

// Fixture whose tests all start on scene index 1 with the menu showing. The engine is declared
// first and the recorder before the links that point at it, so destruction in reverse order
// removes the scene handles and links while both still exist.
class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    // With no loading delay the first tick already reaches the main scene. The assertion then
    // stops a test before it uses scene pointers that were never filled.
    fronttest::UseGame(e, s, {.delayToLoad = 0});
    e.Tick(fronttest::kFrame);
    e.Tick(fronttest::kFrame);
    ASSERT_EQ(e.activeSceneIndex(), 1);
  }
  // The play button only sets the switch in motion; the world is up after the following tick, so
  // callers can use the pause panel straight away.
  void ToWorld() {
    s.menu->playButton();
    e.Tick(fronttest::kFrame);
  }
  // Switching off first makes every call a real off-to-on change. Without it a second call on an
  // open panel would change nothing, and the tests on repeated openings would prove nothing.
  void OpenPause() {
    s.pausePanel->SetActive(false);
    s.pausePanel->SetActive(true);
  }
  std::string hintKey() const { return s.pause->hintKey(); }

  Engine e;
  Recorder rec;
  fronttest::Linked linked{&rec};
  MainScene s;
};

TEST_F(ScreensTest, TypesDescribeTheirFieldsAndOperations) {
  struct Want {
    const char* type;
    std::vector<const char*> fields, ops;
  };
  // Fields and operations are looked up by string, so a renamed member still compiles and only
  // this table notices. The message carries type and member, since a bare null check inside the
  // loop would not say which name is gone.
  for (const Want& w :
       {Want{"ui_new_pause",
             {"Panels", "bg", "myCash", "fingerObject"},
             {"refreshCash", "inventoryButton", "panelShow", "panelHideAll", "MainMenuButton", "MainMenuButton_FAILED", "hintKey"}},
        Want{"missionSelection_UI",
             {"contentLevels", "missionTitle", "missionDetail", "myCash", "indexLevelNumb"},
             {"Start1", "selectionMissions", "refreshCash", "TryAgainButton"}},
        Want{"levelSelection",
             {"loadingPanel", "levelsParent", "listShop", "buttonSound", "lock2d", "MODE_LEVELS"},
             {"levelPlay", "realPlay", "shopButton", "back", "playButtonSound"}}}) {
    const TypeInfo* t = TypeRegistry::Find(w.type);
    ASSERT_NE(t, nullptr) << w.type;
    for (const char* f : w.fields) EXPECT_NE(t->FindField(f), nullptr) << w.type << "." << f;
    for (const char* op : w.ops) EXPECT_NE(t->FindOp(op), nullptr) << w.type << "." << op;
  }
}

TEST_F(ScreensTest, PauseHintShowsUntilTheInventoryButtonIsPressedOnceEvenAfterARelaunch) {
  ToWorld();
  // Compared as a literal because the key addresses stored data: under a different key, a press
  // saved earlier would no longer be found.
  EXPECT_EQ(hintKey(), "Pause (ui_new_pause)firstTym");
  OpenPause();
  EXPECT_FALSE(s.subPanelsParent->activeSelf()) << "sub-panels are hidden at creation";
  EXPECT_TRUE(s.finger->activeSelf());
  EXPECT_FALSE(s.backdrop->activeSelf());
  OpenPause();
  EXPECT_TRUE(s.finger->activeSelf()) << "shown on every opening until pressed";

  s.pause->inventoryButton();
  EXPECT_FALSE(s.finger->activeSelf());
  // The press is stored at once, not when the panel closes, which is what lets it survive the
  // relaunch below.
  EXPECT_EQ(e.Store().GetInt(hintKey()), 10);
  OpenPause();
  EXPECT_FALSE(s.finger->activeSelf());

  // The relaunch goes through the loading screen again; 0.6 s is ample for reaching index 1, and
  // the assertion guards the scene pointers used next.
  ASSERT_TRUE(e.Relaunch());
  RunFor(e, 0.6);
  ASSERT_EQ(e.activeSceneIndex(), 1);
  ToWorld();
  OpenPause();
  EXPECT_FALSE(s.finger->activeSelf());
}

TEST_F(ScreensTest, PauseCashIsReadAtEveryOpening) {
  ToWorld();
  playerPrefz::setCash(120);
  OpenPause();
  EXPECT_EQ(s.pauseCash->text, "120");
  // Changing the amount while the panel is open leaves the label at 120. The label is a snapshot
  // taken at opening, so 75 appears only after the panel is switched off and on.
  playerPrefz::setCash(75);
  EXPECT_EQ(s.pauseCash->text, "120");
  OpenPause();
  EXPECT_EQ(s.pauseCash->text, "75");
}

TEST_F(ScreensTest, PanelShowLeavesOnlyTheChosenSubPanel) {
  ToWorld();
  OpenPause();
  // The index counts from zero, so 2 picks the third sub-panel. Their parent was hidden at
  // creation and has to be switched on as well, or the chosen panel would stay invisible.
  s.pause->panelShow(2);
  EXPECT_TRUE(s.subPanelsParent->activeSelf());
  EXPECT_FALSE(s.subPanels[0]->activeSelf());
  EXPECT_FALSE(s.subPanels[1]->activeSelf());
  EXPECT_TRUE(s.subPanels[2]->activeSelf());
  // An index past the end is logged, and the sub-panel shown before it is hidden too, so a bad
  // index leaves no stale panel on screen.
  s.pause->panelShow(5);
  EXPECT_TRUE(Log::Contains("ui_new_pause: /World/Pause/SubPanels has no sub-panel 5"));
  for (SceneNode* p : s.subPanels) EXPECT_FALSE(p->activeSelf());
  s.pause->panelHideAll();
  EXPECT_FALSE(s.subPanelsParent->activeSelf());
}

// The two buttons differ in what they need: the ordinary one does nothing without a HUD, while the
// failed screen's one works without it.
TEST_F(ScreensTest, FailedScreensMainMenuButtonReturnsToTheMenuAtOnce) {
  ToWorld();
  s.pause->MainMenuButton();  // no HUD: nothing
  EXPECT_FALSE(e.loadPending());
  s.pause->MainMenuButton_FAILED();
  e.Tick(fronttest::kFrame);
  EXPECT_TRUE(s.menuRoot->activeSelf());
  EXPECT_FALSE(statics_::playGameBoolz.get());
}

TEST_F(ScreensTest, MissionListShowsTheOpenedMissionsAndSelectsTheFirst) {
  playerPrefz::setOpenLevels(3);
  playerPrefz::setCash(450);
  s.missionList->SetActive(true);
  // Three opened missions mean rows 0, 1 and 2 are on and rows 3 and 4 are off.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.rows[static_cast<std::size_t>(i)]->activeSelf(), i < 3) << "row " << i;
  // The label sits on each row's first child, and its number is the row index plus one: row 2
  // reads "3. Night Watch".
  auto rowText = [&](int i) { return s.rows[static_cast<std::size_t>(i)]->GetChild(0)->GetComponent<TextLabel>()->text; };
  EXPECT_EQ(rowText(0), "1. Bully Hunt");
  EXPECT_EQ(rowText(2), "3. Night Watch");
  EXPECT_EQ(s.missions->indexLevelNumb, 0);
  EXPECT_EQ(s.missionTitle->text, "Bully Hunt");
  EXPECT_EQ(s.missionDetail->text, "About Bully Hunt");
  EXPECT_EQ(s.missionCash->text, "450");
  EXPECT_EQ(rec.events, (std::vector<std::string>{"mission_selection_button"}));

  s.missions->selectionMissions(1);
  EXPECT_EQ(s.missionTitle->text, "Library Run");

  // Rows are never shown again by the list itself.
  playerPrefz::setOpenLevels(5);
  // Five missions are open now, yet row 3 stays hidden because Start1 does not switch rows on. It
  // does move the selection from 1 back to 0.
  s.missions->Start1();
  EXPECT_FALSE(s.rows[3]->activeSelf());
  EXPECT_EQ(s.missions->indexLevelNumb, 0);
  EXPECT_EQ(rec.events.size(), 1u) << "Start1 logs nothing";
}

// SetUp has already built the fixture's game with its default rows and titles, so this case needs
// an engine and scene of its own.
TEST_F(ScreensTest, MissionListWithMoreRowsThanTheCatalogueWarns) {
  Engine local;
  MainScene other;
  fronttest::UseGame(local, other, {.delayToLoad = 0, .rows = 3, .titles = {"Only"}});
  local.Tick(fronttest::kFrame);
  playerPrefz::setOpenLevels(3);
  other.missionList->SetActive(true);
  // Only row 0 has a title. Row 1 keeps its number with nothing after it, and the warning uses the
  // same one-based number, 2.
  EXPECT_EQ(other.rows[1]->GetChild(0)->GetComponent<TextLabel>()->text, "2. ");
  EXPECT_TRUE(Log::Contains("missionSelection_UI: no catalogue entry for mission 2"));
}

TEST_F(ScreensTest, TryAgainStoresTheMissionThenReloadsIntoTheWorld) {
  playerPrefz::setOpenLevels(3);
  s.missionList->SetActive(true);
  s.missions->selectionMissions(1);
  s.missions->TryAgainButton();
  // The selection is zero-based and the stored level one-based, so index 1 is saved as level 2 of
  // mode 1. The event name uses the stored number.
  EXPECT_EQ(playerPrefz::getCurrentLevel(1), 2);
  EXPECT_EQ(rec.events.back(), "mission_2_tryAgain");
  // The reload is only requested here and happens on the next tick. The flags it leaves, play on
  // and menu-first off, make the scene open on the world.
  EXPECT_TRUE(e.loadPending());
  e.Tick(fronttest::kFrame);
  EXPECT_TRUE(s.world->activeSelf());
  EXPECT_FALSE(s.menuRoot->activeSelf());
  EXPECT_TRUE(statics_::playGameBoolz.get());
  EXPECT_FALSE(statics_::bd_mainMenuFirst.get());
}

class LevelGridTest : public ScreensTest {
 protected:
  // Builds a six-button grid and may be called once per test, because it appends to `levels`. The
  // opened count and the references are in place before the tick, so a start-up step that reads
  // them finds them set.
  levelSelection* Grid(int openLevels) {
    playerPrefz::setOpenLevels(openLevels);
    SceneNode* root = e.CreateNode("Levels");
    loading = root->CreateChild("Loading");
    SceneNode* buttons = root->CreateChild("Buttons");
    for (int i = 0; i < 6; ++i) {
      SceneNode* b = buttons->CreateChild("Level" + std::to_string(i + 1));
      b->AddComponent<ButtonWidget>();
      b->AddComponent<ImageWidget>();
      b->CreateChild("Number");
      levels.push_back(b);
    }
    shop = root->CreateChild("Shop");
    // Hidden beforehand so that a visible shop later can only be the grid's doing.
    shop->SetActive(false);
    auto* grid = root->AddComponent<levelSelection>();
    grid->loadingPanel = loading;
    grid->levelsParent = buttons;
    grid->listShop = {Ref<SceneNode>(shop)};
    grid->lock2d = e.assets.Find<SpriteAsset>("sprite", "lock");
    e.Tick(fronttest::kFrame);
    return grid;
  }
  SceneNode* loading = nullptr;
  SceneNode* shop = nullptr;
  std::vector<SceneNode*> levels;
};

TEST_F(LevelGridTest, OnlyOpenedLevelsCanBePressed) {
  Grid(1);
  EXPECT_FALSE(loading->activeSelf());
  for (int i = 0; i < 6; ++i) {
    SceneNode* b = levels[static_cast<std::size_t>(i)];
    EXPECT_EQ(b->GetComponent<ButtonWidget>()->interactable, i == 0) << i;
    const SpriteAsset* picture = b->GetComponent<ImageWidget>()->sprite.Get();
    // An open level may have no picture at all; the null test counts that as not locked instead of
    // dereferencing it.
    EXPECT_EQ(picture && picture->name == "lock", i > 0) << i;
    EXPECT_EQ(b->GetChild(0)->activeSelf(), i == 0) << i;
  }
}

TEST_F(LevelGridTest, LevelsFromFourOpenTheShopInsteadOfLoading) {
  levelSelection* grid = Grid(6);
  grid->levelPlay(5);
  // The chosen level is saved even though the shop opens in place of a load.
  EXPECT_EQ(playerPrefz::getCurrentLevel(1), 5);
  EXPECT_TRUE(shop->activeSelf());
  EXPECT_FALSE(e.loadPending());

  // The mode selects where the level is saved: this press writes 3 for mode 2. Level 3 is below
  // the shop limit, so it goes on to load.
  grid->MODE_LEVELS = 2;
  grid->levelPlay(3);
  EXPECT_EQ(playerPrefz::getCurrentLevel(2), 3);
  EXPECT_TRUE(loading->activeSelf());
  ASSERT_TRUE(e.loadPending());
  e.Tick(fronttest::kFrame);
  EXPECT_EQ(e.activeSceneIndex(), statics_::scene_number_gamePlay.get());
}

TEST_F(LevelGridTest, BackLoadsThePreviousSceneAndRefusesBeforeTheFirst) {
  levelSelection* grid = Grid(1);
  grid->back();
  EXPECT_TRUE(loading->activeSelf());
  e.Tick(fronttest::kFrame);
  EXPECT_EQ(e.activeSceneIndex(), 0);

  // The earlier grid belonged to the scene just left, so a new one is made in scene 0. No tick may
  // follow before the last check: with a zero delay the loading screen would request its own load.
  SceneNode* n = e.CreateNode("Grid0");
  auto* first = n->AddComponent<levelSelection>();
  first->back();
  EXPECT_TRUE(Log::Contains("levelSelection: no scene before build index 0"));
  EXPECT_FALSE(e.loadPending());
}

}  // namespace
