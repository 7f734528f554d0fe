// Scene documents into scenes: every value kind, forward references, load order, and the exact
// error of each kind of broken file.

#include "platform/scene/scene_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/scene/ref_resolver.h"
#include "platform/scene/scene_test_support.h"

namespace campus::scene_test {

// Registers probe types whose fields cover many value kinds, loads scene texts into an engine with
// known layers and assets, and checks the resulting nodes or the exact error. Load parses a text,
// hands the document to LoadSceneDocument and returns an empty string on success, so good and
// broken scenes go through the same path. Building comes before attaching: trees are made and
// references set first, and components are created after that, which is why a broken scene can
// leave the engine empty. The table near the end reuses the same fixture with one broken document
// per row.
CAMPUS_DEFINE_RECORD(ProbeRecord) {
  CAMPUS_FIELD(id);
  CAMPUS_FIELD(label);
  CAMPUS_FIELD(where);
}

// The names listed here are the keys a scene may write for this component; another key is refused
// as an unknown field. Members the tests read but which are not listed, such as lastValue, pings
// and targetSetWhenCreated, cannot be set from a scene.
CAMPUS_DEFINE_TYPE(KindsProbe) {
  CAMPUS_FIELD(count);
  CAMPUS_FIELD(speed);
  CAMPUS_FIELD(flag);
  CAMPUS_FIELD(title);
  CAMPUS_FIELD(mode);
  CAMPUS_FIELD(v2);
  CAMPUS_FIELD(v3);
  CAMPUS_FIELD(v4);
  CAMPUS_FIELD(rot);
  CAMPUS_FIELD(tint);
  CAMPUS_FIELD(target);
  CAMPUS_FIELD(label);
  CAMPUS_FIELD(anyCollider);
  CAMPUS_FIELD(clip);
  CAMPUS_FIELD(sprite);
  CAMPUS_FIELD(material);
  CAMPUS_FIELD(mixer);
  CAMPUS_FIELD(anim);
  CAMPUS_FIELD(clips);
  CAMPUS_FIELD(numbers);
  CAMPUS_FIELD(maybeText);
  CAMPUS_FIELD(maybeNumbers);
  CAMPUS_FIELD(record);
  CAMPUS_FIELD(records);
  CAMPUS_FIELD(onDone);
  // Operations are what an event entry names under "op". Ping takes no argument, and giving it one
  // is an error; SetCount is called with the entry's "arg".
  CAMPUS_OP(Ping);
  CAMPUS_OP(SetCount);
}

/// A collider subtype, so "/path:Collider" can be shown to match by IsA.
class ProbeCollider final : public Collider {
  // Naming Collider as the base is what lets a reference ending in :Collider find this component.
  CAMPUS_TYPE(ProbeCollider, Collider)
 public:
  float radius = 1;
};
// Without this entry the "radius" key in the scene below would be refused as unknown.
CAMPUS_DEFINE_TYPE(ProbeCollider) { CAMPUS_FIELD(radius); }

namespace {

// GoogleTest makes a new fixture for each test, so each starts with an empty scene and the same
// layers and assets. What is static, such as the probe's creation order, is not reset by that.
class SceneLoaderTest : public ::testing::Test {
 protected:
  SceneLoaderTest() {
    // Positions are the layer numbers: Water is 4 and UI is 5. The unnamed entry keeps place 3 but
    // cannot be referred to by its empty name.
    engine_.layerNames = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    // Assets have to be there before a scene is loaded, because a reference to a missing one fails
    // the load. Two sounds are added so that an array of clips can show its order.
    engine_.assets.Add<SoundClip>("win")->length = 2.5f;
    engine_.assets.Add<SoundClip>("fail")->length = 1.f;
    // The sprite also serves as the asset of the wrong kind when a row puts it into a sound field.
    engine_.assets.Add<SpriteAsset>("lock")->size = {64, 64};
    engine_.assets.Add<Material>("hair0");
    engine_.assets.Add<SoundMixer>("master")->parameters["vM"] = 0;
    engine_.assets.Add<AnimatorController>("girl");
  }

  /// Loads a document given as text; returns the error ("" when it loaded).
  std::string Load(const std::string& text) {
    json doc;
    std::string error;
    // Both steps get the same label, so a syntax error and a wrong value start with the same file
    // name. The label is just text here: the document comes from the argument and nothing is
    // written to disk.
    if (!ParseJsonText(text, "scenes/t.json", doc, error)) return error;
    if (!LoadSceneDocument(engine_, doc, "scenes/t.json", error)) return error;
    return "";
  }

  /// A scene of the given nodes (a JSON array's contents).
  static std::string Scene(const std::string& nodes) {
    // The nodes are pasted in as they are, so several are separated by commas in the argument.
    return R"({"format":"campus-scene/1","name":"t","nodes":[)" + nodes + "]}";
  }

  // Kept as a member so that a test can look up nodes after Load has returned.
  Engine engine_;
};

TEST_F(SceneLoaderTest, ReadsEveryValueKind) {
  // Probe comes first and refers to Other and its child, which are declared after it, so these
  // references can be resolved only once the whole document has been turned into nodes.
  ASSERT_EQ(Load(Scene(R"(
    {"name":"Probe","components":[{"type":"KindsProbe",
      "count":7, "speed":2.5, "flag":true, "title":"hello", "mode":"Run",
      "v2":[1,2], "v3":[1,2,3], "v4":[1,2,3,4], "rot":[0,90,0], "tint":"#FF000080",
      "target":"/Other/Child", "label":"/Other:TextLabel", "anyCollider":"/Other:Collider",
      "clip":"sound:win", "sprite":"sprite:lock", "material":"material:hair0", "mixer":"mixer:master",
      "anim":"anim:girl", "clips":["sound:fail","sound:win"], "numbers":[3,1,2],
      "maybeText":null, "maybeNumbers":[], "record":{"id":4,"label":"r","where":"/Other"},
      "records":[{"id":1},{"id":2,"where":"/Other/Child"}],
      "onDone":[{"target":"/Probe:KindsProbe","op":"SetCount","arg":5},{"target":"/Probe:KindsProbe","op":"Ping"}]}]},
    {"name":"Other","components":[{"type":"TextLabel","text":"x"},{"type":"ProbeCollider","radius":3}],
     "children":[{"name":"Child"}]}
  )")), "");
  SceneNode* probeNode = engine_.FindNode("/Probe");
  ASSERT_NE(probeNode, nullptr);
  auto* p = probeNode->GetComponent<KindsProbe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 7);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->title, "hello");
  EXPECT_EQ(p->mode, ProbeMode::Run);
  EXPECT_EQ(p->v2, glm::vec2(1, 2));
  EXPECT_EQ(p->v3, glm::vec3(1, 2, 3));
  EXPECT_EQ(p->v4, glm::vec4(1, 2, 3, 4));
  // A rotation is written as Euler angles in degrees and kept as a quaternion. Converting it back
  // costs some precision, hence the tolerance.
  EXPECT_NEAR(EulerFromQuat(p->rot).y, 90.f, 1e-3);
  EXPECT_FLOAT_EQ(p->tint.r, 1.f);
  EXPECT_FLOAT_EQ(p->tint.g, 0.f);
  // The last byte of #FF000080 is hexadecimal 80, that is 128, so alpha is 128 / 255, about 0.502.
  EXPECT_NEAR(p->tint.a, 128.f / 255.f, 1e-6);
  EXPECT_EQ(p->target.Get(), engine_.FindNode("/Other/Child"));
  EXPECT_EQ(p->label.Get(), engine_.FindNode("/Other")->GetComponent<TextLabel>());
  // The scene asks for a Collider and the node holds a ProbeCollider: the lookup accepts a
  // subtype.
  EXPECT_EQ(p->anyCollider.Get(), engine_.FindNode("/Other")->GetComponent<ProbeCollider>());
  // Pointers are compared here and for the other assets: the field must refer to the very object
  // in the engine, not to an equal one.
  EXPECT_EQ(p->clip.Get(), engine_.assets.Find("sound:win"));
  EXPECT_EQ(p->sprite.Get(), engine_.assets.Find("sprite:lock"));
  EXPECT_EQ(p->material.Get(), engine_.assets.Find("material:hair0"));
  EXPECT_EQ(p->mixer.Get(), engine_.assets.Find("mixer:master"));
  EXPECT_EQ(p->anim.Get(), engine_.assets.Find("anim:girl"));
  ASSERT_EQ(p->clips.size(), 2u);
  // The scene lists fail before win, the reverse of the order in which the fixture added them, so
  // this shows that the array's own order is kept.
  EXPECT_EQ(p->clips[0]->name, "fail");
  EXPECT_EQ(p->numbers, (std::vector<int>{3, 1, 2}));
  EXPECT_FALSE(p->maybeText.has_value());
  ASSERT_TRUE(p->maybeNumbers.has_value());  // [] is an empty array, not an absent one
  EXPECT_TRUE(p->maybeNumbers->empty());
  EXPECT_EQ(p->record.id, 4);
  EXPECT_EQ(p->record.where.Get(), engine_.FindNode("/Other"));
  ASSERT_EQ(p->records.size(), 2u);
  // The first record gives just an id and the second adds "where", so records may leave fields
  // out, and references inside them are resolved like those of the component.
  EXPECT_EQ(p->records[1].where.Get(), engine_.FindNode("/Other/Child"));
  // Runs both entries of the event: SetCount with 5, seen in lastValue, and Ping without an
  // argument, counted once.
  p->onDone.Invoke();
  EXPECT_EQ(p->lastValue, 5);
  EXPECT_EQ(p->pings, 1);
}

// What null means depends on the field: a text or an array becomes empty, a reference or asset
// points to nothing, and an optional holds no value. The last is the counterpart of the [] above,
// which leaves the optional filled with an empty array.
TEST_F(SceneLoaderTest, NullClearsTextsArraysReferencesAndAssets) {
  ASSERT_EQ(Load(Scene(R"({"name":"P","components":[{"type":"KindsProbe","title":null,"numbers":null,
      "target":null,"clip":null,"maybeNumbers":null}]})")), "");
  auto* p = engine_.FindNode("/P")->GetComponent<KindsProbe>();
  EXPECT_EQ(p->title, "");
  EXPECT_TRUE(p->numbers.empty());
  EXPECT_FALSE(p->target);
  EXPECT_FALSE(p->clip);
  EXPECT_FALSE(p->maybeNumbers.has_value());
}

TEST_F(SceneLoaderTest, ReadsNodesPlacementLayersAndActivity) {
  // Root gives its layer by name and Off by number, so both spellings are read; Water becomes 4
  // and 5 is taken as it is.
  ASSERT_EQ(Load(Scene(R"(
    {"name":"Root","tag":"Player","layer":"Water","position":[1,2,3],"rotation":[0,90,0],"scale":[2,2,2],
     "children":[{"name":"Off","active":false,"layer":5,"children":[{"name":"Deep"}]}]},
    {"name":"Plain"}
  )")), "");
  SceneNode* root = engine_.FindNode("/Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->tag, "Player");
  EXPECT_EQ(root->layer, 4);
  EXPECT_EQ(root->localPosition(), glm::vec3(1, 2, 3));
  EXPECT_NEAR(root->localEulerAngles().y, 90.f, 1e-3);
  EXPECT_EQ(root->localScale(), glm::vec3(2, 2, 2));
  SceneNode* off = engine_.FindNode("/Root/Off");
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->layer, 5);
  EXPECT_FALSE(off->activeSelf());
  // Deep does not set "active" itself. It is inactive through its parent, while its own flag stays
  // true, so it would come back when Off is activated.
  EXPECT_FALSE(engine_.FindNode("/Root/Off/Deep")->activeInHierarchy());
  EXPECT_TRUE(engine_.FindNode("/Root/Off/Deep")->activeSelf());
  SceneNode* plain = engine_.FindNode("/Plain");
  // Plain writes nothing but its name, so these are the values a node has when the scene is
  // silent.
  EXPECT_EQ(plain->tag, "Untagged");
  EXPECT_EQ(plain->layer, 0);
  EXPECT_TRUE(plain->activeInHierarchy());
  EXPECT_EQ(plain->localScale(), glm::vec3(1, 1, 1));
}

TEST_F(SceneLoaderTest, ForwardReferencesAreSetBeforeAnyCreated) {
  // The list is shared by all probes in the process and earlier tests may have added to it, so it
  // is emptied before the load.
  KindsProbe::createdOrder->clear();
  // First points to the last root and Third points back to First, so no order of creating nodes
  // one by one would have both targets ready. All nodes must exist before the first component is
  // created.
  ASSERT_EQ(Load(Scene(R"(
    {"name":"First","components":[{"type":"KindsProbe","target":"/Third"}]},
    {"name":"Second","active":false,"components":[{"type":"KindsProbe","target":"/First"}]},
    {"name":"Third","components":[{"type":"KindsProbe","target":"/First"}]}
  )")), "");
  // Scene order; the inactive node's component is not created until its node is activated.
  EXPECT_EQ(*KindsProbe::createdOrder, (std::vector<std::string>{"First", "Third"}));
  // The probe noted this at the moment it was created; looking at the target after the load would
  // not show whether it had been set in time.
  EXPECT_TRUE(engine_.FindNode("/First")->GetComponent<KindsProbe>()->targetSetWhenCreated);
  engine_.FindNode("/Second")->SetActive(true);
  // Activating the node creates its component at once: no tick lies between the two lines.
  EXPECT_EQ(KindsProbe::createdOrder->back(), "Second");
}

TEST_F(SceneLoaderTest, EnabledFalseKeepsTheComponentDisabled) {
  ASSERT_EQ(Load(Scene(R"({"name":"S","components":[{"type":"SoundEmitter","enabled":false,"clip":"sound:win"}]})")), "");
  auto* s = engine_.FindNode("/S")->GetComponent<SoundEmitter>();
  EXPECT_FALSE(s->enabled());
  EXPECT_FALSE(s->isPlaying());  // playOnAwake waits for Enabled
  // Enabling starts the sound within this call, again without a tick.
  s->SetEnabled(true);
  EXPECT_TRUE(s->isPlaying());
}

// Good is valid and comes first, so a loader that attached nodes as it went would leave it behind.
// Neither a root nor a created component may remain. The wording of the error is left to the table
// below, so any reason will do here.
TEST_F(SceneLoaderTest, ABrokenSceneLeavesNothingBehind) {
  KindsProbe::createdOrder->clear();
  EXPECT_NE(Load(Scene(R"(
    {"name":"Good","components":[{"type":"KindsProbe"}]},
    {"name":"Bad","components":[{"type":"KindsProbe","target":"/Nowhere"}]}
  )")), "");
  EXPECT_TRUE(engine_.roots().empty());
  EXPECT_TRUE(KindsProbe::createdOrder->empty());
}

// Covers the building step by itself: it fills a vector of root nodes that the caller owns, and
// the engine it is given stays as it was. The nodes already have their components, but these are
// not created yet, which is the state that allows a failed load to be dropped.
TEST_F(SceneLoaderTest, BuildSceneTreesAttachesNothing) {
  json doc = json::parse(Scene(R"({"name":"A","components":[{"type":"KindsProbe"}]})"));
  // Declared after the fixture's engine and owned by the test, so the trees are destroyed here and
  // never belong to the scene.
  std::vector<std::unique_ptr<SceneNode>> roots;
  std::string error;
  ASSERT_TRUE(BuildSceneTrees(engine_, doc, "x.json", roots, error)) << error;
  // Asserted because the next lines index the first root.
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_FALSE(roots[0]->inScene());
  EXPECT_FALSE(roots[0]->GetComponent<KindsProbe>()->created());
  EXPECT_TRUE(engine_.roots().empty());
}

// A label for the test output, the whole document and the exact error it must give. PrintTo keeps
// GoogleTest from printing the texts, one of which runs to thousands of characters.
struct BrokenScene {
  const char* what;
  std::string text;
  std::string error;
  friend void PrintTo(const BrokenScene& b, std::ostream* os) { *os << b.what; }
};

// Like Scene in the fixture but without the optional name. It is a free function because the table
// is built outside the fixture.
std::string S(const std::string& nodes) { return R"({"format":"campus-scene/1","nodes":[)" + nodes + "]}"; }
// Makes one node A with one probe, so the errors of rows built with it start at
// nodes[0].components[0]. The fields must not be empty, or the comma after the type would be left
// dangling and the text would not parse.
std::string Probe(const std::string& fields) {
  return R"({"name":"A","components":[{"type":"KindsProbe",)" + fields + "}]}";
}

class BrokenSceneTest : public SceneLoaderTest, public ::testing::WithParamInterface<BrokenScene> {};

TEST_P(BrokenSceneTest, NamesFilePathAndReason) {
  EXPECT_EQ(Load(GetParam().text), GetParam().error) << GetParam().what;
  // Holds for each row: whatever the fault and however deep it lies, nothing of the scene is
  // attached.
  EXPECT_TRUE(engine_.roots().empty());
}

// [1,1,...,1] with n + 1 elements, written without blanks as the library dumps it.
std::string LongArray(int n) {
  // The length is 1 for the bracket, 2 for each of the n pairs and 2 for the end, so n = 2500
  // gives 5003 characters, the count the error states.
  std::string v = "[";
  for (int i = 0; i < n; ++i) v += "1,";
  return v + "1]";
}

// A name of 200 letters, and the way an error quotes it.
const std::string kLongName(200, 'q');
// Errors show the first 80 characters and then the full length. For the reference with a slash in
// front the total is 201, and the 80 characters are the slash and 79 letters, which is why that
// row cuts this text at 79.
const std::string kLongNameQuoted = std::string(80, 'q') + "… (200 characters)";

// Arrays inside each other with the innermost empty: Deep(3) is [[[]]].
std::string Deep(int levels) {
  std::string v;
  for (int i = 0; i < levels; ++i) v += "[";
  for (int i = 0; i < levels; ++i) v += "]";
  return v;
}

// Each document has one fault, and the error leads to it by file, path and reason. Columns in the
// parse errors follow from the text: the unfinished document has 10 characters, so its end is
// reported at column 11, and 1e400 fills columns 61 to 65 after the prefix that S adds, the last
// being named. Changing S would move that number. As in manifests, 1e300 is parsed and then
// refused at its field, so that row has a path instead of a column.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenSceneTest,
    ::testing::Values(
        BrokenScene{"not JSON", R"({"format":)",
                    "scenes/t.json: parse error at line 1, column 11: syntax error while parsing value - unexpected "
                    "end of input; expected '[', '{', or a literal"},
        BrokenScene{"not an object", "[]", "scenes/t.json: expected a scene object, got []"},
        BrokenScene{"wrong format", R"({"format":"campus-scene/2","nodes":[]})",
                    R"(scenes/t.json: format: expected "campus-scene/1", got "campus-scene/2")"},
        BrokenScene{"no format", R"({"nodes":[]})", R"(scenes/t.json: format: expected "campus-scene/1", got nothing)"},
        BrokenScene{"unknown top key", R"({"format":"campus-scene/1","nodes":[],"extra":1})",
                    "scenes/t.json: extra: unknown key"},
        BrokenScene{"nodes not an array", R"({"format":"campus-scene/1","nodes":{}})",
                    "scenes/t.json: nodes: expected an array of nodes"},
        BrokenScene{"node not an object", S("3"), "scenes/t.json: nodes[0]: expected a node object, got 3"},
        BrokenScene{"node without name", S(R"({"tag":"x"})"), "scenes/t.json: nodes[0].name: a node needs a name"},
        BrokenScene{"unknown node key", S(R"({"name":"A","colour":1})"),
                    "scenes/t.json: nodes[0].colour: unknown key of a node"},
        BrokenScene{"tag not a text", S(R"({"name":"A","tag":1})"), "scenes/t.json: nodes[0].tag: expected a text, got 1"},
        BrokenScene{"unknown layer name", S(R"({"name":"A","layer":"Lava"})"),
                    R"(scenes/t.json: nodes[0].layer: no layer named "Lava" in the game's layers)"},
        BrokenScene{"unnamed layer by name", S(R"({"name":"A","layer":""})"),
                    R"(scenes/t.json: nodes[0].layer: no layer named "" in the game's layers)"},
        BrokenScene{"layer number out of range", S(R"({"name":"A","layer":32})"),
                    "scenes/t.json: nodes[0].layer: a layer number lies in 0..31, got 32"},
        BrokenScene{"active not a bool", S(R"({"name":"A","active":1})"),
                    "scenes/t.json: nodes[0].active: expected true or false, got 1"},
        BrokenScene{"short position", S(R"({"name":"A","position":[1,2]})"),
                    "scenes/t.json: nodes[0].position: expected an array of 3 numbers, got [1,2]"},
        BrokenScene{"rotation not numbers", S(R"({"name":"A","rotation":["a",0,0]})"),
                    R"(scenes/t.json: nodes[0].rotation: expected an array of 3 numbers, got ["a",0,0])"},
        BrokenScene{"components not an array", S(R"({"name":"A","components":{}})"),
                    "scenes/t.json: nodes[0].components: expected an array of components, got {}"},
        BrokenScene{"component without type", S(R"({"name":"A","components":[{}]})"),
                    "scenes/t.json: nodes[0].components[0].type: a component needs a type"},
        BrokenScene{"unknown component type", S(R"({"name":"A","components":[{"type":"Nope"}]})"),
                    R"(scenes/t.json: nodes[0].components[0].type: unknown component type "Nope")"},
        BrokenScene{"a type that is no component", S(R"({"name":"A","components":[{"type":"SoundClip"}]})"),
                    R"(scenes/t.json: nodes[0].components[0].type: "SoundClip" is not a component type)"},
        BrokenScene{"enabled not a bool", S(R"({"name":"A","components":[{"type":"TextLabel","enabled":"yes"}]})"),
                    R"(scenes/t.json: nodes[0].components[0].enabled: expected true or false, got "yes")"},
        BrokenScene{"unknown field", S(R"({"name":"A","components":[{"type":"TextLabel","colour":"#FFFFFF"}]})"),
                    "scenes/t.json: nodes[0].components[0].colour: unknown field of TextLabel"},
        BrokenScene{"wrong value type", S(R"({"name":"A","components":[{"type":"TextLabel","text":5}]})"),
                    "scenes/t.json: nodes[0].components[0].text: expected a text, got 5"},
        BrokenScene{"fraction for a whole number", S(Probe(R"("count":1.5)")),
                    "scenes/t.json: nodes[0].components[0].count: expected a whole number, got 1.5"},
        BrokenScene{"number out of range", S(Probe(R"("count":1e300)")),
                    "scenes/t.json: nodes[0].components[0].count: number out of range: 1e+300"},
        BrokenScene{"bad enum name", S(Probe(R"("mode":"Walk")")),
                    R"(scenes/t.json: nodes[0].components[0].mode: expected one of Idle Run Stop, got "Walk")"},
        BrokenScene{"enum number naming no member", S(Probe(R"("mode":99)")),
                    "scenes/t.json: nodes[0].components[0].mode: expected one of Idle Run Stop, got 99"},
        BrokenScene{"number beyond a double", S(R"({"name":"A","position":[1e400,0,0]})"),
                    "scenes/t.json: parse error at line 1, column 65: number overflow parsing '1e400'"},
        BrokenScene{"a long document where a scene should be", LongArray(2500),
                    "scenes/t.json: expected a scene object, got " + LongArray(2500).substr(0, 80) +
                        "… (5003 characters)"},
        BrokenScene{"a long unknown key", S(R"({"name":"A",")" + kLongName + R"(":1})"),
                    "scenes/t.json: nodes[0]." + kLongNameQuoted + ": unknown key of a node"},
        BrokenScene{"a long unknown field", S(Probe("\"" + kLongName + "\":1")),
                    "scenes/t.json: nodes[0].components[0]." + kLongNameQuoted + ": unknown field of KindsProbe"},
        BrokenScene{"a long dangling reference", S(Probe(R"("target":"/)" + kLongName + "\"")),
                    "scenes/t.json: nodes[0].components[0].target: no node at /" + kLongNameQuoted.substr(0, 79) +
                        "… (201 characters)"},
        BrokenScene{"a long unknown operation",
                    S(Probe(R"("onDone":[{"target":"/A:KindsProbe","op":")" + kLongName + "\"}]")),
                    "scenes/t.json: nodes[0].components[0].onDone[0].op: KindsProbe has no operation " + kLongNameQuoted},
        BrokenScene{"bad colour", S(Probe(R"("tint":"red")")),
                    "scenes/t.json: nodes[0].components[0].tint: expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or "
                    "[r, g, b, a], got \"red\""},
        BrokenScene{"dangling node reference",
                    S(R"({"name":"Audio","children":[{"name":"Music"}]},{"name":"B","children":[{"name":"C"},)"
                      R"({"name":"D","components":[{"type":"KindsProbe","target":"/Audio/Musik"}]}]})"),
                    "scenes/t.json: nodes[1].children[1].components[0].target: no node at /Audio/Musik"},
        BrokenScene{"no such component on the node", S(Probe(R"("label":"/A:TextLabel")")),
                    "scenes/t.json: nodes[0].components[0].label: no TextLabel on /A"},
        BrokenScene{"plain path to a node without the component", S(Probe(R"("label":"/A")")),
                    "scenes/t.json: nodes[0].components[0].label: no TextLabel on /A"},
        BrokenScene{"unknown type in a reference", S(Probe(R"("label":"/A:Labl")")),
                    R"(scenes/t.json: nodes[0].components[0].label: no component type "Labl")"},
        BrokenScene{"component where a node is wanted", S(Probe(R"("target":"/A:KindsProbe")")),
                    R"(scenes/t.json: nodes[0].components[0].target: "/A:KindsProbe" is not a SceneNode)"},
        BrokenScene{"reference without the slash", S(Probe(R"("target":"A")")),
                    R"(scenes/t.json: nodes[0].components[0].target: "A" is neither a node reference ("/path", )"
                    R"("/path:Type") nor an asset ("sound:", "sprite:", "material:", "mixer:", "anim:" and a name))"},
        BrokenScene{"reference not a text", S(Probe(R"("target":5)")),
                    R"(scenes/t.json: nodes[0].components[0].target: expected a reference ("/path", "/path:Type" )"
                    R"(or "kind:NAME"), got 5)"},
        BrokenScene{"missing asset", S(Probe(R"("clip":"sound:nope")")),
                    R"(scenes/t.json: nodes[0].components[0].clip: no sound named "nope" in the game's assets)"},
        BrokenScene{"asset of the wrong kind", S(Probe(R"("clip":"sprite:lock")")),
                    R"(scenes/t.json: nodes[0].components[0].clip: "sprite:lock" is not a SoundClip)"},
        BrokenScene{"bad array element", S(Probe(R"("clips":["sound:win","sound:none"])")),
                    R"(scenes/t.json: nodes[0].components[0].clips[1]: no sound named "none" in the game's assets)"},
        BrokenScene{"unknown record field", S(Probe(R"("records":[{"id":1},{"idd":2}])")),
                    "scenes/t.json: nodes[0].components[0].records[1].idd: unknown field of ProbeRecord"},
        BrokenScene{"dangling reference in a record", S(Probe(R"("record":{"where":"/Z"})")),
                    "scenes/t.json: nodes[0].components[0].record.where: no node at /Z"},
        BrokenScene{"event with an unknown operation", S(Probe(R"("onDone":[{"target":"/A:KindsProbe","op":"Pong"}])")),
                    "scenes/t.json: nodes[0].components[0].onDone[0].op: KindsProbe has no operation Pong"},
        BrokenScene{"event with a dangling target", S(Probe(R"("onDone":[{"target":"/B:KindsProbe","op":"Ping"}])")),
                    "scenes/t.json: nodes[0].components[0].onDone[0].target: no node at /B"},
        BrokenScene{"argument to an operation without one",
                    S(Probe(R"("onDone":[{"target":"/A:KindsProbe","op":"Ping","arg":1}])")),
                    "scenes/t.json: nodes[0].components[0].onDone[0].arg: Ping takes no argument"}));

TEST_F(SceneLoaderTest, RefusesDocumentsNestedTooDeep) {
  // Depth 5 is the value of "numbers"; the array that goes past the limit is 124 levels below it.
  std::string where = "nodes[0].components[0].numbers";
  // With the limit at 128 the loop runs from 5 to 128, which adds 124 steps. The value they lead
  // to has depth 5 + 124 = 129, the first one beyond the limit.
  for (int i = 5; i < kMaxDocumentDepth + 1; ++i) where += "[0]";
  // The field wants whole numbers, so decoding would already have stopped at the first inner
  // array. An error about depth shows that the nesting is checked before fields are decoded.
  EXPECT_EQ(Load(S(Probe(R"("numbers":)" + Deep(200)))),
            "scenes/t.json: " + where + ": nested deeper than 128 levels");
}

// A colon separates a type only when no slash follows it. In /A:x/B the colon is part of a node's
// name, and in /A:x/B:Type just the second one splits, giving /A:x/B and Type. Without a type the
// second result is empty.
TEST(NodeRefSplit, ColonBelongsToTheTypeOnlyAtTheEnd) {
  struct Case {
    std::string ref, node, type;
  } cases[] = {
      {"/A/B", "/A/B", ""},
      {"/A/B:TextLabel", "/A/B", "TextLabel"},
      {"/A:x/B", "/A:x/B", ""},
      {"/A:x/B:Type", "/A:x/B", "Type"},
  };
  for (auto& c : cases) {
    // Fresh strings for each case, so a result left over from the previous one cannot pass for
    // this one's.
    std::string node, type;
    SplitNodeRef(c.ref, node, type);
    EXPECT_EQ(node, c.node) << c.ref;
    EXPECT_EQ(type, c.type) << c.ref;
  }
}

}  // namespace
}  // namespace campus::scene_test
