#include "game/core/core_fixture.h"

#include "platform/engine/audio.h"
#include "platform/engine/ui.h"

using namespace campus;

namespace coretest {

CAMPUS_DEFINE_TYPE_AS(coretest::RecordingStages, RecordingStages) {}

void UnlinkAll() {
  coreLink<adsLink>::Provide(nullptr);
  coreLink<analyticsLink>::Provide(nullptr);
  coreLink<crossPromoLink>::Provide(nullptr);
  coreLink<missionMarkersLink>::Provide(nullptr);
  coreLink<dialogueLink>::Provide(nullptr);
  coreLink<sceneFlowLink>::Provide(nullptr);
  coreLink<playerManagerLink>::Provide(nullptr);
  coreLink<cutscenesLink>::Provide(nullptr);
}

LinkedServices::~LinkedServices() { UnlinkAll(); }

namespace {
SceneNode* child(SceneNode* parent, const std::string& name, bool active = true) {
  SceneNode* n = parent->CreateChild(name);
  n->SetActive(active);
  return n;
}
SoundClip* clip(Engine& e, const std::string& name) {
  if (auto* c = e.assets.Find<SoundClip>("sound", name)) return c;
  auto* c = e.assets.Add<SoundClip>(name);
  c->length = 2.f;
  return c;
}
SpriteAsset* sprite(Engine& e, const std::string& name) {
  if (auto* s = e.assets.Find<SpriteAsset>("sprite", name)) return s;
  return e.assets.Add<SpriteAsset>(name);
}
}  // namespace

GameScene BuildGameScene(Engine& e, const SceneOptions& options) {
  GameScene s;
  std::vector<std::unique_ptr<SceneNode>> roots;

  auto audio = e.CreateDetached("Audio");
  s.music = child(audio.get(), "Music")->AddComponent<SoundEmitter>();
  s.music->loop = true;
  s.music->clip = clip(e, "music");
  s.jingles = child(audio.get(), "Final")->AddComponent<SoundEmitter>();
  s.jingles->playOnAwake = false;
  s.click = child(audio.get(), "Click")->AddComponent<SoundEmitter>();
  s.click->playOnAwake = false;
  s.click->clip = clip(e, "click");

  auto player = e.CreateDetached("Player");
  player->tag = "Player";
  player->SetLocalPosition({5, 0, 7});
  s.player = player.get();

  auto canvas = e.CreateDetached("Canvas");
  SceneNode* controls = child(canvas.get(), "Controls");
  for (const char* name : {"Joystick", "Attack"}) s.controls.push_back(child(controls, name));
  s.fireButton = child(controls, "Fire");
  s.autoFireButton = child(controls, "AutoFire");
  s.autoFireButton->AddComponent<ImageWidget>();
  s.pauseBtn = child(canvas.get(), "PauseButton");
  s.miniMap = child(canvas.get(), "MiniMap");
  s.minimapView = s.miniMap->AddComponent<MinimapView>();
  s.pausePanel = child(canvas.get(), "PausePanel", false);
  s.objectivePanel = child(canvas.get(), "ObjectivePanel", false);
  s.failedPanel = child(canvas.get(), "FailedPanel", false);
  s.failText = child(s.failedPanel, "TextFailedMessage")->AddComponent<TextLabel>();
  s.timerUI = child(canvas.get(), "Timer", false);
  s.timeText = child(s.timerUI, "TimeText")->AddComponent<TextLabel>();
  SceneNode* panels = child(canvas.get(), "Panels");
  for (int i = 0; i < options.panelCount; ++i) s.panels.push_back(child(panels, "Panel" + std::to_string(i), false));
  if (options.panelCount > 1) {
    s.rewardText = child(s.panels[1], "Reward")->AddComponent<TextLabel>();
    s.missionEndText = child(s.panels[1], "Title")->AddComponent<TextLabel>();
  }
  SceneNode* mapView = child(canvas.get(), "MapView");
  for (const char* name : {"MapClose", "MapLegend"}) s.mapThings.push_back(child(mapView, name, false));

  auto controller = e.CreateDetached("GameController");
  s.level = controller->AddComponent<gameController>();
  s.level->bgSound = s.music;
  s.level->soundVol = 0.8f;
  s.level->soundsList = {Ref<SoundClip>(clip(e, "fail")), Ref<SoundClip>(clip(e, "win"))};
  s.level->finalSoundAS = s.jingles;
  s.level->buttonSound = s.click;
  s.level->failedPanel = s.failedPanel;
  s.level->pauseBtn = s.pauseBtn;
  s.level->miniMap = s.miniMap;
  if (!options.levelTimes.empty()) {
    gameController::levelsD mode1;
    for (int t : options.levelTimes) mode1.lData.push_back({t, "Level objective"});
    s.level->LD.push_back(mode1);
  }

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
    s.hud->autoFire1 = sprite(e, "autoOn");
    s.hud->autoFire2 = sprite(e, "autoOff");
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

  roots.push_back(std::move(audio));
  roots.push_back(std::move(player));
  roots.push_back(std::move(canvas));
  roots.push_back(std::move(controller));
  if (options.extra) options.extra(e, roots, s);
  e.AttachRoots(std::move(roots));
  return s;
}

void UseGameSceneProvider(Engine& e, GameScene& out, SceneOptions options) {
  e.SetSceneProvider(
      [&out, options](Engine& engine, int, std::string&) {
        out = BuildGameScene(engine, options);
        return true;
      },
      1);
}

void RunFor(Engine& e, double seconds, float frame) {
  const double until = e.time.unscaledTime + seconds - 1e-9;
  while (e.time.unscaledTime < until) e.Tick(frame);
}

}  // namespace coretest
