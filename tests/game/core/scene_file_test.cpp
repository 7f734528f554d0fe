// The core components as scene files describe them: every field and operation by its own name.
#include "game/core/core_fixture.h"

#include <nlohmann/json.hpp>
#include "platform/scene/scene_loader.h"

using namespace campus;
using namespace coretest;

namespace {

// A small but complete scene, kept as a raw string so that the JSON quotes need no escaping. A
// reference is a node path, with ":Type" added when a component is meant, and may name nodes that
// appear further down. The tests depend on its numbers: level times 40 and 75, rewards 300 and
// 450, and three children under /Enemies. Change them together with the checks.
constexpr const char* kScene = R"({
  "format": "campus-scene/1", "name": "core",
  "nodes": [
    { "name": "Audio", "children": [
        { "name": "Music", "components": [ { "type": "SoundEmitter", "clip": "sound:music", "loop": true } ] },
        { "name": "Final", "components": [ { "type": "SoundEmitter", "playOnAwake": false } ] } ] },
    { "name": "Canvas", "components": [
        { "type": "gameUIController", "timeText": "/Canvas/Timer/Text:TextLabel",
          "GP_things": ["/Canvas/Joystick"], "PauseMenu_things": [], "panels": "/Canvas/Panels",
          "orderPause": 0, "orderPass": 1, "pauseBtn": "/Canvas/Pause", "miniMap": "/Canvas/MiniMap",
          "miniScript": "/Canvas/MiniMap:MinimapView", "startFromObjective": false,
          "fireButton": "/Canvas/Fire", "autoFireButton": "/Canvas/AutoFire",
          "autoFire1": "sprite:autoOn", "autoFire2": "sprite:autoOff",
          "RewardText": "/Canvas/Panels/Complete/Reward:TextLabel",
          "MissionEndText": "/Canvas/Panels/Complete/Title:TextLabel", "TextFailMessage": null } ],
      "children": [
        { "name": "Joystick" }, { "name": "Pause" }, { "name": "Fire" },
        { "name": "AutoFire", "components": [ { "type": "ImageWidget" } ] },
        { "name": "MiniMap", "components": [ { "type": "MinimapView" } ] },
        { "name": "Timer", "active": false, "children": [ { "name": "Text", "components": [ { "type": "TextLabel" } ] } ] },
        { "name": "Panels", "children": [
            { "name": "Pause", "active": false },
            { "name": "Complete", "active": false, "children": [
                { "name": "Reward", "components": [ { "type": "TextLabel" } ] },
                { "name": "Title", "components": [ { "type": "TextLabel" } ] } ] } ] },
        { "name": "Failed", "active": false, "children": [
            { "name": "TextFailedMessage", "components": [ { "type": "TextLabel" } ] } ] },
        { "name": "Buttons", "children": [
            { "name": "Drown", "components": [ { "type": "ButtonWidget",
                "onClick": [ { "target": "/Controller:gameController", "op": "LevelFailed", "arg": "drowned" } ] } ] },
            { "name": "StartTimer", "components": [ { "type": "ButtonWidget",
                "onClick": [ { "target": "/Controller/Countdown:timeController", "op": "startTimerLevel", "arg": 30 } ] } ] },
            { "name": "AutoFireToggle", "components": [ { "type": "ButtonWidget",
                "onClick": [ { "target": "/Canvas:gameUIController", "op": "autoFireFunction" } ] } ] } ] } ] },
    { "name": "Controller", "components": [
        { "type": "gameController", "MODE_LEVELS": 1, "bgSound": "/Audio/Music:SoundEmitter", "soundVol": 0.6,
          "soundsList": ["sound:fail", "sound:win"], "finalSoundAS": "/Audio/Final:SoundEmitter",
          "failedPanel": "/Canvas/Failed", "pauseBtn": "/Canvas/Pause", "miniMap": "/Canvas/MiniMap",
          "LD": [ { "lData": [ { "time": 40, "description": "Beat them" }, { "time": 75, "description": "Run" } ] } ] },
        { "type": "missionDescriptions", "missions_descriptions": [
            { "reward": 300, "title": "Bully Hunt", "description": "Teach the bullies" },
            { "reward": 450, "title": "Library Run", "description": "Return the books" } ] } ],
      "children": [
        { "name": "Countdown", "components": [ { "type": "timeController", "start": false, "timerUI": "/Canvas/Timer" } ] } ] },
    { "name": "Levels", "components": [
        { "type": "level_completer", "levels": [
            { "bool_": "enemyCount", "opt_": { "enemyParent": null, "Trigger": null } },
            { "bool_": "enemyCountInTransformOpt", "opt_": { "enemyParent": "/Enemies", "Trigger": null } } ] } ],
      "children": [ { "name": "Level1", "children": [ { "name": "E1" } ] }, { "name": "Level2" } ] },
    { "name": "Missions", "components": [ { "type": "level_completer_multi", "bOPT_": false, "bOPT_Level": 1 } ] },
    { "name": "Enemies", "children": [ { "name": "A" }, { "name": "B" }, { "name": "C" } ] }
  ] })";

// Each test picks a mission with `Load`, acts through `Press` or a component's singleton, and
// reads the result from nodes and labels found by path. `SetUp` must have added the assets before
// the scene is loaded.
class SceneFileTest : public ::testing::Test {
 protected:
  Engine e;
  Recorder services;
  LinkedServices linked{&services};

  void SetUp() override {
    // The scene refers to these with a kind in front, "sound:music" or "sprite:autoOn", while the
    // asset table takes the bare name. A new clip or sprite in the JSON needs its name added here.
    for (const char* name : {"music", "fail", "win"}) e.assets.Add<SoundClip>(name);
    for (const char* name : {"autoOn", "autoOff"}) e.assets.Add<SpriteAsset>(name);
  }
  // Stores the mission first, since the components choose their level from it as they come alive,
  // and ends with one tick so that they have started. A failed ASSERT leaves this helper but not
  // the test that called it.
  void Load(int mission) {
    playerPrefz::setCurrentLevel(1, mission);
    std::string error;
    ASSERT_TRUE(LoadSceneDocument(e, json::parse(kScene), "scenes/core.json", error)) << error;
    e.Tick(kFrame);
  }
  // Goes through the button widget, so the target path, operation name and argument in the file
  // are all exercised. The node is checked before use; a node without a ButtonWidget is not
  // expected here.
  void Press(const std::string& path) {
    SceneNode* n = e.FindNode(path);
    ASSERT_NE(n, nullptr) << path;
    ASSERT_TRUE(n->GetComponent<ButtonWidget>()->Press()) << path;
  }
  // Has no checks of its own: the path must name an existing node that carries a TextLabel.
  std::string Text(const std::string& path) { return e.FindNode(path)->GetComponent<TextLabel>()->text; }
};

// Mission 2 selects the second entry of each table, so a mission number used directly as an index
// would miss.
TEST_F(SceneFileTest, LevelTableAndCompleterGoalsComeFromTheFile) {
  Load(2);
  auto* level = gameController::instance->Get();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->currentLevel, 2);
  // Comes from the second `lData` entry. The timer has `start` set to false in the file, so the
  // tick in `Load` takes nothing off the 75 seconds.
  EXPECT_FLOAT_EQ(timeController::time.get(), 75.f);
  EXPECT_FLOAT_EQ(level->soundVol, 0.6f);
  ASSERT_NE(level_completer::instance->Get(), nullptr);
  // The second goal counts the children of its `enemyParent`, here A, B and C. Level2 itself is
  // empty, so the 3 cannot have come from there.
  EXPECT_EQ(level_completer::instance->Get()->enemyTempCount, 3) << "the children of /Enemies";
  EXPECT_FALSE(e.FindNode("/Levels/Level1")->activeSelf());
  EXPECT_TRUE(e.FindNode("/Levels/Level2")->activeSelf());
}

// The three buttons cover three kinds of call: a number for the timer, no argument for the
// auto-fire switch, and a name for the failure reason. Drown is pressed last because it stops game
// time, after which the countdown could not move.
TEST_F(SceneFileTest, ButtonsCallTheOperationsByNameWithTheirArguments) {
  Load(1);
  Press("/Canvas/Buttons/StartTimer");
  EXPECT_TRUE(e.FindNode("/Canvas/Timer")->activeSelf());
  // Three steps of 0.02 seconds leave 30 - 0.06 = 29.94, shown as 29 because the fraction is
  // dropped. More than one frame is run because the label may follow the countdown a frame later.
  for (int i = 0; i < 3; ++i) e.Tick(0.02f);
  EXPECT_EQ(Text("/Canvas/Timer/Text"), "29");

  Press("/Canvas/Buttons/AutoFireToggle");
  // Auto-fire is off at the start, so the first press turns it on, and the manual fire button
  // disappears.
  EXPECT_FALSE(e.FindNode("/Canvas/Fire")->activeSelf());

  Press("/Canvas/Buttons/Drown");
  EXPECT_TRUE(e.FindNode("/Canvas/Failed")->activeSelf());
  // The text is chosen by the reason "drowned" in the button's `arg`. The scene leaves
  // `TextFailMessage` null, so this label was not supplied through that field.
  EXPECT_EQ(Text("/Canvas/Failed/TextFailedMessage"), "Player is drowned !");
  EXPECT_FLOAT_EQ(e.timeScale(), 0.f);
}

// `init_next_mission` pays at once, with no 3.5 second wait, so nothing is run between the call
// and the checks. Amount and title come from the second entry of `missions_descriptions`, not from
// the level table.
TEST_F(SceneFileTest, CataloguePassFromTheFileShowsRewardAndTitle) {
  Load(2);
  level_completer_multi::instance->Get()->init_next_mission();
  EXPECT_EQ(playerPrefz::getCash(), 450);
  EXPECT_EQ(Text("/Canvas/Panels/Complete/Reward"), "450");
  EXPECT_EQ(Text("/Canvas/Panels/Complete/Title"), "Library Run");
  EXPECT_TRUE(e.FindNode("/Canvas/Panels/Complete")->activeSelf());
}

// The dump uses the names a scene file uses, so its output can be compared with the JSON above. It
// also covers running state that the file never sets, such as `enemyKilled` and `screen`.
TEST_F(SceneFileTest, DumpNamesEveryFieldAsTheFileDoes) {
  Load(1);
  json level = DumpComponent(*gameController::instance->Get());
  for (const char* field : {"MODE_LEVELS", "currentLevel", "enemyKilled", "enemyTotal", "currentPlayer", "bgSound",
                            "soundVol", "soundsList", "finalSoundAS", "buttonSound", "failedPanel", "pauseBtn",
                            "miniMap", "LD"})
    EXPECT_TRUE(level.contains(field)) << field;
  // Nested lists keep their order and names, so the second level's time is found under the same
  // path as in the file.
  EXPECT_EQ(level["LD"][0]["lData"][1]["time"], 75);
  json timer = DumpComponent(*timeController::instance->Get());
  // A node reference is written back as its path, in the form the scene file used.
  EXPECT_EQ(timer["timerUI"], "/Canvas/Timer");
  json hud = DumpComponent(*gameUIController::instance->Get());
  EXPECT_EQ(hud["screen"], "Playing");
}

// Scenes reach operations by their text names, so renaming or dropping one breaks files that the
// compiler never sees. The table pins those names, and the end of the test makes real calls
// through them.
TEST(CoreReflectionTest, EveryComponentOffersItsOperations) {
  const std::vector<std::pair<const char*, std::vector<const char*>>> table = {
      {"gameController",
       {"LevelPassed", "LevelPassed_openWorld", "LevelFailed", "LevelFailed_openWorld", "resumeGameAfterMission",
        "resumeGameAfterMissionFailed", "all_static_zero", "playButtonSound", "soundLow", "recoverSound",
        "setEnemyTotal", "oneEnemyDown", "delayLevelComplete", "invokePass", "setPosition", "playFSound"}},
      {"timeController", {"startTimerLevel", "closeTimerLevel"}},
      {"level_completer", {"oneEnemyDown", "pass", "invokePass"}},
      {"level_completer_multi",
       {"Start1", "oneEnemyDown", "invokePass", "init_next_mission", "Triggered", "setPosition", "safeEnd"}},
      {"missionDescriptions", {"entryOf"}},
      {"RecordingStages", {"Start1", "Triggered", "saferMethod", "stageKillTarget"}},
  };
  for (const auto& [type, ops] : table) {
    const TypeInfo* t = TypeRegistry::Find(type);
    // Stops here on an unknown type, since the lines below use the pointer.
    ASSERT_NE(t, nullptr) << type;
    EXPECT_TRUE(t->factory) << type << " can be made by the scene loader";
    // Takes the full list, inherited operations included, because those of `RecordingStages` are
    // declared on its base.
    const auto all = t->AllOps();
    for (const char* op : ops)
      EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const OpInfo* o) { return o->name == op; }))
          << type << "." << op;
  }
  // The argument kind tells the caller how to read `arg`: as an enum, the text "drowned" becomes a
  // failure reason, and as an object, a value names something in the scene.
  EXPECT_EQ(TypeRegistry::Find("gameController")->FindOp("LevelFailed")->argKind, ArgKind::Enum);
  EXPECT_EQ(TypeRegistry::Find("gameController")->FindOp("setPosition")->argKind, ArgKind::Object);
  // The type is registered so that its operations can be inherited, but it has no factory, so a
  // scene cannot create one directly.
  EXPECT_FALSE(TypeRegistry::Find("missionStageController")->factory) << "abstract";

  Engine e;
  auto* stages = e.CreateNode("Stages")->AddComponent<RecordingStages>();
  std::string reason;
  // Both calls go by name with an empty argument. `Start1` raises `starts` and `saferMethod`
  // raises `cleanups`, so each counter shows which override was reached.
  ASSERT_TRUE(InvokeOp(stages, "Start1", {}, reason)) << reason;
  ASSERT_TRUE(InvokeOp(stages, "saferMethod", {}, reason)) << reason;
  EXPECT_EQ(stages->starts, 1) << "the base's reflected operation reaches the override";
  EXPECT_EQ(stages->cleanups, 1);
}

}  // namespace
