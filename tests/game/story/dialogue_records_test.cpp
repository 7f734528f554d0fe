// Scene-file coding of conversations held in component fields, and the reflection of the
// dialogue components.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/missions/mission_fixture.h"
#include "game/story/dialogue_controller.h"

using namespace campus;
using story::playerE;

namespace {

/// Scene files of these tests hold no references.
class NoRefs : public RefResolver {
 public:
  // Reports a failure with a reason instead of returning a silent null, so an unexpected reference
  // in the test data fails the decoding visibly.
  Object* ResolvePath(const std::string& path, std::string& reason) override {
    reason = "no node at " + path;
    return nullptr;
  }
  Object* ResolveAsset(const std::string& ref, std::string& reason) override {
    reason = "no asset " + ref;
    return nullptr;
  }
};

// Searches all fields the type reports. An unknown name throws, because there is no field a
// reference could be returned to.
const FieldInfo& FieldOf(const Object& o, const std::string& name) {
  for (const FieldInfo* f : o.GetType().AllFields())
    if (f->name == name) return *f;
  throw std::runtime_error("no field " + name);
}

// Goes through the field's own codec and raw address, the type-independent way, so no test needs
// to know how a conversation is stored. On failure err holds the path and the reason.
bool Decode(Object& o, const std::string& field, const json& j, DecodeError& err) {
  NoRefs refs;
  const FieldInfo& f = FieldOf(o, field);
  return f.codec->FromJson(f.address(&o), j, refs, err);
}

TEST(DialogueRecordsTest, AMissionsConversationsReadFromASceneFile) {
  Engine e;
  auto* h = e.CreateNode("Holder")->AddComponent<dialoguesSimplePerMission>();
  // Covers the accepted spellings at once: a speaker by name and by number, a null text, a null
  // line array and a conversation without the key.
  const json j = json::parse(R"({"story_chunks": [
      {"dialouges": [{"player": "bully1", "dialouge": "Hey"}, {"player": 12, "dialouge": null}]},
      {"dialouges": null},
      {}]})");
  DecodeError err;
  ASSERT_TRUE(Decode(*h, "ALL", j, err)) << err.path << ": " << err.reason;
  ASSERT_TRUE(h->ALL.story_chunks);
  const auto& chunks = *h->ALL.story_chunks;
  // Conversations without lines still count as entries. Dropping them would shift the index of
  // those that follow.
  ASSERT_EQ(chunks.size(), 3u);
  ASSERT_TRUE(chunks[0].dialouges);
  EXPECT_EQ((*chunks[0].dialouges)[0].player, playerE::bully1);
  EXPECT_EQ(*(*chunks[0].dialouges)[0].dialouge, "Hey");
  EXPECT_EQ((*chunks[0].dialouges)[1].player, playerE::info);
  EXPECT_FALSE((*chunks[0].dialouges)[1].dialouge) << "null is an absent text";
  EXPECT_FALSE(chunks[1].dialouges) << "null is an absent line array";
  EXPECT_FALSE(chunks[2].dialouges);

  // Written back the same way, speakers by name.
  const json back = FieldOf(*h, "ALL").codec->ToJson(FieldOf(*h, "ALL").address(h));
  // Output is uniform whatever the input looked like: the speaker read as 12 is written as "info",
  // and an absent array becomes an explicit null.
  EXPECT_EQ(back["story_chunks"][0]["dialouges"][0]["player"], "bully1");
  EXPECT_EQ(back["story_chunks"][0]["dialouges"][1]["player"], "info");
  EXPECT_TRUE(back["story_chunks"][1]["dialouges"].is_null());
  // Reading the written form into a second component proves that nothing is lost on the way,
  // including the absent texts and arrays.
  auto* copy = e.CreateNode("Copy")->AddComponent<dialoguesSimplePerMission>();
  ASSERT_TRUE(Decode(*copy, "ALL", back, err)) << err.reason;
  EXPECT_EQ(copy->ALL, h->ALL);
}

TEST(DialogueRecordsTest, SpeakerNumbersOutsideTheListAreKept) {
  Engine e;
  auto* c = e.CreateNode("C")->AddComponent<dialouges_script>();
  DecodeError err;
  // 99 has no enumerator. It is stored as it is and, having no name, is written back as a number
  // instead of being rejected or replaced.
  ASSERT_TRUE(Decode(*c, "chunks", json::parse(R"({"dialouges": [{"player": 99, "dialouge": "x"}]})"), err));
  EXPECT_EQ(static_cast<int>((*c->chunks.dialouges)[0].player), 99);
  const json back = FieldOf(*c, "chunks").codec->ToJson(FieldOf(*c, "chunks").address(c));
  EXPECT_EQ(back["dialouges"][0]["player"], 99);
}

// One bad input with the exact path expected in the error. The reason is matched by a fragment, so
// its wording can change around that word.
struct BadCase {
  const char* json;
  const char* path;
  const char* reason;  // a part of the reason
};

class BadRecordTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadRecordTest, BadValuesNameWhereAndWhy) {
  Engine e;
  auto* h = e.CreateNode("Holder")->AddComponent<dialoguesSimplePerMission>();
  // Starts from one empty conversation, a state that differs from the default. A decoder that
  // cleared or partly filled the field before failing would be caught by the comparison at the
  // end.
  h->ALL.story_chunks.emplace(1);
  const auto before = h->ALL;
  DecodeError err;
  EXPECT_FALSE(Decode(*h, "ALL", json::parse(GetParam().json), err));
  EXPECT_EQ(err.path, GetParam().path);
  EXPECT_NE(err.reason.find(GetParam().reason), std::string::npos) << err.reason;
  EXPECT_EQ(h->ALL, before) << "a bad value changes nothing";
}

// The cases fail at different depths, from the outermost array down to a single speaker, so the
// path must be built up through every level. 4294967296 is 2^32: cut to 32 bits it would turn into
// 0 and pass as an ordinary speaker number.
INSTANTIATE_TEST_SUITE_P(
    Values, BadRecordTest,
    ::testing::Values(BadCase{R"({"story_chunks": [{"dialouges": [{"player": "hero"}]}]})", ".story_chunks[0].dialouges[0].player",
                              "speaker"},
                      BadCase{R"({"story_chunks": [{"dialouges": [{"dialouge": 5}]}]})", ".story_chunks[0].dialouges[0].dialouge",
                              "text"},
                      BadCase{R"({"story_chunks": [{"lines": []}]})", ".story_chunks[0].lines", "unknown field"},
                      BadCase{R"({"story_chunks": 3})", ".story_chunks", "array"},
                      BadCase{R"({"story_chunks": [{"dialouges": [{"player": 4294967296}]}]})",
                              ".story_chunks[0].dialouges[0].player", "32-bit"}));

TEST(DialogueRecordsTest, InstantiateCopiesConversations) {
  Engine e;
  SceneNode* n = e.CreateNode("Holder");
  auto* h = n->AddComponent<dialoguesSimplePerMission>();
  // Creates one conversation, to be given a single line, so the copy has something to select.
  h->ALL.story_chunks.emplace(1);
  (*h->ALL.story_chunks)[0].dialouges.emplace(1, story::ddata{playerE::guard, story::makeText("Halt")});
  // No tick follows, so the selection checked below has to happen while the copy is being made.
  SceneNode* copy = e.Instantiate(*n);
  auto* h2 = copy->GetComponent<dialoguesSimplePerMission>();
  EXPECT_EQ(h2->ALL, h->ALL);
  ASSERT_TRUE(h2->currentChunk.dialouges) << "the copy selected its conversation when created";
}

// Scene files and bindings find fields and operations by name, so renaming a member, odd spelling
// included, has to show up here as a failure.
class DialogueReflectionTest : public ::testing::TestWithParam<missiontest::ReflectedType> {};

TEST_P(DialogueReflectionTest, FieldsAndOperationsAreReflected) { missiontest::ExpectReflected(GetParam()); }

// Each case is named after its component type. GoogleTest needs these names to be unique and made
// of letters, digits and underscores, which the type names satisfy.
INSTANTIATE_TEST_SUITE_P(
    Components, DialogueReflectionTest,
    ::testing::Values(
        missiontest::ReflectedType{"dialouges_script",
                                   {"chunks", "indexTempD", "currentMissionDScript", "allDialougesActorObject",
                                    "objectivePanel", "messageText", "dialT1", "MainNameOnDial", "characterList",
                                    "typeSpeed", "typeDelay", "typeDelayPMain", "vImpTextFlowing", "AiTalk", "Talk",
                                    "Skip", "TalkText", "Sit", "Player"},
                                   {"initialize_for_next_level", "startDialouges", "showObjectiveMessage", "initText",
                                    "skipText", "KaamNahiHoRaha", "eg_eg", "isSit_Stand", "isTalking", "TalkAnswers_"}},
        missiontest::ReflectedType{"dialoguesSimplePerMission",
                                   {"ALL", "iChunk", "currentLev", "currentChunk"},
                                   {"selectCurrentChunk", "nextStoryChunk"}},
        missiontest::ReflectedType{"dialouges_data", {"tempData"}, {"mission"}}),
    [](const auto& info) { return std::string(info.param.type); });

}  // namespace
