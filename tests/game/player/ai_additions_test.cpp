// The game's additions to AI characters: aggression on sight, the greeting bubble, leaving it,
// small talk through the dialogue controller's talk button, and facing during a conversation.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/packages/character.h"
#include "platform/world/animator.h"
#include "platform/world/rendering.h"
#include "game/player/ai_additions.h"
#include "game/player/player_fixture.h"
#include "game/core/conversation_partner.h"
#include "game/core/links/seat.h"
#include "game/core/links/talk_sensor.h"
#include "game/story/dialogue_controller.h"

using namespace campus;

namespace {

constexpr float kFrame = playertest::kFrame;

// The spelling, spacing and order here must match the component's own list, because one test
// compares the two vectors as wholes and others look up the bubble's text in this one.
const std::vector<std::string> kGreetings{"Don't Disturb me", "Go Away",  "What Are You Doing?",
                                          "How are you?",     "Hello...", "Where you going?",
                                          "Who are you?",     "Hi...",    "Hello Beauty"};

// Stands in for the seat controller: answers a chase status.
class fakeSeat : public seatPartnerLink {
 public:
  bool chasing = false;
  // Counts the queries, so a test can tell that the link was really consulted and not just that
  // its answer had no effect.
  int asked = 0;
  bool Chase_Status() override {
    ++asked;
    return chasing;
  }
};

// Plain pointers into nodes that the engine owns once Build has attached them. The three dialogue
// nodes talk, skip and talkText stay null when Build is called without the dialogue.
struct AiScene {
  SceneNode* player = nullptr;
  MeleeInput* input = nullptr;
  SceneNode* enemy = nullptr;
  AIController* ai = nullptr;
  SceneNode* sensorNode = nullptr;
  AIDetectionSphere* sensor = nullptr;
  SceneNode* bubble = nullptr;
  TextLabel* bubbleText = nullptr;
  SceneNode* talk = nullptr;
  SceneNode* skip = nullptr;
  SceneNode* talkText = nullptr;
  SceneNode* camera = nullptr;
};

class AiAdditionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    s = Build();
  }
  // The seat link and the conversation partner are static and outlive the test's engine. Tests
  // provide a lambda that refers to a local fakeSeat, so the link must be dropped before another
  // test can call it.
  void TearDown() override {
    coreLink<seatPartnerLink>::Provide(nullptr);
    conversationPartner::Set(nullptr);
  }

  // Assembles the roots detached, with their children and fields set, then attaches them together
  // and runs one frame so that the components start. Nothing here adds aiDetectionSphereAdditions;
  // its presence afterwards is the result of the sphere starting.
  AiScene Build(bool dialogue = true) {
    AiScene a;
    std::vector<std::unique_ptr<SceneNode>> roots;

    auto player = e.CreateDetached("Player");
    player->tag = "Player";
    // At x = 20 the player begins well outside the sphere of radius 5 around the enemy, so no
    // greeting has been triggered when a test begins.
    player->SetLocalPosition({20, 0, 0});
    player->AddComponent<ThirdPersonController>();
    a.input = player->AddComponent<MeleeInput>();
    a.player = player.get();

    auto enemy = e.CreateDetached("Enemy");
    enemy->tag = "Enemy";
    enemy->AddComponent<AnimatorHandle>();
    a.ai = enemy->AddComponent<AIController>();
    a.sensorNode = enemy->CreateChild("Sensor");
    a.sensor = a.sensorNode->AddComponent<AIDetectionSphere>();
    a.sensor->radius = 5;
    // The depth matters: the bubble is looked up as the first child of the sensor's first child,
    // so Holder has to sit between them and Bubble has to be Holder's first child.
    SceneNode* holder = a.sensorNode->CreateChild("Holder");
    a.bubble = holder->CreateChild("Bubble");
    // Starts hidden, so a test that finds the bubble active knows that entering the sphere
    // switched it on.
    a.bubble->SetActive(false);
    a.bubbleText = a.bubble->CreateChild("Text")->AddComponent<TextLabel>();
    a.enemy = enemy.get();

    auto camera = e.CreateDetached("Camera");
    camera->tag = "MainCamera";
    camera->SetLocalPosition({0, 10, -10});
    camera->AddComponent<Camera>();
    a.camera = camera.get();

    roots.push_back(std::move(player));
    roots.push_back(std::move(enemy));
    roots.push_back(std::move(camera));

    if (dialogue) {
      auto ui = e.CreateDetached("Dialogue");
      auto* d = ui->AddComponent<dialouges_script>();
      a.talk = ui->CreateChild("Talk");
      a.skip = ui->CreateChild("Skip");
      a.talkText = ui->CreateChild("TalkText");
      // These also begin hidden, so each later change of their state comes from the dialogue
      // controller or the sphere and not from the setup.
      for (SceneNode* n : {a.talk, a.skip, a.talkText}) n->SetActive(false);
      d->Talk = a.talk;
      d->Skip = a.skip;
      d->TalkText = a.talkText;
      d->Player = a.player;
      roots.push_back(std::move(ui));
    }
    e.AttachRoots(std::move(roots));
    e.Tick(kFrame);
    return a;
  }

  aiDetectionSphereAdditions* additions() const { return s.sensorNode->GetComponent<aiDetectionSphereAdditions>(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) e.Tick(kFrame);
  }
  // Puts the player 2 units from the enemy at the origin, inside the radius of 5, and gives the
  // sensor three frames to notice. LeaveSphere does the reverse with x = 20.
  void EnterSphere() {
    s.player->SetPosition({2, 0, 0});
    Frames(3);
  }
  void LeaveSphere() {
    s.player->SetPosition({20, 0, 0});
    Frames(3);
  }

  Engine e;
  AiScene s;
};

TEST_F(AiAdditionsTest, TypesDescribeTheirFieldsAndOperations) {
  playertest::ExpectReflected("aiControllerAdditions", {}, {"zFunc", "zFunc_setAgressiveTrue", "zFunc_getAgressive", "controller"});
  playertest::ExpectReflected("aiDetectionSphereAdditions", {"_Strter", "TriggerAI"}, {"TalkingCall", "sensor"});
}

TEST_F(AiAdditionsTest, ZFuncMakesTheAiAggressiveOnSight) {
  // The scene does not include this component, so the test adds it itself.
  auto* extra = s.enemy->AddComponent<aiControllerAdditions>();
  EXPECT_FALSE(extra->zFunc_getAgressive());
  extra->zFunc();
  EXPECT_TRUE(s.ai->agressiveAtFirstSight);
  EXPECT_TRUE(extra->zFunc_getAgressive());
  // Cleared again so that the second route, calling the operation by its registered name, has to
  // raise the flag by its own effect.
  s.ai->SetAgressive(false);
  std::string reason;
  ASSERT_TRUE(InvokeOp(extra, "zFunc_setAgressiveTrue", {}, reason)) << reason;
  EXPECT_TRUE(aiAdditions::zFunc_getAgressive(*s.ai));
}

TEST_F(AiAdditionsTest, EverySphereGetsItsAdditionsAndTheLastStartedIsMySphere) {
  ASSERT_NE(additions(), nullptr) << "added beside the sphere when it started";
  EXPECT_EQ(additions()->_Strter, kGreetings);
  EXPECT_EQ(aiDetectionSphereAdditions::MySphere->Get(), additions());
  EXPECT_TRUE(aiDetectionSphereAdditions::PreState.get());

  // Imitates a running conversation: PreState is false while talking and true otherwise. The
  // second sphere's start must put it back to true.
  aiDetectionSphereAdditions::PreState = false;
  SceneNode* second = e.CreateNode("Second");
  second->AddComponent<AIDetectionSphere>();
  e.Tick(kFrame);
  EXPECT_EQ(aiDetectionSphereAdditions::MySphere->Get(), second->GetComponent<aiDetectionSphereAdditions>());
  EXPECT_TRUE(aiDetectionSphereAdditions::PreState.get()) << "a starting sensor ends the talk state";
}

// The switch from "Player" to "DummyPlayer" is what makes the AI lose its target, since its sensor
// detects the tag "Player". Leaving the sphere restores the tag.
TEST_F(AiAdditionsTest, EnteringShowsTheBubbleWithAGreetingAndHidesThePlayerFromTheAi) {
  EnterSphere();
  EXPECT_TRUE(s.bubble->activeSelf());
  EXPECT_NE(std::find(kGreetings.begin(), kGreetings.end(), s.bubbleText->text), kGreetings.end()) << s.bubbleText->text;
  EXPECT_TRUE(additions()->TriggerAI);
  EXPECT_EQ(aiDetectionSphereAdditions::TalkBar->Get(), s.bubble);
  EXPECT_EQ(aiDetectionSphereAdditions::Sphere->Get(), s.sensorNode);
  EXPECT_EQ(aiDetectionSphereAdditions::Player->Get(), s.player);
  EXPECT_EQ(aiDetectionSphereAdditions::partner(), s.enemy);
  EXPECT_EQ(s.player->tag, "DummyPlayer");
  EXPECT_TRUE(s.talk->activeSelf());
  // The tag has already changed by now; the extra frames let the sensor refresh its target before
  // it is read.
  Frames(2);
  EXPECT_EQ(s.sensor->GetTarget(), nullptr) << "an AI that detects only Player no longer targets the player";
}

TEST_F(AiAdditionsTest, EveryGreetingLineIsDrawn) {
  std::vector<std::string> seen;
  // The line is drawn at random, so the loop stops once nine different ones were seen or after 200
  // entries. If all nine are equally likely, missing one in 200 draws has a chance of about 9 *
  // (8/9)^200, or one in two billion.
  for (int i = 0; i < 200 && seen.size() < kGreetings.size(); ++i) {
    EnterSphere();
    // Storing a text just once makes the size of the list a count of distinct greetings.
    if (std::find(seen.begin(), seen.end(), s.bubbleText->text) == seen.end()) seen.push_back(s.bubbleText->text);
    LeaveSphere();
  }
  EXPECT_EQ(seen.size(), kGreetings.size());
}

// Death withholds the talk button but not the bubble, so the two are decided separately.
TEST_F(AiAdditionsTest, DeadAiShowsNoTalkButton) {
  s.ai->isDead = true;
  EnterSphere();
  EXPECT_TRUE(s.bubble->activeSelf());
  EXPECT_FALSE(s.talk->activeSelf());
}

TEST_F(AiAdditionsTest, OnlyThePlayerTagIsGreeted) {
  // "PlayerDummy" is the tag the damage toggle gives the player, and it differs from the
  // "DummyPlayer" set on entering. A player carrying it is passed over and keeps it.
  s.player->tag = "PlayerDummy";
  EnterSphere();
  EXPECT_FALSE(s.bubble->activeSelf());
  EXPECT_FALSE(additions()->TriggerAI);
  EXPECT_EQ(s.player->tag, "PlayerDummy");
}

TEST_F(AiAdditionsTest, LeavingHidesTheBubbleAndGivesBackThePlayerTag) {
  EnterSphere();
  // Set to the value a conversation uses, so the 0.5 read below must have been written on leaving.
  s.ai->patrolSpeed = 0;
  LeaveSphere();
  EXPECT_FALSE(s.bubble->activeSelf());
  EXPECT_FALSE(additions()->TriggerAI);
  EXPECT_EQ(s.player->tag, "Player");
  EXPECT_FALSE(s.talk->activeSelf());
  EXPECT_FLOAT_EQ(s.ai->patrolSpeed, 0.5f);
}

// The refusal outlasts the chase: in the second half the seat answers false, yet the AI that was
// renamed "EnemyChase" still shows no bubble and leaves the player's tag alone.
TEST_F(AiAdditionsTest, AnAiThatChasedThePlayerNeverGreetsAgain) {
  fakeSeat seat;
  coreLink<seatPartnerLink>::Provide([&seat]() -> seatPartnerLink* { return &seat; });
  seat.chasing = true;
  EnterSphere();
  EXPECT_EQ(s.enemy->name, "EnemyChase");
  EXPECT_FALSE(s.bubble->activeSelf());
  EXPECT_EQ(s.player->tag, "Player");
  LeaveSphere();

  seat.chasing = false;
  EnterSphere();
  // A lower bound over both entries, as the sphere may ask more than once.
  EXPECT_GE(seat.asked, 2);
  EXPECT_FALSE(s.bubble->activeSelf());
  EXPECT_EQ(s.player->tag, "Player");
}

TEST_F(AiAdditionsTest, TheGreetedAiIsTheOnePartnerTheSeatsReadToo) {
  fakeSeat seat;
  coreLink<seatPartnerLink>::Provide([&seat]() -> seatPartnerLink* { return &seat; });
  EnterSphere();
  EXPECT_EQ(conversationPartner::Get(), s.enemy);
  EXPECT_EQ(aiDetectionSphereAdditions::partner(), s.enemy);
}

// The AI the player walks up to is the partner the dialogue controller animates: its answers set
// "Talk" on that AI's animator, with or without a seat controller in the scene.
TEST_F(AiAdditionsTest, SmallTalkAnswersAnimateTheGreetedAi) {
  // The animator needs a controller that declares "Talk" as an integer, because the test reads
  // that parameter back.
  auto* anim = e.assets.Add<AnimatorController>("enemy");
  anim->parameters = {{"Talk", AnimatorController::ParamType::Int}};
  auto* animator = s.enemy->GetComponent<AnimatorHandle>();
  animator->controller = anim;
  dialouges_script* dialogue = dialouges_script::instance->Get();
  ASSERT_NE(dialogue, nullptr);
  // One mood with two answers. TalkAnswers_(2) below puts "Sure" in the bubble, so answers are
  // numbered from 1, and the same number goes to the animator.
  dialogue->AiTalk = {{"calm", {"Fine", "Sure"}}};

  EnterSphere();
  dialogue->isTalking();
  dialogue->TalkAnswers_(2);
  EXPECT_EQ(s.bubbleText->text, "Sure");
  EXPECT_EQ(animator->GetInteger("Talk"), 2);
  // The cast drops any part of a frame, so two more frames carry the run past the end of the
  // animation time, when "Talk" must be 0 again.
  Frames(static_cast<int>(dialouges_script::talkAnimTime / kFrame) + 2);
  EXPECT_EQ(animator->GetInteger("Talk"), 0);
}

// The same call starts and ends the conversation. Starting locks the player's input, stops the
// AI's patrol and swaps the talk button for skip and the talk text; ending undoes the lock and the
// stop.
TEST_F(AiAdditionsTest, TalkButtonTogglesTheConversation) {
  EnterSphere();
  dialouges_script* dialogue = dialouges_script::instance->Get();
  ASSERT_NE(dialogue, nullptr);

  dialogue->isTalking();  // the talk button, through the dialogue controller
  EXPECT_FALSE(aiDetectionSphereAdditions::PreState.get());
  EXPECT_TRUE(s.input->lockInput);
  EXPECT_FLOAT_EQ(s.ai->patrolSpeed, 0.f);
  EXPECT_TRUE(s.skip->activeSelf());
  EXPECT_FALSE(s.talk->activeSelf());
  EXPECT_TRUE(s.talkText->activeSelf());

  // Leaving the bubble does not end a running conversation.
  LeaveSphere();
  EXPECT_FALSE(aiDetectionSphereAdditions::PreState.get());
  EXPECT_TRUE(s.input->lockInput);

  // The player is outside the sphere by now, so ending the talk leaves both the bubble and the
  // talk button hidden instead of bringing them back.
  dialogue->isTalking();
  EXPECT_TRUE(aiDetectionSphereAdditions::PreState.get());
  EXPECT_FALSE(s.input->lockInput);
  EXPECT_FLOAT_EQ(s.ai->patrolSpeed, 0.5f);
  EXPECT_FALSE(s.skip->activeSelf());
  EXPECT_FALSE(s.talkText->activeSelf());
  EXPECT_FALSE(s.bubble->activeSelf());
  EXPECT_FALSE(s.talk->activeSelf());
}

TEST_F(AiAdditionsTest, DuringAConversationPlayerAndPartnerFaceEachOtherAndTheBubbleFacesTheCamera) {
  EnterSphere();
  s.player->SetPosition({0, 0, 3});  // still inside, straight in front of the AI
  // Starts the talk on the sphere itself, without the dialogue controller's button.
  additions()->TalkingCall();
  Frames(1);
  const glm::vec3 toPartner = glm::normalize(s.enemy->position() - s.player->position());
  // For unit vectors a dot product above 0.999 means an angle under about 2.6 degrees. The same
  // limit serves for the partner and the bubble.
  EXPECT_GT(glm::dot(s.player->forward(), toPartner), 0.999f);
  // The negated vector points from the partner to the player.
  EXPECT_GT(glm::dot(s.enemy->forward(), -toPartner), 0.999f);
  const glm::vec3 toCamera = glm::normalize(s.camera->position() - s.bubble->position());
  EXPECT_GT(glm::dot(s.bubble->forward(), toCamera), 0.999f);
}

TEST_F(AiAdditionsTest, ABubbleShowingFacesTheCameraWithoutAConversation) {
  EnterSphere();
  // Moves the camera to another side of the bubble, so it has to turn anew; a facing kept from the
  // old camera position would fail.
  s.camera->SetPosition({30, 0, 0});
  Frames(1);
  const glm::vec3 toCamera = glm::normalize(s.camera->position() - s.bubble->position());
  EXPECT_GT(glm::dot(s.bubble->forward(), toCamera), 0.999f);
}

// Code that knows just the link gets the same bubble and the same talk toggle as the sphere's own
// members give.
TEST_F(AiAdditionsTest, TalkSensorLinkReachesTheSphereThatStartedLast) {
  talkSensorLink* link = coreLink<talkSensorLink>::Find();
  ASSERT_NE(link, nullptr);
  EnterSphere();
  EXPECT_EQ(link->TalkBar(), s.bubble);
  link->TalkingCall();
  EXPECT_FALSE(aiDetectionSphereAdditions::PreState.get());
}

TEST_F(AiAdditionsTest, ASphereWithoutABubbleWarnsAndStillHidesThePlayer) {
  SceneNode* bare = e.CreateNode("Bare");
  // Far from the first enemy at the origin, so the player at x = 41 is inside this sphere of
  // radius 3 and outside the other one.
  bare->SetPosition({40, 0, 0});
  bare->AddComponent<AIController>();
  bare->AddComponent<AIDetectionSphere>()->radius = 3;
  e.Tick(kFrame);
  s.player->SetPosition({41, 0, 0});
  Frames(3);
  EXPECT_TRUE(Log::Contains("aiDetectionSphereAdditions: /Bare has no speech bubble (first child of its first child)"));
  EXPECT_EQ(s.player->tag, "DummyPlayer");
  // The missing bubble leaves TalkBar empty, while the retagging of the player goes ahead
  // regardless.
  EXPECT_EQ(aiDetectionSphereAdditions::TalkBar->Get(), nullptr);
}

}  // namespace
