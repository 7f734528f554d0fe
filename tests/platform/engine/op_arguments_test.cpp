// Named operations taking vectors, rotations and colours; class-level operations; scene events
// with class-level calls and calls that take the argument the event is raised with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_event.h"
#include "platform/engine/statics.h"

namespace argtest {

/// Records what its operations were called with.
class ArgProbe : public campus::Component {
  CAMPUS_TYPE(ArgProbe, campus::Component)

 public:
  glm::vec3 point{0.f};
  glm::vec2 flat{0.f};
  // glm takes w first here, so this is the identity rotation.
  glm::quat turn{1.f, 0.f, 0.f, 0.f};
  campus::Color tint;
  float level = 0;
  void SetPoint(const glm::vec3& p) { point = p; }
  void SetFlat(glm::vec2 p) { flat = p; }
  void SetTurn(const glm::quat& q) { turn = q; }
  void SetTint(const campus::Color& c) { tint = c; }
  void SetLevel(float v) { level = v; }
  // Takes no argument, which lets the tests check that an event can't pass its runtime argument to
  // such an operation.
  void Ping() {}
  static void Count(int n) { *counted += n; }
  // Shared by the whole class and not tied to a probe, so each test that reads it sets it to 0
  // first.
  static inline campus::Static<int> counted{0};
};

}  // namespace argtest

// Only what is listed here can be called by name. CAMPUS_STATIC_OP marks Count as callable without
// an instance, while the others need a probe to act on.
CAMPUS_DEFINE_TYPE_AS(argtest::ArgProbe, ArgProbe) {
  CAMPUS_OP(SetPoint);
  CAMPUS_OP(SetFlat);
  CAMPUS_OP(SetTurn);
  CAMPUS_OP(SetTint);
  CAMPUS_OP(SetLevel);
  CAMPUS_OP(Ping);
  CAMPUS_STATIC_OP(Count);
}

namespace argtest {
namespace {

using campus::Arg;
using campus::json;
using ::testing::HasSubstr;

// Resolves "/Name" and "/Name:Type" among the engine's root nodes.
class RootResolver final : public campus::RefResolver {
 public:
  // Keeps a reference, so the engine must outlive the resolver.
  explicit RootResolver(campus::Engine& e) : e_(e) {}
  campus::Object* ResolvePath(const std::string& path, std::string& reason) override {
    // For "/Probe:ArgProbe" the colon is at 6, which splits it into the node "/Probe" and the type
    // "ArgProbe". Without a colon the whole text is the node path and the node itself is returned.
    const std::size_t colon = path.find(':');
    campus::SceneNode* n = e_.FindNode(path.substr(0, colon));
    // The comma operator stores the reason and then returns null.
    if (!n) return reason = "no node at " + path, nullptr;
    if (colon == std::string::npos) return n;
    const campus::TypeInfo* t = campus::TypeRegistry::Find(path.substr(colon + 1));
    // An unregistered type and a node without such a component end in the same null, and so in the
    // same reason.
    campus::Object* c = t ? n->GetComponent(*t) : nullptr;
    if (!c) reason = "no component " + path;
    return c;
  }
  campus::Object* ResolveAsset(const std::string& ref, std::string& reason) override {
    reason = "no asset " + ref;
    return nullptr;
  }

 private:
  campus::Engine& e_;
};

class OpArgumentsTest : public ::testing::Test {
 protected:
  // refs is built from e, so e must stay declared before it; members are constructed in the order
  // of declaration and destroyed in reverse.
  OpArgumentsTest() : refs(e) { probe = e.CreateNode("Probe")->AddComponent<ArgProbe>(); }
  /// Calls op with the argument written as in a scene file; the reason when it fails.
  std::string Call(const char* op, const char* arg) {
    Arg a;
    std::string reason;
    // Failure can come from two stages. Reading the JSON knows nothing of the operation, while
    // InvokeOp fits the value to the operation's parameter. An empty text means that both
    // succeeded.
    if (!campus::ArgFromJson(json::parse(arg), refs, a, reason)) return reason;
    return campus::InvokeOp(probe, op, a, reason) ? "" : reason;
  }
  campus::Engine e;
  RootResolver refs;
  ArgProbe* probe;
};

TEST_F(OpArgumentsTest, VectorsRotationsAndColoursReachTheOperation) {
  struct Case {
    const char* op;
    const char* arg;
    // Looks at the one field the row's operation sets, as all rows share a probe. Rotations are
    // judged by where they send +z, since a quaternion and its negative are the same turn and
    // rounding rules out exact equality. The colour byte 80 is 128 in decimal, hence an alpha of
    // 128/255.
    std::function<bool(const ArgProbe&)> holds;
  } cases[] = {
      {"SetPoint", "[1, 2.5, -3]", [](const ArgProbe& p) { return p.point == glm::vec3(1, 2.5f, -3); }},
      {"SetPoint", "[1, 2]", [](const ArgProbe& p) { return p.point == glm::vec3(1, 2, 0); }},
      {"SetFlat", "[3, 4]", [](const ArgProbe& p) { return p.flat == glm::vec2(3, 4); }},
      {"SetTurn", "[0, 90, 0]",
       [](const ArgProbe& p) { return glm::length(p.turn * glm::vec3(0, 0, 1) - glm::vec3(1, 0, 0)) < 1e-5f; }},
      {"SetTurn", "[0, 0.70710678, 0, 0.70710678]",
       [](const ArgProbe& p) { return glm::length(p.turn * glm::vec3(0, 0, 1) - glm::vec3(1, 0, 0)) < 1e-5f; }},
      {"SetTint", "\"#FF000080\"",
       [](const ArgProbe& p) { return p.tint == campus::Color{1, 0, 0, 128 / 255.f}; }},
      {"SetTint", "[0, 1, 0, 0.25]", [](const ArgProbe& p) { return p.tint == campus::Color{0, 1, 0, 0.25f}; }},
      {"SetTint", "[0, 1, 0]", [](const ArgProbe& p) { return p.tint == campus::Color{0, 1, 0, 1}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.arg);
    EXPECT_EQ(Call(c.op, c.arg), "");
    EXPECT_TRUE(c.holds(*probe));
  }
}

// Reasons that begin with "an argument is" come from reading the JSON, where a list needs 2 to 4
// numbers; the others come from fitting the value to the parameter. That is why a list refused in
// the second stage prints as [1.0,2.0], already converted to floating point, while [1] prints as
// written.
TEST_F(OpArgumentsTest, AnArgumentOfTheWrongShapeIsRefusedAndChangesNothing) {
  struct Case {
    const char* op;
    const char* arg;
    const char* reason;
  } cases[] = {
      {"SetPoint", "[1]", "an argument is a number, true/false, a text, a reference or a list of 2 to 4 numbers, got [1]"},
      {"SetPoint", "[1, 2, 3, 4]", "expected a vector [x, y, z] or [x, y], got [1.0,2.0,3.0,4.0]"},
      {"SetFlat", "[1, 2, 3]", "expected a vector [x, y], got [1.0,2.0,3.0]"},
      {"SetFlat", "5", "expected a vector [x, y], got 5"},
      {"SetTurn", "[0, 0, 0, 0]", "a quaternion of length 0 is no rotation"},
      {"SetTint", "\"red\"", "expected a colour [r, g, b, a] or \"#RRGGBBAA\", got \"red\""},
      {"SetTint", "[1, \"x\"]", "an argument is a number, true/false, a text, a reference or a list of 2 to 4 numbers, got [1,\"x\"]"},
      {"SetLevel", "[1, 2]", "expected a number, got [1.0,2.0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.arg);
    EXPECT_EQ(Call(c.op, c.arg), c.reason);
  }
  // Each test gets a new probe, so these are the initial values, and no refused call may have
  // written part of its argument.
  EXPECT_EQ(probe->point, glm::vec3(0.f));
  EXPECT_EQ(probe->flat, glm::vec2(0.f));
  EXPECT_EQ(probe->tint, campus::Color{});
}

TEST_F(OpArgumentsTest, ClassLevelOperationsAreCalledByTypeAndName) {
  *ArgProbe::counted = 0;
  std::string reason;
  ASSERT_TRUE(campus::InvokeStaticOp("ArgProbe.Count", Arg(3), reason)) << reason;
  ASSERT_TRUE(campus::InvokeOp(probe, "Count", Arg(2), reason)) << reason;  // through an instance too
  EXPECT_EQ(*ArgProbe::counted, 5);
  // Three ways to fail: the operation exists but needs an instance, the type is unknown, or the
  // name has no dot to split it into type and operation.
  const struct {
    const char* name;
    const char* reason;
  } refused[] = {{"ArgProbe.SetPoint", "ArgProbe has no class-level operation SetPoint"},
                 {"Nope.Count", "no type Nope"},
                 {"Count", "expected Type.op, got Count"}};
  for (const auto& r : refused) {
    EXPECT_FALSE(campus::InvokeStaticOp(r.name, Arg(1), reason));
    EXPECT_EQ(reason, r.reason);
  }
  // A text doesn't convert to the int parameter, so Count must not run and the sum stays at 3 + 2
  // = 5.
  EXPECT_FALSE(campus::InvokeStaticOp("ArgProbe.Count", Arg("many"), reason));
  EXPECT_EQ(*ArgProbe::counted, 5);
  const campus::OpInfo* op = ArgProbe::StaticType().FindOp("Count");
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(op->isStatic);
}

TEST_F(OpArgumentsTest, SceneEventCallsClassLevelOperationsAndTakesTheRuntimeArgument) {
  *ArgProbe::counted = 0;
  const json calls = json::parse(R"([
    {"target": "/Probe:ArgProbe", "op": "SetLevel", "dynamic": true, "arg": 1},
    {"target": "/Probe:ArgProbe", "op": "SetPoint", "arg": [0, 1, 2]},
    {"op": "ArgProbe.Count", "arg": 4},
    {"op": "ArgProbe.Count", "dynamic": true}
  ])");
  campus::SceneEvent ev;
  campus::DecodeError err;
  ASSERT_TRUE(campus::Codec<campus::SceneEvent>::Decode(ev, calls, refs, err)) << err.path << ": " << err.reason;

  // The dynamic calls receive 7 in place of what they store, and the others keep their stored
  // argument. So level becomes 7 and not 1, while Count adds 4 and then 7.
  ev.Invoke(Arg(7));  // a slider at 7
  EXPECT_EQ(probe->level, 7.f);
  EXPECT_EQ(probe->point, glm::vec3(0, 1, 2));
  EXPECT_EQ(*ArgProbe::counted, 4 + 7);

  ev.Invoke();  // raised without one: the dynamic calls fall back on what they store
  EXPECT_EQ(probe->level, 1.f);
  // The second Count stores no argument and adds 0 when the event brings none, so the total is 11
  // + 4 = 15.
  EXPECT_EQ(*ArgProbe::counted, 11 + 4 + 0);

  json back;
  campus::Codec<campus::SceneEvent>::Encode(ev, back);
  // Keys that were left out, such as the last call's arg, must not appear after encoding. The
  // comparison treats 1 and 1.0 as equal, so a change of number type on the way doesn't matter.
  EXPECT_EQ(back, calls);
}

// Bad calls are turned down while decoding, before the event is ever raised. The path gives the
// entry's index and the key at fault, so "[0].arg" means the argument of the first call.
TEST_F(OpArgumentsTest, SceneEventRefusesACallItCouldNotMake) {
  struct Case {
    const char* calls;
    const char* path;
    const char* reason;
  } cases[] = {
      {R"([{"target": "/Probe:ArgProbe", "op": "SetTint", "arg": "red"}])", "[0].arg",
       "expected a colour [r, g, b, a] or \"#RRGGBBAA\", got \"red\""},
      {R"([{"target": "/Probe:ArgProbe", "op": "Ping", "dynamic": true}])", "[0].dynamic", "Ping takes no argument"},
      {R"([{"op": "ArgProbe.SetPoint", "arg": [1, 2, 3]}])", "[0].op", "ArgProbe has no class-level operation SetPoint"},
      {R"([{"op": "Count"}])", "[0].target",
       "a call needs a target \"/path:Type\" or a class-level operation \"Type.op\""},
      {R"([{"target": "/Probe:ArgProbe", "op": "SetLevel", "dynamic": "yes"}])", "[0].dynamic",
       "expected true or false, got \"yes\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls);
    campus::SceneEvent ev;
    campus::DecodeError err;
    // The operation's parameter type is already checked here: "red" is a valid text argument in
    // itself, but SetTint can't take it as a colour.
    EXPECT_FALSE(campus::Codec<campus::SceneEvent>::Decode(ev, json::parse(c.calls), refs, err));
    EXPECT_EQ(err.path, c.path);
    EXPECT_EQ(err.reason, c.reason);
  }
}

}  // namespace
}  // namespace argtest
