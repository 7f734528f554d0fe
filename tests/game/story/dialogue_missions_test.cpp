// Conversations inside open-world missions: acceptance plays the mission's first conversation,
// stages wait for conversations, and a failed attempt resumes at the first unfinished one.
#include <gtest/gtest.h>

#include "game/story/dialogue_fixture.h"

using namespace campus;
using namespace dialoguetest;
using missiontest::kFrame;
using missiontest::RunFor;
using missiontest::StageSpec;
using story::playerE;

namespace {

// Runs conversations through the whole mission flow: markers accept a mission, stages trigger
// talks, and the level and HUD end the attempt. The tests build the world themselves, because
// mission and stages differ.
class DialogueMissionTest : public ::testing::Test {
 protected:
  // Static flag: one test ends while "At the bench" is still open, and the next must not start
  // with it set.
  void TearDown() override { conversationLink::dialouge_runnin = false; }
  bool passed() const { return gameController::GamePlayOver.get() && gameController::pressOnlyOneTime.get(); }

  Engine e;
  Dialogue d;
};

// Mission 2 has three conversations, so a test can tell the briefing, the one after it and the
// last apart by their text.
const Story kStory = {
    {{{playerE::player, "Mission one"}}},
    {{{playerE::nerd1, "Briefing"}, {playerE::player, "OK"}}, {{playerE::villain, "At the bench"}}, {{playerE::info, "Done"}}},
};

TEST_F(DialogueMissionTest, AcceptingPlaysTheFirstConversationAndAFailedAttemptResumesAfterIt) {
  missiontest::World w = BuildWorldWithDialogue(e, kStory, d, {.currentMission = 2});
  e.Tick(kFrame);
  // Marker nodes count from zero, so index 1 is mission 2's marker. It has to be triggered before
  // the yes button has a mission to accept.
  w.markers->Triggered(w.markerNodes[1]);
  w.markers->missionYesButton(true);
  EXPECT_TRUE(conversationLink::dialouge_runnin.get());
  EXPECT_TRUE(d.box->activeSelf());
  RunFor(e, 1);
  EXPECT_EQ(d.line->text, "Briefing");
  // The briefing must be tapped to its end, since the holder's index moves only when a
  // conversation finishes.
  TapThrough(e, d.controller);
  EXPECT_FALSE(d.box->activeSelf());

  // The mission fails; the player continues and accepts it again.
  w.level->LevelFailed_openWorld();
  w.hud->openWorld_missionFailed();
  w.markers->Triggered(w.markerNodes[1]);
  w.markers->missionYesButton(true);
  RunFor(e, 1);
  EXPECT_EQ(d.line->text, "At the bench") << "the completed briefing is not played again";
  // The second conversation is open but unfinished, so the index is still 1 and another failure
  // would bring it back.
  EXPECT_EQ(d.holders[1]->iChunk, 1);
}

TEST_F(DialogueMissionTest, AStageWithADialogueTurnsThePlayerAndWaitsForTheConversation) {
  missiontest::WorldOptions o;
  o.currentMission = 2;
  // Mission 1 gets one default stage. Mission 2 gets the bench, whose last value marks it as a
  // stage with a dialogue, and then the door.
  o.stages = {{StageSpec{}}, {StageSpec{enum_options::trigger, "bench", 0, true}, StageSpec{enum_options::trigger, "door"}}};
  missiontest::World w = BuildWorldWithDialogue(e, kStory, d, o);
  e.Tick(kFrame);
  w.markers->Mission_Direct_Play(2);
  // While the briefing is unfinished it is still the current conversation, so it is completed
  // before the bench is triggered.
  TapThrough(e, d.controller);  // the briefing

  SceneNode* bench = w.trigger("bench");
  bench->SetLocalEulerAngles({0, 180, 0});
  w.stages[1]->Triggered(bench);
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared: 1 means that the player faces as the bench does.
  EXPECT_NEAR(std::abs(glm::dot(w.player->rotation(), bench->rotation())), 1.f, 1e-5f);
  EXPECT_TRUE(conversationLink::dialouge_runnin.get());
  // Three seconds is far more than the line needs to type, so only the missing tap holds the door
  // back.
  RunFor(e, 3);
  EXPECT_EQ(d.line->text, "At the bench");
  EXPECT_FALSE(w.trigger("door")->activeSelf()) << "the next stage waits for the conversation";
  TapThrough(e, d.controller);
  // The stage finds out that the conversation is over in a later frame, not within the tap itself.
  RunFor(e, 2 * kFrame);
  EXPECT_TRUE(w.trigger("door")->activeSelf());

  w.stages[1]->Triggered(w.trigger("door"));
  RunFor(e, 2.7);
  EXPECT_TRUE(passed());
}

TEST_F(DialogueMissionTest, ContinuingAfterAPassPreparesTheNextMissionsConversations) {
  missiontest::World w = BuildWorldWithDialogue(e, kStory, d, {.currentMission = 1});
  e.Tick(kFrame);
  w.markers->Mission_Direct_Play(1);
  TapThrough(e, d.controller);
  w.level->LevelPassed_openWorld();
  w.hud->openWorld_missionComplete();
  // No tick runs after the continue button, so the next mission's holder and first conversation
  // are chosen within that call.
  EXPECT_EQ(d.controller->currentMissionDScript.Get(), d.holders[1]);
  ASSERT_TRUE(d.controller->chunks.dialouges);
  EXPECT_EQ(*(*d.controller->chunks.dialouges)[0].dialouge, "Briefing");
}

}  // namespace
