// Game folders: the manifest's checks and what it puts into the engine, and scenes served by
// build index through the engine's scene loader.

#include "platform/scene/game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/scene/scene_test_support.h"

namespace campus::scene_test {
namespace {

// Builds small game folders on disk and checks what opening, installing and loading them does. A
// test writes this manifest and its scenes into a scratch folder, Game::Open turns the folder into
// a Game or returns null with a reason, and Install hands the content to a fresh Engine, whose own
// lookups and scene loader are then asked for it. The files have to be there before Open, and
// Install has to run before the engine can serve a scene by index. The table at the end feeds
// broken manifests to Game::Open alone and compares the whole error text.
const char* kManifest = R"({
  "format": "campus-game/1", "packageIdentifier": "com.test.mini", "version": "2.3.4",
  "scenes": ["scenes/loading.json", "scenes/main.json"],
  "layers": ["Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"],
  "assets": {
    "sounds":    { "win": { "length": 2.5 } },
    "sprites":   { "lock": { "size": [64, 32] }, "tile": { "size": [32, 16], "pixelsPerUnit": 16 } },
    "materials": { "hair0": { "color": "#FF0000FF" } },
    "mixers":    { "master": { "vM": 0, "vFX": -10 } },
    "animators": { "girl": { "parameters": { "talk": "trigger", "walk": "bool", "state": "int", "blend": "float" },
                             "layers": [ { "states": [ { "name": "cs1", "length": 3.0, "loop": false,
                                                         "events": [ { "time": 0.5, "function": "Wave" } ] },
                                                       { "name": "idle", "loop": true,
                                                         "transitions": [ { "to": "cs1", "when": "walk", "is": false } ] } ] } ] } } },
  "deployment": { "configServers": { "TARVELO_DOT_COM": "https://one.test/" },
                  "storeBaseURL": "https://store.test/details?id=", "services": "services" } })";

// The name is spliced in unescaped, so it must not hold quotes or backslashes. The layer is given
// by name, which ties the scene to a manifest that declares UI: with the six layers of kManifest
// it becomes number 5.
std::string SceneWith(const std::string& nodeName) {
  return R"({"format":"campus-scene/1","name":"s","nodes":[{"name":")" + nodeName +
         R"(","layer":"UI","components":[{"type":"TextLabel","text":"hi"}]}]})";
}

class GameTest : public ::testing::Test {
 protected:
  // A test that wants a bad scene calls this first and overwrites the one file afterwards; the
  // other way round the good text would win.
  void WriteGoodGame() {
    dir_.Write("game.json", kManifest);
    dir_.Write("scenes/loading.json", SceneWith("Loading"));
    dir_.Write("scenes/main.json", SceneWith("Main"));
    // Read back later as plain AnalyticsData: the resource name drops both the folder and the
    // .json ending.
    dir_.Write("resources/AnalyticsData.json", R"({"on":true})");
  }
  // A failed open is reported here with its reason, but the null is still returned, because EXPECT
  // does not end the test. ASSERT cannot stand here: it returns without a value, which a function
  // returning a pointer does not allow.
  std::shared_ptr<Game> Open() {
    std::string error;
    auto g = Game::Open(dir_.path(), error);
    EXPECT_NE(g, nullptr) << error;
    return g;
  }
  // A member of the fixture, so it outlives the game and the engine that the test bodies hold as
  // locals.
  ScratchDir dir_;
};

TEST_F(GameTest, InstallPutsAssetsLayersIdentityAndResourcesIntoTheEngine) {
  WriteGoodGame();
  auto game = Open();
  ASSERT_NE(game, nullptr);
  Engine e;
  game->Install(e);
  EXPECT_EQ(e.device.packageIdentifier, "com.test.mini");
  EXPECT_EQ(e.device.version, "2.3.4");
  // Numbers are positions in the manifest's list: Default 0, TransparentFX 1, Ignore Raycast 2,
  // the empty name 3, Water 4. Dropping the empty entry would shift Water to 3.
  EXPECT_EQ(e.LayerFromName("Water"), 4);
  // The unnamed layer counts too, as it holds its place.
  EXPECT_EQ(e.layerNames.size(), 6u);
  EXPECT_FLOAT_EQ(e.assets.Find<SoundClip>("sound", "win")->length, 2.5f);
  EXPECT_EQ(e.assets.Find<SpriteAsset>("sprite", "lock")->size, glm::vec2(64, 32));
  // Bounds in world units: 100 pixels a unit unless the sprite says otherwise.
  EXPECT_EQ(e.assets.Find<SpriteAsset>("sprite", "lock")->bounds(), glm::vec2(0.64f, 0.32f));
  // The tile is 32 by 16 pixels at 16 pixels a unit, so 32 / 16 = 2 and 16 / 16 = 1.
  EXPECT_EQ(e.assets.Find<SpriteAsset>("sprite", "tile")->bounds(), glm::vec2(2, 1));
  // Each FF byte becomes exactly 1 and each 00 exactly 0, so the colour can be compared without a
  // tolerance.
  EXPECT_EQ(e.assets.Find<Material>("material", "hair0")->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(e.assets.Find<SoundMixer>("mixer", "master")->GetFloat("vFX"), -10.f);
  auto* anim = e.assets.Find<AnimatorController>("anim", "girl");
  ASSERT_NE(anim, nullptr);
  // The sizes are asserted, not just expected, from here on: the lines below index into these
  // vectors and would read past the end if an entry were absent.
  ASSERT_EQ(anim->parameters.size(), 4u);
  ASSERT_EQ(anim->layers.size(), 1u);
  ASSERT_EQ(anim->layers[0].states.size(), 2u);
  EXPECT_EQ(anim->layers[0].states[0].name, "cs1");
  EXPECT_FLOAT_EQ(anim->layers[0].states[0].length, 3.f);
  // The manifest lists idle second, and states keep that order, so index 1 is the looping one.
  EXPECT_TRUE(anim->layers[0].states[1].loop);
  ASSERT_EQ(anim->layers[0].states[0].events.size(), 1u);
  EXPECT_FLOAT_EQ(anim->layers[0].states[0].events[0].time, 0.5f);
  EXPECT_EQ(anim->layers[0].states[0].events[0].function, "Wave");
  ASSERT_EQ(anim->layers[0].states[1].transitions.size(), 1u);
  EXPECT_EQ(anim->layers[0].states[1].transitions[0].to, "cs1");
  // The manifest's "when" ends up as the parameter's name and "is" as the value it is compared
  // with. This transition leaves idle for cs1 on walk being false, which shows that an explicit
  // false survives the reading.
  EXPECT_EQ(anim->layers[0].states[1].transitions[0].parameter, "walk");
  EXPECT_FALSE(anim->layers[0].states[1].transitions[0].value);
  // Comparing with a filled optional covers two things at once: a resource that was not found
  // fails the test, and so does one whose text was altered on the way.
  EXPECT_EQ(e.resources.Load("AnalyticsData"), std::optional<std::string>(R"({"on":true})"));
  EXPECT_EQ(e.sceneCount(), 2);
  EXPECT_TRUE(e.roots().empty());  // installing loads nothing
  // The servers sit under their own names beside the other deployment entries.
  EXPECT_EQ(e.Deployment("TARVELO_DOT_COM"), "https://one.test/");
  EXPECT_EQ(e.Deployment("storeBaseURL"), "https://store.test/details?id=");
  EXPECT_EQ(e.Deployment("services"), "services");
  // A name the manifest does not declare reads as an empty text, not as an error.
  EXPECT_EQ(e.Deployment("MERIDAX_DOT_COM"), "");
}

TEST_F(GameTest, ScenesLoadByBuildIndex) {
  WriteGoodGame();
  auto game = Open();
  Engine e;
  game->Install(e);
  std::string error;
  // LoadSceneNow has finished when it returns, so the nodes can be looked up on the next line
  // without a tick.
  ASSERT_TRUE(e.LoadSceneNow(0, &error)) << error;
  EXPECT_NE(e.FindNode("/Loading"), nullptr);
  // The scene says "UI"; the number comes from the layers that Install put into the engine.
  EXPECT_EQ(e.FindNode("/Loading")->layer, 5);
  EXPECT_EQ(e.activeSceneIndex(), 0);
  e.LoadScene(1);
  EXPECT_NE(e.FindNode("/Loading"), nullptr);  // completes at the end of the frame
  e.Tick(1.f / 60);
  // The load replaces the scene: once the tick has completed it, the old root is gone and the new
  // one is there.
  EXPECT_EQ(e.FindNode("/Loading"), nullptr);
  EXPECT_EQ(e.FindNode("/Main")->GetComponent<TextLabel>()->text, "hi");
  EXPECT_EQ(e.activeSceneIndex(), 1);
  // Two scenes have the indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_FALSE(e.LoadSceneNow(2, &error));
  EXPECT_EQ(error, "no scene with build index 2");
}

TEST_F(GameTest, EachSceneFileIsReadOnce) {
  WriteGoodGame();
  auto game = Open();
  Engine e;
  game->Install(e);
  ASSERT_TRUE(e.LoadSceneNow(1));
  // The file changes only after the first load of scene 1. The second load still yields Main, so
  // it was served from what the game kept and not from the disk.
  dir_.Write("scenes/main.json", SceneWith("Changed"));
  ASSERT_TRUE(e.LoadSceneNow(1));
  EXPECT_NE(e.FindNode("/Main"), nullptr);
  EXPECT_EQ(e.FindNode("/Changed"), nullptr);
}

TEST_F(GameTest, ABrokenSceneFailsTheLoadWithItsReasonAndLeavesNoScene) {
  WriteGoodGame();
  // Node A exists but has no child Gone, and the bad reference sits in the second component of the
  // second node. The expected path is therefore nodes[1].components[1].onClick[0].target.
  dir_.Write("scenes/main.json", R"({"format":"campus-scene/1","nodes":[{"name":"A"},{"name":"B",
      "components":[{"type":"TextLabel","text":"x"},{"type":"ButtonWidget","onClick":[{"target":"/A/Gone:TextLabel","op":"SetText"}]}]}]})");
  // Opening succeeds all the same: it wants the scene file to exist, while its content is judged
  // when the scene is loaded.
  auto game = Open();
  Engine e;
  game->Install(e);
  // A good scene is loaded first, so that the empty roots below show the failed load also took the
  // earlier scene away, not merely that nothing was added.
  ASSERT_TRUE(e.LoadSceneNow(0));
  std::string error;
  EXPECT_FALSE(e.LoadSceneNow(1, &error));
  EXPECT_EQ(error, "scenes/main.json: nodes[1].components[1].onClick[0].target: no node at /A/Gone");
  EXPECT_TRUE(e.roots().empty());
  // The same file fails the same way again, from the kept parse.
  EXPECT_FALSE(e.LoadSceneNow(1, &error));
  EXPECT_EQ(error, "scenes/main.json: nodes[1].components[1].onClick[0].target: no node at /A/Gone");
}

TEST_F(GameTest, ASceneFileThatIsNotJsonNamesItself) {
  WriteGoodGame();
  // On the second line, two blanks, the quoted key of eight characters, the colon and a blank fill
  // columns 1 to 12, so the bare word starts at column 13.
  dir_.Write("scenes/main.json", "{\n  \"format\": campus\n}");
  auto game = Open();
  Engine e;
  game->Install(e);
  std::string error;
  EXPECT_FALSE(e.LoadSceneNow(1, &error));
  // Only the start is compared, because the rest of the message is the JSON library's own wording.
  EXPECT_THAT(error, ::testing::StartsWith("scenes/main.json: parse error at line 2, column 13: "));
}

TEST(GameOpen, MissingFolderOrManifest) {
  std::string error;
  EXPECT_EQ(Game::Open("/nonexistent/campus-game", error), nullptr);
  EXPECT_EQ(error, "no game folder at /nonexistent/campus-game");
  // The folder exists but nothing is written into it, which separates this case from the missing
  // folder above.
  ScratchDir dir;
  EXPECT_EQ(Game::Open(dir.path(), error), nullptr);
  EXPECT_EQ(error, "no readable game.json in " + dir.path().string());
}

// One row of the table: a label, the manifest's text and the exact error. The two texts are
// std::string because rows join them from pieces. GoogleTest finds PrintTo through the argument's
// type and shows the label in place of the struct's contents.
struct BrokenManifest {
  const char* what;
  std::string text;
  std::string error;
  friend void PrintTo(const BrokenManifest& b, std::ostream* os) { *os << b.what; }
};

class BrokenManifestTest : public ::testing::TestWithParam<BrokenManifest> {};

TEST_P(BrokenManifestTest, NamesPathAndReason) {
  ScratchDir dir;
  dir.Write("game.json", GetParam().text);
  // Rows that list scenes/a.json get past the check that scene files exist and reach the fault
  // they are about. scenes/b.json is left out, which is what the row for a missing scene file
  // relies on.
  dir.Write("scenes/a.json", SceneWith("A"));
  std::string error;
  EXPECT_EQ(Game::Open(dir.path(), error), nullptr) << GetParam().what;
  EXPECT_EQ(error, GetParam().error) << GetParam().what;
}

// Gives n empty names, so n = 3 yields "","","". Empty names may repeat, so a list of 33 fails on
// the limit of 32 and not on a name declared twice.
std::string ManyLayers(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? ",\"\"" : "\"\"");
  return out;
}

// Adds to an otherwise valid manifest. The text must bring its own leading comma, as it goes
// straight after the scenes array; rows that break the format or the scenes themselves write the
// manifest out in full.
std::string M(const std::string& rest) {
  return R"({"format":"campus-game/1","scenes":["scenes/a.json"])" + rest + "}";
}

// Errors name the path inside the manifest, then the reason. The last two rows differ in where the
// number fails: 1e300 fits a double, so it is parsed and then refused at its field, while 1e999
// already stops the parser, which knows just line and column. That column depends on M: its prefix
// takes 52 characters, the number fills columns 90 to 94, and the last of them is reported.
// Lengthening M moves it.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenManifestTest,
    ::testing::Values(
        BrokenManifest{"not an object", "[1]", "game.json: expected a manifest object, got [1]"},
        BrokenManifest{"wrong format", R"({"format":"campus-game/2","scenes":["scenes/a.json"]})",
                       R"(game.json: format: expected "campus-game/1", got "campus-game/2")"},
        BrokenManifest{"unknown key", M(R"(,"title":"x")"), "game.json: title: unknown key"},
        BrokenManifest{"no scenes", R"({"format":"campus-game/1"})",
                       "game.json: scenes: expected a non-empty array of scene files (build index 0 first)"},
        BrokenManifest{"empty scenes", R"({"format":"campus-game/1","scenes":[]})",
                       "game.json: scenes: expected a non-empty array of scene files (build index 0 first)"},
        BrokenManifest{"scene not a text", R"({"format":"campus-game/1","scenes":[1]})",
                       "game.json: scenes[0]: expected a scene file path, got 1"},
        BrokenManifest{"absolute scene path", R"({"format":"campus-game/1","scenes":["/etc/passwd"]})",
                       R"(game.json: scenes[0]: a scene file path is relative to the game folder, got "/etc/passwd")"},
        BrokenManifest{"scene outside the folder", R"({"format":"campus-game/1","scenes":["../x.json"]})",
                       R"(game.json: scenes[0]: a scene file must lie inside the game folder, got "../x.json")"},
        BrokenManifest{"missing scene file", R"({"format":"campus-game/1","scenes":["scenes/a.json","scenes/b.json"]})",
                       "game.json: scenes[1]: no scene file scenes/b.json"},
        BrokenManifest{"identity not a text", M(R"(,"version":2)"), "game.json: version: expected a text, got 2"},
        BrokenManifest{"layer not a text", M(R"(,"layers":["Default",3])"),
                       "game.json: layers[1]: expected a layer name (or \"\"), got 3"},
        BrokenManifest{"layer twice", M(R"(,"layers":["Default","UI","","UI"])"),
                       R"(game.json: layers[3]: layer "UI" is declared twice)"},
        BrokenManifest{"deployment not an object", M(R"(,"deployment":[])"),
                       "game.json: deployment: expected an object, got []"},
        BrokenManifest{"deployment server not a text", M(R"(,"deployment":{"configServers":{"TARVELO_DOT_COM":1}})"),
                       "game.json: deployment.configServers.TARVELO_DOT_COM: expected a text, got 1"},
        BrokenManifest{"deployment unknown key", M(R"(,"deployment":{"probe":"x"})"),
                       "game.json: deployment.probe: unknown key (configServers, storeBaseURL, connectivityProbeURL, "
                       "services)"},
        BrokenManifest{"services outside the folder", M(R"(,"deployment":{"services":"../srv"})"),
                       R"(game.json: deployment.services: a folder inside the game folder, got "../srv")"},
        BrokenManifest{"too many layers", M(R"(,"layers":[)" + ManyLayers(33) + "]"),
                       "game.json: layers: at most 32 layers, got 33"},
        BrokenManifest{"unknown asset kind", M(R"(,"assets":{"fonts":{}})"),
                       "game.json: assets.fonts: unknown asset kind (sounds, sprites, materials, mixers, animators)"},
        BrokenManifest{"sound length not a number", M(R"(,"assets":{"sounds":{"win":{"length":"long"}}})"),
                       R"(game.json: assets.sounds.win.length: expected a number, got "long")"},
        BrokenManifest{"negative sound length", M(R"(,"assets":{"sounds":{"win":{"length":-1}}})"),
                       "game.json: assets.sounds.win.length: a length cannot be negative"},
        BrokenManifest{"unknown sound key", M(R"(,"assets":{"sounds":{"win":{"len":1}}})"),
                       "game.json: assets.sounds.win.len: unknown key"},
        BrokenManifest{"sprite size", M(R"(,"assets":{"sprites":{"lock":{"size":[64]}}})"),
                       "game.json: assets.sprites.lock.size: expected [width, height], got [64]"},
        BrokenManifest{"sprite pixels per unit", M(R"(,"assets":{"sprites":{"lock":{"size":[4,4],"pixelsPerUnit":0}}})"),
                       "game.json: assets.sprites.lock.pixelsPerUnit: must be above 0"},
        BrokenManifest{"material colour", M(R"(,"assets":{"materials":{"m":{"color":"#GG0000"}}})"),
                       "game.json: assets.materials.m.color: expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or "
                       "[r, g, b, a], got \"#GG0000\""},
        BrokenManifest{"mixer parameter", M(R"(,"assets":{"mixers":{"master":{"vM":"loud"}}})"),
                       R"(game.json: assets.mixers.master.vM: expected a number, got "loud")"},
        BrokenManifest{"animator parameter type", M(R"(,"assets":{"animators":{"g":{"parameters":{"p":"vector"}}}})"),
                       R"(game.json: assets.animators.g.parameters.p: expected "trigger", "bool", "int" or "float", got "vector")"},
        BrokenManifest{"animator state without name",
                       M(R"(,"assets":{"animators":{"g":{"layers":[{"states":[{"name":"a"},{"length":1}]}]}}})"),
                       "game.json: assets.animators.g.layers[0].states[1].name: a state needs a name"},
        BrokenManifest{"animator state loop", M(R"(,"assets":{"animators":{"g":{"layers":[{"states":[{"name":"a","loop":1}]}]}}})"),
                       "game.json: assets.animators.g.layers[0].states[0].loop: expected true or false, got 1"},
        BrokenManifest{"animator event time",
                       M(R"(,"assets":{"animators":{"g":{"layers":[{"states":[{"name":"a","events":[{"time":2,"function":"F"}]}]}]}}})"),
                       "game.json: assets.animators.g.layers[0].states[0].events[0].time: a time lies between 0 and 1"},
        BrokenManifest{"animator transition target",
                       M(R"(,"assets":{"animators":{"g":{"parameters":{"p":"bool"},"layers":[{"states":[{"name":"a","transitions":[{"to":"b","when":"p"}]}]}]}}})"),
                       "game.json: assets.animators.g.layers[0].states[0].transitions[0].to: no state \"b\" on this layer"},
        BrokenManifest{"number out of range", M(R"(,"assets":{"sounds":{"win":{"length":1e300}}})"),
                       "game.json: assets.sounds.win.length: number out of range: 1e+300"},
        BrokenManifest{"number beyond a double", M(R"(,"assets":{"sounds":{"win":{"length":1e999}}})"),
                       "game.json: parse error at line 1, column 94: number overflow parsing '1e999'"}));

}  // namespace
}  // namespace campus::scene_test
