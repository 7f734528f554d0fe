// The dialogue controller: start-up, the typewriter and its fast-forward, taps, conversation
// order per mission, small talk and the forwarding operations.
#include <gtest/gtest.h>

#include <set>

#include "game/core/conversation_partner.h"
#include "game/core/links/seat.h"
#include "game/core/links/talk_sensor.h"
#include "game/core/links/tutorial.h"
#include "game/story/dialogue_fixture.h"
#include "platform/world/animator.h"

using namespace campus;
using namespace dialoguetest;
using missiontest::kFrame;
using missiontest::RunFor;
using story::playerE;

namespace {

// Each test calls Build first, then drives d.controller directly and reads the result from the
// labels, the box and the shared running flag. The engine takes over the nodes, while d, hud and
// controls are plain pointers into them, valid only as long as e keeps those nodes.
class DialogueTest : public ::testing::Test {
 protected:
  // The running flag is static and outlives the engine. A test that stops in the middle of a
  // conversation, as the typing tests do, would otherwise hand a true flag to the next one.
  void TearDown() override { conversationLink::dialouge_runnin = false; }

  /// Just the dialogue controller and the HUD, current mission `mission`.
  void Build(const Story& story, int mission = 1, float typeSpeed = 5.f) {
    // The mission has to be stored before the first tick, because the start-up step reads it to
    // choose the holder.
    playerPrefz::setCurrentLevel(1, mission);
    std::vector<std::unique_ptr<SceneNode>> roots;
    auto hudNode = e.CreateDetached("Hud");
    controls = missiontest::Child(hudNode.get(), "Controls");
    hud = hudNode->AddComponent<gameUIController>();
    // The HUD gets the controls as its only gameplay node, so hiding and showing this node tells
    // whether the HUD reacted to a conversation.
    hud->GP_things = {Ref<SceneNode>(controls)};
    roots.push_back(std::move(hudNode));
    // DialogueRoot fills d while the root is still detached. Moving the unique_ptr moves
    // ownership, not the node, so the pointers in d stay good.
    roots.push_back(DialogueRoot(e, story, d, typeSpeed));
    e.AttachRoots(std::move(roots));
    e.Tick(kFrame);  // Started: the start-up step
  }

  Engine e;
  Dialogue d;
  gameUIController* hud = nullptr;
  SceneNode* controls = nullptr;
};

// The outer index is the mission less one: mission 1 has a conversation of two lines followed by
// one of a single line, and mission 2 has one conversation.
const Story kTwoConversations = {
    {{{playerE::player, "Hello there"}, {playerE::bully1, "Go away"}}, {{playerE::nerd1, "Psst"}}},
    {{{playerE::villain, "Mission two"}}},
};

TEST_F(DialogueTest, StartUpFollowsTheCurrentMission) {
  Build(kTwoConversations, 2, 5.f);
  EXPECT_EQ(d.controller->currentMissionDScript.Get(), d.holders[1]);
  ASSERT_TRUE(d.controller->chunks.dialouges);
  EXPECT_EQ(*(*d.controller->chunks.dialouges)[0].dialouge, "Mission two");
  EXPECT_FLOAT_EQ(d.controller->typeDelay, 0.02f) << "1 / (5 x 10)";
  EXPECT_TRUE(Log::Contains("Story"));
  EXPECT_EQ(dialouges_script::instance->Get(), d.controller);
}

// One tick is a millisecond here, so delays can be counted in ticks: 20 for a character at normal
// speed and 3 after a tap.
TEST_F(DialogueTest, TypingTakesTwoHundredthsPerCharacterAndATapThreeThousandthsForTheRestOfTheLine) {
  Build({{{{playerE::player, "abcdefghij"}, {playerE::nerd1, "xyz"}}}});
  const float ms = 0.001f;
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) e.Tick(ms);
  };
  d.controller->startDialouges();
  EXPECT_EQ(d.line->text, "a") << "the first character appears at once";
  EXPECT_TRUE(d.controller->vImpTextFlowing);
  // Stopping one tick short of 20 pins the delay from both sides: nothing new after 19 ticks, the
  // second character on the twentieth.
  run(19);
  EXPECT_EQ(d.line->text, "a");
  run(1);
  EXPECT_EQ(d.line->text, "ab");

  d.controller->skipText();  // tap while typing: faster from the next character on
  EXPECT_FLOAT_EQ(d.controller->typeDelayPMain, dialouges_script::fastTypeDelay);
  EXPECT_EQ(d.controller->indexTempD, 1) << "the tap does not move on";
  // The wait already under way keeps its old length, so "c" still needs 20 ticks; only the wait
  // after it drops to 3.
  run(20);
  EXPECT_EQ(d.line->text, "abc");
  run(3);
  EXPECT_EQ(d.line->text, "abcd");
  // Six characters, e to j, are left at 3 ticks each, which makes 18.
  run(18);
  EXPECT_EQ(d.line->text, "abcdefghij");
  EXPECT_TRUE(d.controller->vImpTextFlowing);
  // The flowing flag outlasts the last character by one more delay. Until it falls, a tap still
  // counts as fast-forward and does not move on.
  run(3);
  EXPECT_FALSE(d.controller->vImpTextFlowing);

  // Typing is over, so the same call now advances to the next line and puts the delay back from
  // the fast value to 0.02.
  d.controller->skipText();  // the next line types at the normal speed again
  EXPECT_EQ(d.line->text, "x");
  EXPECT_FLOAT_EQ(d.controller->typeDelayPMain, 0.02f);
  run(19);
  EXPECT_EQ(d.line->text, "x");
  run(1);
  EXPECT_EQ(d.line->text, "xy");
}

TEST_F(DialogueTest, TypingHoldsWhileTimeIsStopped) {
  Build({{{{playerE::player, "abc"}}}});
  d.controller->startDialouges();
  e.SetTimeScale(0);
  // At normal speed a second would cover fifty characters, so a text still at "a" shows that the
  // typewriter waits in scaled time.
  RunFor(e, 1);
  EXPECT_EQ(d.line->text, "a");
  e.SetTimeScale(1);
  // The two remaining characters need 0.04 seconds, well inside the 0.1 given.
  RunFor(e, 0.1);
  EXPECT_EQ(d.line->text, "abc");
}

TEST_F(DialogueTest, MultiByteCharactersTypeWhole) {
  // The accented letter takes two bytes in UTF-8, so the text has three characters in four bytes.
  // Typing byte by byte would show half a letter after the first delay. The "!" also ends the hex
  // escape, which would swallow a following hex digit.
  Build({{{{playerE::player, "h\xC3\xA9!"}}}});
  d.controller->startDialouges();
  e.Tick(0.02f);
  EXPECT_EQ(d.line->text, "h\xC3\xA9");
  e.Tick(0.02f);
  EXPECT_EQ(d.line->text, "h\xC3\xA9!");
}

// The expected text includes the colon that the controller adds after the name.
struct SpeakerCase {
  playerE who;
  const char* shown;
};

class SpeakerTest : public DialogueTest, public ::testing::WithParamInterface<SpeakerCase> {};

TEST_P(SpeakerTest, TheSpeakersNameComesFromTheListByItsValue) {
  Build({{{{GetParam().who, "line"}}}});
  d.controller->startDialouges();
  EXPECT_EQ(d.speaker->text, GetParam().shown);
}

// The fixture's name list has entries 0 to 14, so "Char" checks its last entry and the cast value
// 40 lies beyond its end. The label then shows the colon alone.
INSTANTIATE_TEST_SUITE_P(Speakers, SpeakerTest,
                         ::testing::Values(SpeakerCase{playerE::bully1, "Bully:"}, SpeakerCase{playerE::player, "Max:"},
                                           SpeakerCase{playerE::char1_female, "Char:"},
                                           SpeakerCase{static_cast<playerE>(40), ":"}));  // no entry: no name

TEST_F(DialogueTest, TapsShowLinesThenCloseTheBoxAndMoveToTheNextConversation) {
  Build(kTwoConversations);
  d.controller->startDialouges();
  EXPECT_TRUE(conversationLink::dialouge_runnin.get());
  EXPECT_TRUE(d.box->activeSelf());
  EXPECT_FALSE(controls->activeSelf()) << "the controls hide while talking";
  // "Hello there" needs about 0.2 seconds, so after one second the line is finished and the next
  // tap advances instead of speeding up the typing.
  RunFor(e, 1);
  EXPECT_EQ(d.line->text, "Hello there");

  d.controller->skipText();
  EXPECT_EQ(d.speaker->text, "Bully:");
  RunFor(e, 1);
  EXPECT_EQ(d.line->text, "Go away");

  d.controller->skipText();  // after the last line
  EXPECT_FALSE(conversationLink::dialouge_runnin.get());
  EXPECT_FALSE(d.box->activeSelf());
  EXPECT_TRUE(controls->activeSelf());
  // Closing resets the line index, raises the holder's conversation index from 0 to 1 and loads
  // the next conversation without opening the box. It plays at the next startDialouges.
  EXPECT_EQ(d.controller->indexTempD, 0);
  EXPECT_EQ(d.holders[0]->iChunk, 1);
  ASSERT_TRUE(d.controller->chunks.dialouges);
  EXPECT_EQ(*(*d.controller->chunks.dialouges)[0].dialouge, "Psst");
}

TEST_F(DialogueTest, TwoConversationsThenTheBoxClosesAtOnce) {
  Build(kTwoConversations);
  d.controller->startDialouges();
  // TapThrough stops when the running flag falls, so it ends with this conversation and the second
  // needs its own start.
  TapThrough(e, d.controller);
  d.controller->startDialouges();
  RunFor(e, 0.5);
  EXPECT_EQ(d.line->text, "Psst");
  TapThrough(e, d.controller);
  EXPECT_FALSE(d.controller->chunks.dialouges) << "past the last conversation";

  // Start-up and the earlier advances have already logged "Story". Searching from this position
  // leaves only what the third start writes.
  const std::size_t from = Log::Size();
  d.controller->startDialouges();
  EXPECT_FALSE(conversationLink::dialouge_runnin.get());
  EXPECT_FALSE(d.box->activeSelf());
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_FALSE(Log::Contains("Story", from)) << "an empty conversation does not move on";
}

TEST_F(DialogueTest, ReinitialisingKeepsTheMissionsConversationIndex) {
  Build(kTwoConversations);
  d.controller->startDialouges();
  TapThrough(e, d.controller);
  // A failed attempt: the level controller runs the start-up step again.
  d.controller->initialize_for_next_level();
  // The index lives in the holder and the start-up step only reads it, so the completed first
  // conversation stays behind and the second is loaded again.
  EXPECT_EQ(d.holders[0]->iChunk, 1);
  ASSERT_TRUE(d.controller->chunks.dialouges);
  EXPECT_EQ(*(*d.controller->chunks.dialouges)[0].dialouge, "Psst");
}

TEST_F(DialogueTest, MissionsAboveFourteenEndTheStory) {
  Build(kTwoConversations, 1);
  // The mission changes after Build, so the controller still holds mission 1's conversation when
  // the step runs again. That makes it visible that the early exit leaves both the chunk and the
  // holder as they were.
  playerPrefz::setCurrentLevel(1, 15);
  const story::storychunks before = d.controller->chunks;
  const std::size_t from = Log::Size();
  d.controller->initialize_for_next_level();
  EXPECT_TRUE(Log::Contains("game ended!", from));
  EXPECT_FALSE(Log::Contains("Story", from));
  EXPECT_EQ(d.controller->chunks, before);
  EXPECT_EQ(d.controller->currentMissionDScript.Get(), d.holders[0]);
}

TEST_F(DialogueTest, AMissionWithoutAHolderHasNoConversation) {
  Build(kTwoConversations, 1);
  // Mission 5 is within the limit of fourteen, but the story has holders for missions 1 and 2
  // only. The holder reference is cleared instead of keeping mission 1's.
  playerPrefz::setCurrentLevel(1, 5);
  d.controller->initialize_for_next_level();
  EXPECT_FALSE(d.controller->currentMissionDScript);
  d.controller->startDialouges();
  EXPECT_FALSE(conversationLink::dialouge_runnin.get());
  EXPECT_FALSE(d.box->activeSelf());
}

TEST_F(DialogueTest, IndexOperationsAndTheSceneBindableAdvance) {
  Build(kTwoConversations);
  // startDialouges does not reset the line index, so index 1 set here opens on the second line,
  // "Go away". As that is also the last line, one advance ends the conversation.
  d.controller->eg_eg(1);
  d.controller->startDialouges();
  EXPECT_EQ(d.speaker->text, "Bully:") << "eg_eg chooses the line to start from";
  RunFor(e, 1);
  d.controller->KaamNahiHoRaha();  // same as initText: the conversation ends
  EXPECT_FALSE(conversationLink::dialouge_runnin.get());
}

/// Stands in for the tutorial, the seat controller and the AI talk sensor.
class Partners : public tutorialLink, public seatLink, public talkSensorLink {
 public:
  int taps = 0, nexts = 0, sits = 0, talks = 0;
  // Stays null until a test sets it, so TalkBar returns no node by default.
  SceneNode* bar = nullptr;
  void handOnTap() override { ++taps; }
  void next() override { ++nexts; }
  void Sit_StandCall() override { ++sits; }
  void TalkingCall() override { ++talks; }
  SceneNode* TalkBar() override { return bar; }
};

// Registers one Partners object behind all three links, so a test can count what the controller
// passes on to each.
class DialoguePartnersTest : public DialogueTest {
 protected:
  void SetUp() override {
    // Partners has three link bases, and each cast selects the base that this link hands out. The
    // lambdas capture the fixture, so they must not outlive it.
    coreLink<tutorialLink>::Provide([this] { return static_cast<tutorialLink*>(&partners); });
    coreLink<seatLink>::Provide([this] { return static_cast<seatLink*>(&partners); });
    coreLink<talkSensorLink>::Provide([this] { return static_cast<talkSensorLink*>(&partners); });
  }
  void TearDown() override {
    // The links are static, so without this the next test would call into a fixture that no longer
    // exists.
    coreLink<tutorialLink>::Provide(nullptr);
    coreLink<seatLink>::Provide(nullptr);
    coreLink<talkSensorLink>::Provide(nullptr);
    conversationPartner::Set(nullptr);
    // GoogleTest calls only the overriding TearDown, so the base version, which clears the running
    // flag, has to be called by hand.
    DialogueTest::TearDown();
  }
  Partners partners;
};

TEST_F(DialoguePartnersTest, ATapPastAFinishedLineTellsTheTutorial) {
  Build(kTwoConversations);
  d.controller->startDialouges();
  // The first tap only speeds up the typing. After the second's wait below the line is complete,
  // and the next tap is the one that counts.
  d.controller->skipText();  // still typing: no tutorial step
  EXPECT_EQ(partners.taps, 0);
  RunFor(e, 1);
  d.controller->skipText();
  EXPECT_EQ(partners.taps, 1);
}

TEST_F(DialoguePartnersTest, SitAndTalkButtonsForward) {
  Build(kTwoConversations);
  d.controller->isSit_Stand();
  d.controller->isTalking();
  d.controller->isTalking();
  EXPECT_EQ(partners.sits, 1);
  EXPECT_EQ(partners.talks, 2);
}

TEST_F(DialoguePartnersTest, SmallTalkAnswersWithARandomSetAndAnimatesThePartner) {
  Build(kTwoConversations);
  // The two sets share no answers, so the bubble's text tells which set was drawn. The argument
  // counts from one: TalkAnswers_(2) gives "Sure" or "No".
  d.controller->AiTalk = {{"calm", {"Fine", "Sure", "Bye"}}, {"rude", {"Meh", "No", "Go"}}};
  SceneNode* partnerRoot = e.CreateNode("Girl");
  auto* anim = e.assets.Add<AnimatorController>("girl");
  anim->parameters = {{"Talk", AnimatorController::ParamType::Int}};
  auto* animator = partnerRoot->AddComponent<AnimatorHandle>();
  animator->controller = anim;
  conversationPartner::Set(partnerRoot->CreateChild("Body"));  // the animator sits on an ancestor
  partners.bar = e.CreateNode("TalkBar");
  // The bar starts hidden, so finding it active shows that the answer itself opened it.
  partners.bar->SetActive(false);
  auto* bubble = partners.bar->CreateChild("Text")->AddComponent<TextLabel>();

  std::set<std::string> seen;
  // If both sets are equally likely, thirty draws miss one of them with a chance of 2 x 0.5^30,
  // about two in a billion, so the check below is stable without a fixed seed.
  for (int i = 0; i < 30; ++i) {
    d.controller->TalkAnswers_(2);
    EXPECT_TRUE(partners.bar->activeSelf());
    EXPECT_TRUE(bubble->text == "Sure" || bubble->text == "No") << bubble->text;
    seen.insert(bubble->text);
  }
  EXPECT_EQ(seen.size(), 2u) << "both answer sets are drawn";

  // The loop's calls ran without a tick between them, and their resets to 0 are still due. Letting
  // them pass first keeps them from disturbing the timing measured next.
  RunFor(e, 0.6);
  d.controller->TalkAnswers_(3);
  EXPECT_EQ(animator->GetInteger("Talk"), 3);
  // The animation number is held for about half a second: still 3 after 0.45 seconds, back to 0 by
  // 0.55.
  RunFor(e, 0.45);
  EXPECT_EQ(animator->GetInteger("Talk"), 3);
  RunFor(e, 0.1);
  EXPECT_EQ(animator->GetInteger("Talk"), 0);
}

TEST_F(DialogueTest, SmallTalkWithoutPartnersOrAnswersDoesNothingHarmful) {
  Build(kTwoConversations);
  d.controller->TalkAnswers_(1);
  // A single set with a single answer makes the fourth answer out of range whichever set is drawn.
  d.controller->AiTalk = {{"short", {"Only"}}};
  d.controller->TalkAnswers_(4);  // no fourth answer
  d.controller->isSit_Stand();
  d.controller->isTalking();
  // The extra second gives delayed steps of the calls above time to run as well.
  RunFor(e, 1);
  EXPECT_FALSE(conversationLink::dialouge_runnin.get());
}

TEST_F(DialogueTest, TheObjectiveMessageOpensTheBoxWithItsText) {
  Build(kTwoConversations);
  SceneNode* step = e.CreateNode("Step");
  step->AddComponent<ObjectiveMessage>()->objectiveMessage = "Find the nerd";
  // Nothing else runs between setting the text and the checks, so it is the switching off of the
  // step that puts the message in the box.
  step->SetActive(false);
  EXPECT_TRUE(d.box->activeSelf());
  EXPECT_EQ(d.message->text, "Find the nerd");
}

TEST(DialoguesDataTest, TheAuthoringStubShapesMissionTwo) {
  Engine e;
  auto* data = e.CreateNode("Data")->AddComponent<dialouges_data>();
  const std::size_t from = Log::Size();
  data->mission(1);
  // Mission 1 leaves the data untouched, so what is checked further down comes from the second
  // call alone.
  EXPECT_FALSE(data->tempData.story_chunks);
  data->mission(2);
  EXPECT_TRUE(Log::Contains("XXXXXXXXXXXXXXXXXXXXXXXXX", from));
  ASSERT_TRUE(data->tempData.story_chunks);
  ASSERT_EQ(data->tempData.story_chunks->size(), 2u);
  ASSERT_TRUE((*data->tempData.story_chunks)[0].dialouges);
  EXPECT_EQ((*data->tempData.story_chunks)[0].dialouges->size(), 1u);
  // The second conversation exists but has no line array at all, which is different from an array
  // with no lines.
  EXPECT_FALSE((*data->tempData.story_chunks)[1].dialouges);
}

TEST(DialogueHolderTest, SelectionAndAdvanceNeverRewind) {
  Engine e;
  auto* h = e.CreateNode("Holder")->AddComponent<dialoguesSimplePerMission>();
  h->ALL = MissionStory({{{playerE::player, "one"}}, {{playerE::player, "two"}}});
  h->selectCurrentChunk();
  EXPECT_EQ(*(*h->currentChunk.dialouges)[0].dialouge, "one");
  // Moves the index from 0 to 1 and returns the conversation found there.
  EXPECT_EQ(*(*h->nextStoryChunk().dialouges)[0].dialouge, "two");
  const std::size_t from = Log::Size();
  // Steps past the end: the index becomes 2 and the returned chunk is empty, but currentChunk
  // keeps "two" until selectCurrentChunk reads the index again.
  EXPECT_FALSE(h->nextStoryChunk().dialouges);
  EXPECT_TRUE(Log::Contains("Story", from));
  EXPECT_EQ(h->iChunk, 2);
  EXPECT_EQ(*(*h->currentChunk.dialouges)[0].dialouge, "two") << "the current chunk stays";
  h->selectCurrentChunk();
  EXPECT_FALSE(h->currentChunk.dialouges) << "past the end: an empty chunk";
}

}  // namespace
