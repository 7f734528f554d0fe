// The world components describe themselves for scene files: their fields decode from JSON and
// their operations are callable by name.

#include <gtest/gtest.h>

#include <set>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/world/animator.h"
#include "platform/world/navigation.h"
#include "platform/world/rendering.h"
#include "platform/world/timeline.h"

namespace campus {
namespace {

// One row of the table below. The check runs one way: a listed name has to exist on the type, but
// a type may have further fields or operations without failing.
struct TypeCase {
  const char* type;
  std::vector<std::string> fields;
  std::vector<std::string> ops;
};

class WorldTypes : public ::testing::TestWithParam<TypeCase> {};

// Gathers names through AllFields() and AllOps() rather than a type's own list, so members of a
// base count too. MeshRenderer, for instance, has to show the materials and SetMaterial that
// rendering_test.cpp uses through Renderer.
TEST_P(WorldTypes, AreRegisteredWithTheirFieldsAndOperations) {
  const TypeCase& c = GetParam();
  const TypeInfo* t = TypeRegistry::Find(c.type);
  // Has to be an ASSERT, because the lines below dereference t.
  ASSERT_NE(t, nullptr) << c.type;
  EXPECT_TRUE(t->factory) << c.type;
  std::set<std::string> fields, ops;
  for (const FieldInfo* f : t->AllFields()) fields.insert(f->name);
  for (const OpInfo* o : t->AllOps()) ops.insert(o->name);
  for (const auto& f : c.fields) EXPECT_TRUE(fields.count(f)) << c.type << "." << f;
  for (const auto& o : c.ops) EXPECT_TRUE(ops.count(o)) << c.type << "." << o;
}

INSTANTIATE_TEST_SUITE_P(
    All, WorldTypes,
    ::testing::Values(
        TypeCase{"AnimatorHandle", {"controller", "speed", "speedParameter", "clipOverrides"},
                 {"Play", "SetTrigger", "ResetTrigger", "ClearClipOverride"}},
        TypeCase{"TimelinePlayer", {"duration", "playOnAwake"}, {"Play", "Pause", "Stop", "SetTime"}},
        TypeCase{"NavAgent", {"speed", "isStopped", "stoppingDistance", "updateRotation"}, {"ResetPath"}},
        TypeCase{"Camera", {"fieldOfView", "nearClipPlane", "farClipPlane", "layerCullDistances"}, {}},
        TypeCase{"Light", {"color", "intensity"}, {}},
        TypeCase{"ParticleEffect", {"playOnAwake", "loop", "duration"}, {"Play", "Stop"}},
        TypeCase{"MeshRenderer", {"materials"}, {"SetMaterial"}},
        TypeCase{"SpriteRenderer", {"materials", "sprite", "color"}, {"SetMaterial"}},
        TypeCase{"LineRenderer", {"materials", "positions"}, {"SetPositionCount"}}));

/// Resolves "anim:" and "sprite:" names from the engine's assets, as the scene loader does.
class AssetResolver final : public RefResolver {
 public:
  explicit AssetResolver(Engine& e) : e_(e) {}
  // Refuses whatever path it is given. The scenes decoded here refer to assets alone, so a node
  // path would surface as a decode error carrying this reason.
  Object* ResolvePath(const std::string& path, std::string& reason) override {
    reason = "no node at " + path;
    return nullptr;
  }
  // Passes the reference on with its prefix: "anim:girl" finds the controller that was added as
  // plain "girl". On a miss it returns null and fills reason, which ends up in Decode's error
  // text.
  Object* ResolveAsset(const std::string& ref, std::string& reason) override {
    Asset* a = e_.assets.Find(ref);
    if (!a) reason = "no asset " + ref;
    return a;
  }

 private:
  // Not owned, so the engine has to outlive the resolver. Decode keeps its resolver on the stack
  // for one call.
  Engine& e_;
};

// Writes the JSON members into the component one by one and stops at the first failure, so fields
// decoded before it keep their new values. Needs a live Engine, since references resolve against
// Engine::Current().
bool Decode(Component& c, const json& fields, std::string& error) {
  AssetResolver refs(Engine::Current());
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldInfo* f = nullptr;
    // Runs to the end without a break, so if two fields shared a name, the last in AllFields()
    // would be used.
    for (const FieldInfo* fi : c.GetType().AllFields())
      if (fi->name == it.key()) f = fi;
    // The comma operator sets error first and then yields false as the return value.
    if (!f) return error = "no field " + it.key(), false;
    DecodeError err;
    // The codec writes straight into the memory that address() finds inside the component.
    // err.path follows the key without a separator and is empty for a plain value, hence "speed:
    // expected a number".
    if (!f->codec->FromJson(f->address(static_cast<Object*>(&c)), it.value(), refs, err))
      return error = it.key() + err.path + ": " + err.reason, false;
  }
  return true;
}

TEST(WorldSceneFields, DecodeFromSceneJson) {
  Engine e;
  auto* ctrl = e.assets.Add<AnimatorController>("girl");
  // One layer with one state, Idle, whose name the clip override below refers to.
  ctrl->layers = {{{{"Idle", 2.f, true}}}};
  SceneNode* n = e.CreateNode("Girl");
  std::string error;

  auto* anim = n->AddComponent<AnimatorHandle>();
  ASSERT_TRUE(Decode(*anim,
                     json::parse(R"({"controller": "anim:girl", "speed": 0.5,
                                     "clipOverrides": [{"original": "Idle", "clip": {"name": "talking", "length": 4}}]})"),
                     error))
      << error;
  EXPECT_EQ(anim->controller.Get(), ctrl);
  // The state is still Idle, but the clip reported is its replacement, which shows that the
  // decoded override is applied and not merely stored.
  EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).clip, "talking");

  auto* cam = n->AddComponent<Camera>();
  ASSERT_TRUE(Decode(*cam, json::parse(R"({"fieldOfView": 100, "farClipPlane": 55})"), error)) << error;
  // fieldOfView is not compared, but a failure to decode it would already have failed the
  // assertion above.
  EXPECT_EQ(cam->farClipPlane, 55.f);

  auto* line = n->AddComponent<LineRenderer>();
  ASSERT_TRUE(Decode(*line, json::parse(R"({"positions": [[0,0,0],[0,5,0]]})"), error)) << error;
  // The count follows from the two decoded points, with no call to SetPositionCount.
  EXPECT_EQ(line->positionCount(), 2);

  auto* light = n->AddComponent<Light>();
  ASSERT_TRUE(Decode(*light, json::parse(R"({"color": "#FF000080", "intensity": 2})"), error)) << error;
  EXPECT_EQ(light->color.g, 0.f);

  auto* agent = n->AddComponent<NavAgent>();
  // A value of the wrong JSON type is refused, not converted, and the message quotes it as it
  // stood in the JSON.
  EXPECT_FALSE(Decode(*agent, json::parse(R"({"speed": "fast"})"), error));
  EXPECT_EQ(error, "speed: expected a number, got \"fast\"");
  EXPECT_FALSE(Decode(*anim, json::parse(R"({"controller": "anim:boy"})"), error));
  EXPECT_EQ(error, "controller: no asset anim:boy");
}

TEST(WorldSceneFields, OperationsAreCallableByName) {
  Engine e;
  auto* ctrl = e.assets.Add<AnimatorController>("girl");
  ctrl->parameters = {{"talk", AnimatorController::ParamType::Trigger}};
  // Two states, so that ending in walk can be told apart from staying in Idle.
  ctrl->layers = {{{{"Idle", 1.f, true}, {"walk", 1.f, true}}}};
  SceneNode* n = e.CreateNode("Girl");
  auto* anim = n->AddComponent<AnimatorHandle>();
  anim->controller = ctrl;
  auto* player = n->AddComponent<TimelinePlayer>();
  // Set before SetTime is invoked, because SetTime clamps to the duration: 2.5 lies within 5 and
  // is kept.
  player->duration = 5;
  player->playOnAwake = false;
  std::string reason;
  EXPECT_TRUE(InvokeOp(anim, "Play", Arg("walk"), reason)) << reason;
  EXPECT_TRUE(InvokeOp(anim, "SetTrigger", Arg("talk"), reason)) << reason;
  EXPECT_TRUE(InvokeOp(player, "SetTime", Arg(2.5), reason)) << reason;
  EXPECT_EQ(anim->currentStateName(0), "walk");
  // A trigger reads back through GetBool. No tick runs in this test, so nothing has had a chance
  // to consume it, and the player's time likewise stays where SetTime put it.
  EXPECT_TRUE(anim->GetBool("talk"));
  EXPECT_EQ(player->time(), 2.5);
}

}  // namespace
}  // namespace campus
