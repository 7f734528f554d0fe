// The physics components as scene files use them: every field by name, and a loaded scene's
// trigger volume reporting a character standing in it.

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "platform/physics/physics_test_support.h"
#include "platform/scene/scene_loader.h"

namespace campus::physics_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checks that physics components work from scene data: the registry lists their fields by name,
// the JSON loader fills those fields, and loaded colliders then produce trigger events. FieldNames
// serves the registry test and gives an empty list for an unknown type. The scene tests build
// nodes through Load or the fixture's helpers, then look them up by path to read their fields.
// Where events matter, a Step has to run between building the nodes and reading the log with Take.
std::vector<std::string> FieldNames(const char* type) {
  const TypeInfo* t = TypeRegistry::Find(type);
  std::vector<std::string> out;
  if (!t) return out;
  for (const FieldInfo* f : t->AllFields()) out.push_back(f->name);
  return out;
}

TEST(PhysicsTypesTest, EveryComponentIsRegisteredWithItsFields) {
  struct Case {
    const char* type;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"BoxCollider", {"isTrigger", "center", "size"}},
      {"SphereCollider", {"isTrigger", "center", "radius"}},
      {"CapsuleCollider", {"isTrigger", "center", "radius", "height", "direction"}},
      {"MeshCollider", {"isTrigger", "center", "size"}},
      {"Rigidbody",
       {"mass", "drag", "angularDrag", "useGravity", "isKinematic", "freezeRotation", "velocity", "angularVelocity"}},
      {"CircleCollider2D", {"isTrigger", "offset", "radius"}},
      {"BoxCollider2D", {"isTrigger", "offset", "size"}},
      {"Rigidbody2D",
       {"bodyType", "mass", "gravityScale", "drag", "angularDrag", "freezeRotation", "velocity", "angularVelocity"}},
  };
  for (const Case& c : cases) {
    const TypeInfo* t = TypeRegistry::Find(c.type);
    // Must stop the test here, because t is dereferenced on the next line.
    ASSERT_NE(t, nullptr) << c.type;
    EXPECT_TRUE(t->factory) << c.type << " can be created from a scene";
    // The match covers order as well as names, so adding, renaming or reordering a field fails
    // until the table above follows.
    EXPECT_THAT(FieldNames(c.type), ElementsAreArray(c.fields)) << c.type;
  }
}

class SceneFileTest : public PhysicsTest {
 protected:
  void Load(const char* text) {
    json doc = json::parse(text);
    std::string error;
    ASSERT_TRUE(LoadSceneDocument(engine, doc, "scenes/test.json", error)) << error;
  }
};

TEST_F(SceneFileTest, LoadedVolumeReportsTheCharacterInsideIt) {
  // The box is centred at y = 1 and 2 m high, so it fills y 0 to 2 and x -5 to 5. The player's
  // capsule is centred at 0.5 + 0.9 = 1.4 and 1.8 m high, so it spans y 0.5 to 2.3 at x = 3 and
  // overlaps the water.
  Load(R"({ "format": "campus-scene/1", "name": "test", "nodes": [
    { "name": "Water", "tag": "water", "position": [0, 0, 0],
      "components": [ { "type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [10, 2, 10] },
                      { "type": "PhysicsTestEventRecorder" } ] },
    { "name": "Player", "tag": "Player", "position": [3, 0.5, 0],
      "components": [ { "type": "Rigidbody", "isKinematic": true, "useGravity": false, "mass": 70 },
                      { "type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0] },
                      { "type": "PhysicsTestEventRecorder" } ] } ] })");
  auto* box = engine.FindNode("/Water")->GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->size, glm::vec3(10, 2, 10));
  EXPECT_EQ(box->center, glm::vec3(0, 1, 0));
  auto* rb = engine.FindNode("/Player")->GetComponent<Rigidbody>();
  EXPECT_TRUE(rb->isKinematic);
  EXPECT_EQ(rb->mass, 70.f);
  Step();
  EXPECT_THAT(Take(), ElementsAre("Water:Entered:Player", "Player:Entered:Water"));
}

TEST_F(SceneFileTest, BodyTypesReadByName) {
  Load(R"({ "format": "campus-scene/1", "name": "test", "nodes": [
    { "name": "Shot", "components": [ { "type": "Rigidbody2D", "bodyType": "Kinematic", "gravityScale": 0 },
                                      { "type": "CircleCollider2D", "radius": 0.2, "isTrigger": true } ] } ] })");
  auto* rb = engine.FindNode("/Shot")->GetComponent<Rigidbody2D>();
  EXPECT_EQ(rb->bodyType, RigidbodyType2D::Kinematic);
  // Dumping has to give back the enum's name, not its number, so that written scene data can be
  // read again by the same rule.
  EXPECT_EQ(DumpComponent(*rb)["bodyType"], "Kinematic");
  EXPECT_EQ(engine.FindNode("/Shot")->GetComponent<CircleCollider2D>()->radius, 0.2f);
}

TEST_F(SceneFileTest, InstantiatedCopyTakesPartOnItsOwn) {
  SceneNode* zone = TriggerBox("Zone", {0, 0, 0});
  SceneNode* walker = Walker("Walker", {0, 0, 0});
  // The copy joins the world last, so its pair is reported after the original's. The two walkers
  // also overlap at 1 m or less from the zone's centre, but make no pair, as neither is a trigger.
  SceneNode* copy = engine.Instantiate(*walker, glm::vec3(1, 0, 0), glm::quat(1, 0, 0, 0));
  Step();
  EXPECT_THAT(Take(), ElementsAre("Zone:Entered:Walker", "Walker:Entered:Zone", "Zone:Entered:Walker(Clone)",
                                  "Walker(Clone):Entered:Zone"));
  EXPECT_TRUE(copy->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(world().Touching(*zone->GetComponent<BoxCollider>(), *copy->GetComponent<CapsuleCollider>()));
}

}  // namespace
}  // namespace campus::physics_test
