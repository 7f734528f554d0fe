/*
 * Builds a two-scene game in code and steps it in fixed frames for the front-end tests. UseGame
 * registers the assets, installs a scene provider and loads index 0; later loads go through the
 * same provider, which builds the loading screen or the main scene. The main scene is wired before
 * it is attached, and its pointers are written to the caller's MainScene, which therefore has to
 * live as long as scenes are loaded. The scene's on and off events call Note on the probe, whose
 * list is class-level and so does not belong to one scene.
 */
#include "game/frontend/frontend_fixture.h"

#include "game/core/missionDescriptions.h"
#include "platform/engine/audio.h"
#include "platform/engine/ui.h"
#include "support/scene_builder.h"

using namespace campus;

namespace fronttest {

// Registers the probe under its plain name. Note has to be listed as an operation because the
// scene events name it by string.
CAMPUS_DEFINE_TYPE_AS(fronttest::eventProbe, eventProbe) {
  CAMPUS_FIELD(openLevelsAtCreation);
  CAMPUS_FIELD(initialisedAtCreation);
  CAMPUS_OP(Note);
}

void eventProbe::Created() {
  // The default of -1 tells a missing key from a stored 0, so a test can see whether the first-run
  // values were already written.
  openLevelsAtCreation = Store().GetInt("OPENLEVELS", -1);
  initialisedAtCreation = Store().HasKey("initOnce");
}

CAMPUS_DEFINE_TYPE_AS(fronttest::customProbe, customProbe) { CAMPUS_OP(ActiveCutome); }

void RunFor(Engine& e, double seconds) {
  // Adding 0.5 rounds to the nearest frame: 0.2 s is 12 frames even if the product comes out just
  // under 12. Less than half a frame, or a negative time, runs none. The 60 has to agree with
  // kFrame.
  const int frames = static_cast<int>(seconds * 60 + 0.5);
  for (int i = 0; i < frames; ++i) e.Tick(kFrame);
}

namespace {

using testsupport::Child;

// The target must be a component with an operation named Note that takes one string, as eventProbe
// has.
SceneCall note(Component* target, const std::string& what) { return SceneCall{Ref<Object>(target), "Note", Arg(what)}; }

void buildLoading(Engine& e, const GameOptions& options) {
  testsupport::SceneBuilder scene(e);
  scene.Root("Loading")->AddComponent<nextSceneLoad>()->delay_to_load = options.delayToLoad;
  scene.Attach();
}

void buildMain(Engine& e, MainScene& s, const GameOptions& options) {
  // The same MainScene is refilled at every load. Without this reset rows and subPanels, which are
  // filled by push_back, would keep pointers into the previous scene in front of the new ones.
  s = MainScene{};
  testsupport::SceneBuilder scene(e);

  // The probe comes first so it sees the store before anything else of the scene runs.
  s.probe = scene.Root("Probe")->AddComponent<eventProbe>();

  SceneNode* flow = scene.Root("Flow");
  s.flow = flow->AddComponent<mainSceneFlow>();
  s.loadingPanel = Child(flow, "LoadingPanel", false);

  s.environment = scene.Root("Environment", false);

  SceneNode* catalogue = scene.Root("Catalogue");
  auto* descriptions = catalogue->AddComponent<missionDescriptions>();
  // Mission i + 1 gets the number 100 * (i + 1) and a text made from its title, so each entry can
  // be told apart: the second is 200, "Library Run", "About Library Run".
  for (std::size_t i = 0; i < options.titles.size(); ++i)
    descriptions->missions_descriptions.push_back({static_cast<int>(100 * (i + 1)), options.titles[i],
                                                   "About " + options.titles[i]});

  // MenuRoot and World both start hidden. They are listed in the flow's S_MAINMENU and S_GAMEPLAY
  // sets below, and switching them on is left to the flow.
  s.menuRoot = scene.Root("MenuRoot", false);
  SceneNode* menuNode = Child(s.menuRoot, "Menu");
  s.menu = menuNode->AddComponent<mainMenu>();
  // Starts visible on purpose, so that a test can see the menu hide it when it starts.
  s.menuLoading = Child(menuNode, "MenuLoading");
  s.exitPanel = Child(menuNode, "ExitPanel", false);
  s.moreGamesPanel = Child(menuNode, "MoreGamesPanel", false);
  s.musicImage = Child(menuNode, "Music")->AddComponent<ImageWidget>();
  // Assets are found by name, so UseGame has to register them before any scene is built.
  s.musicImage->sprite = e.assets.Find<SpriteAsset>("sprite", "music");
  s.soundImage = Child(menuNode, "Sound")->AddComponent<ImageWidget>();
  s.soundImage->sprite = e.assets.Find<SpriteAsset>("sprite", "sound");
  s.click = Child(menuNode, "Click")->AddComponent<SoundEmitter>();
  // Keeps the clip from playing by itself, so the emitter's played list holds only what the menu
  // triggers.
  s.click->playOnAwake = false;
  s.click->clip = e.assets.Find<SoundClip>("sound", "click");
  s.master = e.assets.Find<SoundMixer>("mixer", "master");
  s.controller = e.assets.Find<SoundMixer>("mixer", "controller");
  s.menu->loadingPanel = s.menuLoading;
  s.menu->PanelExit = s.exitPanel;
  s.menu->PanelMoreGames = s.moreGamesPanel;
  s.menu->buttonSound = s.click;
  s.menu->I_Music = s.musicImage;
  s.menu->I_Sound = s.soundImage;
  s.menu->S_MusicOff = e.assets.Find<SpriteAsset>("sprite", "musicOff");
  s.menu->S_SoundOff = e.assets.Find<SpriteAsset>("sprite", "soundOff");
  s.menu->masterMixer = s.master;
  s.menu->ControllerMixer = s.controller;
  s.menu->MoreGamesURL = "https://example.com/more";
  s.menu->videoChannelURL = "https://video.example.com/maker";
  s.menu->socialNetworkURL = "https://social.example.com/maker";
  s.menu->microblogURL = "https://blog.example.com/maker";
  s.menu->storeDetailsURL = "market://details";

  SceneNode* shots = Child(s.menuRoot, "Shots");
  s.shots = shots->AddComponent<cameraTransitionsMainMenu>();
  for (int i = 0; i < 3; ++i) Child(shots, "Shot" + std::to_string(i), false);

  s.missionList = Child(s.menuRoot, "MissionList", false);
  s.missions = s.missionList->AddComponent<missionSelection_UI>();
  SceneNode* rows = Child(s.missionList, "Rows");
  // The number of rows is independent of the number of titles, which lets a test have more rows
  // than missions or fewer.
  for (int i = 0; i < options.rows; ++i) {
    SceneNode* row = Child(rows, "Row" + std::to_string(i));
    Child(row, "Label")->AddComponent<TextLabel>();
    s.rows.push_back(row);
  }
  s.missionTitle = Child(s.missionList, "Title")->AddComponent<TextLabel>();
  s.missionDetail = Child(s.missionList, "Detail")->AddComponent<TextLabel>();
  s.missionCash = Child(s.missionList, "Cash")->AddComponent<TextLabel>();
  s.missions->contentLevels = rows;
  s.missions->missionTitle = s.missionTitle;
  s.missions->missionDetail = s.missionDetail;
  s.missions->myCash = s.missionCash;

  s.world = scene.Root("World", false);
  s.marker = Child(s.world, "Marker");
  s.pausePanel = Child(s.world, "Pause", false);
  s.pause = s.pausePanel->AddComponent<ui_new_pause>();
  s.finger = Child(s.pausePanel, "Finger", false);
  s.backdrop = Child(s.pausePanel, "Backdrop");
  s.pauseCash = Child(s.pausePanel, "Cash")->AddComponent<TextLabel>();
  s.subPanelsParent = Child(s.pausePanel, "SubPanels");
  for (int i = 0; i < 3; ++i) s.subPanels.push_back(Child(s.subPanelsParent, "Panel" + std::to_string(i)));
  s.pause->Panels = s.subPanelsParent;
  s.pause->bg = s.backdrop;
  s.pause->myCash = s.pauseCash;
  s.pause->fingerObject = s.finger;
  // Set here and not with the menu's other fields because the world node does not exist until now.
  s.menu->gameplayObjects = s.world;

  s.flow->environment = s.environment;
  s.flow->S_MAINMENU.arrayThings = {Ref<SceneNode>(s.menuRoot)};
  s.flow->S_GAMEPLAY.arrayThings = {Ref<SceneNode>(s.world)};
  // Each of the four events leaves its own text, so the probe's notes show which sets were
  // switched and in what order.
  s.flow->S_MAINMENU.eventThingsON.calls = {note(s.probe, "menu on")};
  s.flow->S_MAINMENU.eventThingsOFF.calls = {note(s.probe, "menu off")};
  s.flow->S_GAMEPLAY.eventThingsON.calls = {note(s.probe, "world on")};
  s.flow->S_GAMEPLAY.eventThingsOFF.calls = {note(s.probe, "world off")};
  scene.Attach();
}

}  // namespace

void UseGame(Engine& e, MainScene& out, GameOptions options) {
  for (const char* name : {"music", "sound", "musicOff", "soundOff", "lock"}) e.assets.Add<SpriteAsset>(name);
  e.assets.Add<SoundClip>("click")->length = 0.2f;
  auto* master = e.assets.Add<SoundMixer>("master");
  // The two mixers share no parameter name, so a write that goes to the wrong one cannot pass
  // unnoticed.
  master->parameters = {{"vM", 0.f}, {"vFX", 0.f}};
  e.assets.Add<SoundMixer>("controller")->parameters = {{"Master", 0.f}};
  // The provider runs again at later loads, after this function has returned. It therefore holds
  // its own copy of options, while out is kept by reference so that the caller sees the fresh
  // pointers.
  e.SetSceneProvider(
      [&out, options](Engine& engine, int index, std::string&) {
        if (index == 0) buildLoading(engine, options);
        else buildMain(engine, out, options);
        return true;
      },
      2);
  std::string error;
  // A failed ASSERT leaves only this function and the calling test goes on, so callers have to
  // check the scene they reached.
  ASSERT_TRUE(e.LoadSceneNow(0, &error)) << error;
}

}  // namespace fronttest
