/*
 * Builds a small gameplay scene in code for the core tests and runs frames on it. BuildGameScene
 * makes the node trees for sound, player, canvas and controller, points the components at one
 * another, lets the caller add to them and only then attaches the whole to the engine. The
 * GameScene it returns holds plain pointers into that scene, null for parts the options leave out.
 * UseGameSceneProvider registers the same builder for scene loads, so each load makes new nodes
 * and replaces the caller's pointers.
 */
#include "game/core/core_fixture.h"

#include "platform/engine/audio.h"
#include "platform/engine/ui.h"
#include "support/scene_builder.h"

using namespace campus;

namespace coretest {

CAMPUS_DEFINE_TYPE_AS(coretest::RecordingStages, RecordingStages) {}

using testsupport::Child;

GameScene BuildGameScene(Engine& e, const SceneOptions& options) {
  GameScene s;
  testsupport::SceneBuilder scene(e);

  SceneNode* audio = scene.Root("Audio");
  s.music = Child(audio, "Music")->AddComponent<SoundEmitter>();
  s.music->loop = true;
  s.music->clip = scene.Clip("music");
  s.jingles = Child(audio, "Final")->AddComponent<SoundEmitter>();
  s.jingles->playOnAwake = false;
  s.click = Child(audio, "Click")->AddComponent<SoundEmitter>();
  s.click->playOnAwake = false;
  s.click->clip = scene.Clip("click");

  SceneNode* player = scene.Root("Player");
  player->tag = "Player";
  player->SetLocalPosition({5, 0, 7});
  s.player = player;

  SceneNode* canvas = scene.Root("Canvas");
  SceneNode* controls = Child(canvas, "Controls");
  for (const char* name : {"Joystick", "Attack"}) s.controls.push_back(Child(controls, name));
  s.fireButton = Child(controls, "Fire");
  s.autoFireButton = Child(controls, "AutoFire");
  s.autoFireButton->AddComponent<ImageWidget>();
  s.pauseBtn = Child(canvas, "PauseButton");
  s.miniMap = Child(canvas, "MiniMap");
  s.minimapView = s.miniMap->AddComponent<MinimapView>();
  s.pausePanel = Child(canvas, "PausePanel", false);
  s.objectivePanel = Child(canvas, "ObjectivePanel", false);
  s.failedPanel = Child(canvas, "FailedPanel", false);
  s.failText = Child(s.failedPanel, "TextFailedMessage")->AddComponent<TextLabel>();
  s.timerUI = Child(canvas, "Timer", false);
  s.timeText = Child(s.timerUI, "TimeText")->AddComponent<TextLabel>();
  SceneNode* panels = Child(canvas, "Panels");
  for (int i = 0; i < options.panelCount; ++i) s.panels.push_back(Child(panels, "Panel" + std::to_string(i), false));
  // Both labels sit on the second panel, so with fewer than two panels they stay null, and the HUD
  // is given null for them.
  if (options.panelCount > 1) {
    s.rewardText = Child(s.panels[1], "Reward")->AddComponent<TextLabel>();
    s.missionEndText = Child(s.panels[1], "Title")->AddComponent<TextLabel>();
  }
  SceneNode* mapView = Child(canvas, "MapView");
  for (const char* name : {"MapClose", "MapLegend"}) s.mapThings.push_back(Child(mapView, name, false));

  SceneNode* controller = scene.Root("GameController");
  s.level = controller->AddComponent<gameController>();
  s.level->bgSound = s.music;
  s.level->soundVol = 0.8f;
  // The position in the list matters: the fail sound is at index 0 and the win sound at index 1.
  s.level->soundsList = {Ref<SoundClip>(scene.Clip("fail")), Ref<SoundClip>(scene.Clip("win"))};
  s.level->finalSoundAS = s.jingles;
  s.level->buttonSound = s.click;
  s.level->failedPanel = s.failedPanel;
  s.level->pauseBtn = s.pauseBtn;
  s.level->miniMap = s.miniMap;
  // Without level times no mode is added at all, which is a different case from a mode with no
  // levels. Otherwise level n is entry n - 1, so times {60, 90} give level 2 ninety seconds.
  if (!options.levelTimes.empty()) {
    gameController::levelsD mode1;
    for (int t : options.levelTimes) mode1.lData.push_back({t, "Level objective"});
    s.level->LD.push_back(mode1);
  }

  // Comes after the canvas nodes and labels, since their pointers are copied into the HUD here.
  if (options.hud) {
    s.hud = canvas->AddComponent<gameUIController>();
    s.hud->timeText = s.timeText;
    for (SceneNode* n : s.controls) s.hud->GP_things.emplace_back(n);
    for (SceneNode* n : s.mapThings) s.hud->PauseMenu_things.emplace_back(n);
    s.hud->panels = panels;
    s.hud->objectivePanel = s.objectivePanel;
    s.hud->miniMap = s.miniMap;
    s.hud->pauseBtn = s.pauseBtn;
    s.hud->startFromObjective = options.startFromObjective;
    s.hud->fireButton = s.fireButton;
    s.hud->autoFireButton = s.autoFireButton;
    s.hud->autoFire1 = scene.Sprite("autoOn");
    s.hud->autoFire2 = scene.Sprite("autoOff");
    s.hud->PausePanel = s.pausePanel;
    s.hud->miniScript = s.minimapView;
    s.hud->RewardText = s.rewardText;
    s.hud->MissionEndText = s.missionEndText;
  }

  if (options.timer) {
    s.timer = controller->CreateChild("Countdown")->AddComponent<timeController>();
    s.timer->timerUI = s.timerUI;
  }

  if (!options.catalogue.empty()) {
    s.catalogue = controller->AddComponent<missionDescriptions>();
    for (const auto& [reward, title] : options.catalogue)
      s.catalogue->missions_descriptions.push_back({reward, title, title + " in detail"});
  }

  // Runs once the standard parts are wired, so the caller can refer to them or change them before
  // anything is attached.
  if (options.extra) options.extra(e, scene.roots(), s);
  scene.Attach();
  return s;
}

void UseGameSceneProvider(Engine& e, GameScene& out, SceneOptions options) {
  e.SetSceneProvider(
      [&out, options](Engine& engine, int, std::string&) {
        // The provider is kept beyond this call, so it holds its own copy of the options, but it
        // refers to the caller's GameScene, which must live as long as scenes can be loaded.
        out = BuildGameScene(engine, options);
        return true;
      },
      1);
}

void RunFor(Engine& e, double seconds, float frame) {
  // Counts unscaled time, so it also ends when the time scale is 0. The tiny allowance keeps
  // rounding from adding a frame: 1 s in frames of 0.25 is 4 ticks. Frames are never cut short, so
  // 0.1 s still runs one whole 0.25 frame, while 0 s runs none.
  const double until = e.time.unscaledTime + seconds - 1e-9;
  while (e.time.unscaledTime < until) e.Tick(frame);
}

}  // namespace coretest
