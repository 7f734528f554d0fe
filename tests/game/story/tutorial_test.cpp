// The first tutorial: the opening scene, the chain of spots (in order only), the camera hint,
// the guide, the finger over the control buttons with the narrowed lock-on, and the ending.
#include "game/story/tutorial.h"

#include <gtest/gtest.h>

#include "game/core/links/dialogue.h"
#include "game/missions/mission_fixture.h"
#include "game/story/dialogue_controller.h"
#include "game/story/dialogue_fixture.h"
#include "platform/engine/ui.h"
#include "platform/packages/minimap.h"
#include "platform/world/animator.h"
#include "platform/world/navigation.h"

using namespace campus;
using namespace missiontest;

namespace {

/// Routes the player's entries into "trigger2" spots to the tutorial, as the player's trigger
/// router does.
class SpotRouter : public Component {
  CAMPUS_TYPE(SpotRouter, Component)

 public:
  // The call says nothing about which spot was entered, so the order of the chain has to be kept
  // by which spots are active. Colliders without a node and volumes with another tag are passed
  // over before the link is looked up, and a missing tutorial is tolerated.
  void TriggerEntered(Collider& other) override {
    if (!other.node() || other.node()->tag != "trigger2") return;
    if (tutorialLink* tutorial = coreLink<tutorialLink>::Find()) tutorial->next();
  }
};
CAMPUS_DEFINE_TYPE(SpotRouter) {}

/// Counts the conversations the tutorial starts.
class Conversations : public conversationLink {
 public:
  // A start is counted and nothing else happens: no line is played, so a test can walk from spot
  // to spot without tapping through a conversation.
  int started = 0;
  void startDialouges() override { ++started; }
  void showObjectiveMessage(const std::string&) override {}
};

class TutorialTest : public ::testing::Test {
 protected:
  // The node pointers of the fixture are filled inside o.extra, while BuildWorld runs. Whatever
  // needs the player, such as the lock-on and the router, is therefore added after BuildWorld has
  // returned.
  void SetUp() override {
    // The provider captures this fixture, so it must be replaced in TearDown before talk is
    // destroyed.
    coreLink<conversationLink>::Provide([this] { return static_cast<conversationLink*>(&talk); });
    coreLink<tutorialLink>::Provide(tutorialLevel::live);
    auto* anim = e.assets.Add<AnimatorController>("opening");
    // The opening and the guide share this controller: the opening plays the 1 s state "cs1",
    // while the guide uses the "talk" trigger and the "walk" flag and state.
    anim->parameters = {{"talk", AnimatorController::ParamType::Trigger}, {"walk", AnimatorController::ParamType::Bool}};
    anim->layers = {{{{"cs1", 1.f, false}, {"walk", 1.f, true}}}};
    WorldOptions o;
    o.missions = 1;
    StageSpec none;
    none.kind = enum_options::none;
    o.stages = {{none}};
    o.extra = [this, anim](Engine& eng, std::vector<std::unique_ptr<SceneNode>>& roots) {
      auto hudRoot = eng.CreateDetached("TutorialHud");
      // Nodes created with false start hidden. A later check that one of them is active then
      // proves that the tutorial switched it on.
      ui = Child(hudRoot.get(), "Ui", false);
      controls = Child(hudRoot.get(), "Controls");
      joystick = Child(hudRoot.get(), "Joystick");
      minimap = Child(hudRoot.get(), "MiniMap");
      missionIcon = Child(hudRoot.get(), "MissionIcon", false);
      hint = Child(hudRoot.get(), "Hint", false);
      fighting = Child(hudRoot.get(), "Fighting", false);
      finger = Child(hudRoot.get(), "Finger");
      SceneNode* positions = Child(hudRoot.get(), "FingerPositions");
      for (int i = 0; i < 7; ++i) Child(positions, "P" + std::to_string(i));
      // Two children that are not buttons come first, so button Bk is child k + 2. B0 is child 2
      // and B6 is child 8; the index sums in the tests below rest on this offset.
      buttons = Child(hudRoot.get(), "Buttons");
      Child(buttons, "Caption");
      Child(buttons, "Spare");
      for (int i = 0; i < 7; ++i) Child(buttons, "B" + std::to_string(i), false)->AddComponent<ButtonWidget>();

      auto tutorialRoot = eng.CreateDetached("Tutorial");
      opening = Child(tutorialRoot.get(), "Opening", false);
      opening->AddComponent<AnimatorHandle>()->controller = Ref<AnimatorController>(anim);
      SceneNode* spots = Child(tutorialRoot.get(), "Spots");
      for (int i = 0; i < 3; ++i) {
        SceneNode* s = Volume(spots, "Spot" + std::to_string(i), "trigger2", {0, 0, 100.f + 10 * i});
        s->SetActive(false);
      }
      // The map volume hangs under a holder. The holder is child 3 of the chain and is switched by
      // the chain, while mapSpot itself is switched by the finger steps; the volume can be entered
      // once both are active.
      SceneNode* mapHolder = Child(spots, "MapSpot", false);
      mapSpot = Volume(mapHolder, "zeeMap", "trigger2", {0, 0, 140});
      mapSpot->AddComponent<MapIcon>();
      mapSpot->SetActive(false);
      guide = Child(tutorialRoot.get(), "Guide");
      guide->AddComponent<AnimatorHandle>()->controller = Ref<AnimatorController>(anim);
      guide->AddComponent<NavAgent>();
      SceneNode* dest = Child(tutorialRoot.get(), "GuideSpot");
      dest->SetLocalPosition({6, 0, 0});
      cameraRig = Child(tutorialRoot.get(), "CameraRig");

      chain = tutorialRoot->AddComponent<tutorialLevel>();
      chain->firstCS = opening;
      chain->panel_ui = ui;
      chain->panel_controls = controls;
      chain->panel_joyAndTouch = joystick;
      chain->miniMapUG = minimap;
      chain->miniMissionIcon = missionIcon;
      chain->hintTouch = hint;
      chain->trigs = spots;
      chain->girl = guide;
      chain->girlWalkSpeed = 2;
      chain->loc = dest;
      chain->camera = cameraRig;
      // Both tutorial components sit on the same node, and the finger part gets its lock-on later,
      // when the player exists.
      fingers = tutorialRoot->AddComponent<tutorialLevel2>();
      fingers->fingerObj = finger;
      fingers->fingerPositions = positions;
      fingers->buttonsParent = buttons;
      fingers->mapTrigger = mapSpot;
      fingers->fightingP = fighting;
      // Moving the owning pointers leaves the nodes where they are, so the raw pointers taken
      // above stay valid as long as the engine keeps the nodes.
      roots.push_back(std::move(hudRoot));
      roots.push_back(std::move(tutorialRoot));
    };
    w = BuildWorld(e, o);
    // Two tags are set here so that the tests can tell the narrowed list from the restored one.
    lock = w.player->AddComponent<LockOn>();
    lock->tagsToDetect = {"Enemy", "Boss"};
    fingers->lockCont = lock;
    w.player->AddComponent<SpotRouter>();
  }
  void TearDown() override {
    // Give the dialogue controller its link back for the tests that follow.
    coreLink<conversationLink>::Provide([]() -> conversationLink* { return dialouges_script::instance->Get(); });
  }

  SceneNode* spot(int i) const { return chain->trigs->GetChild(i); }
  // Gives the index of the shown spot, -1 when none is shown and 100 when several are. With spots
  // 0 and 1 both active the result is 100, which no expected index equals, so a spot left on by
  // mistake fails the check.
  int shownSpot() const {
    int shown = -1;
    for (int i = 0; i < chain->trigs->childCount(); ++i)
      if (spot(i)->activeSelf()) shown = shown == -1 ? i : 100;
    return shown;
  }
  /// Runs past the opening (its 1 s animation and the 2 s hold).
  void PastOpening() { RunFor(e, 3.2); }
  // Entering and leaving at once puts the player outside again, so the next call makes a fresh
  // entry.
  void Reach(SceneNode* volume) {
    Enter(e, w.player, volume);
    Leave(e, w.player);
  }
  // Index 3 stands for the map volume itself, because spot(3) would give its holder, which has no
  // collider to enter.
  void ReachSpots(int count) {
    for (int i = 0; i < count; ++i) Reach(i < 3 ? spot(i) : mapSpot);
  }
  // Reads the mission's reward instead of a flag, so it holds only while the cash starts at zero.
  bool passed() const { return playerPrefz::getCash() > 0; }

  // Declared before the world, so the engine is destroyed after it.
  Engine e;
  World w;
  Conversations talk;
  SceneNode *ui = nullptr, *controls = nullptr, *joystick = nullptr, *minimap = nullptr, *missionIcon = nullptr;
  SceneNode *hint = nullptr, *fighting = nullptr, *finger = nullptr, *buttons = nullptr, *opening = nullptr;
  SceneNode *mapSpot = nullptr, *guide = nullptr, *cameraRig = nullptr;
  tutorialLevel* chain = nullptr;
  tutorialLevel2* fingers = nullptr;
  LockOn* lock = nullptr;
};

TEST_F(TutorialTest, TheOpeningEndsAfterItsAnimationAndTwoSecondsThenShowsTheFirstSpot) {
  e.Tick(kFrame);
  EXPECT_TRUE(opening->activeSelf());
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_FALSE(joystick->activeSelf());
  EXPECT_FALSE(minimap->activeSelf());
  EXPECT_FALSE(finger->activeSelf());
  // With the first frame this makes about 2.92 s, just short of 0.95 s of animation plus the 2 s
  // hold. The next 0.25 s lead to about 3.17 s, past that limit.
  RunFor(e, 0.9 + 2);
  EXPECT_TRUE(opening->activeSelf()) << "the animation was not yet past 95 %";
  EXPECT_EQ(shownSpot(), -1);
  RunFor(e, 0.25);
  EXPECT_FALSE(opening->activeSelf());
  EXPECT_TRUE(joystick->activeSelf());
  EXPECT_EQ(shownSpot(), 0);
  EXPECT_FALSE(opening->GetComponent<AnimatorHandle>()->enabled());
}

TEST_F(TutorialTest, TheSpotsStepInOrderAndASpotOutOfOrderIsRefused) {
  PastOpening();
  // Spot 1 is not the current one: walking there does nothing.
  Reach(spot(1));
  EXPECT_EQ(chain->nv, 0);
  EXPECT_EQ(talk.started, 0);

  // A row holds the state after one spot is reached. The row {2, 2, 2, true} means that reaching
  // spot 1 makes nv 2, brings the second conversation, shows spot 2 and turns the camera hint on.
  struct Step {
    int nv, conversations, shown;
    bool hint;
  };
  const Step steps[] = {{1, 1, 1, false}, {2, 2, 2, true}, {3, 3, 3, true}};
  for (const Step& s : steps) {
    // nv counts the spots already reached, so the spot that leads to a row is nv - 1.
    Reach(spot(s.nv - 1));
    EXPECT_EQ(chain->nv, s.nv);
    EXPECT_EQ(talk.started, s.conversations) << "spot " << s.nv - 1;
    EXPECT_EQ(shownSpot(), s.shown) << "spot " << s.nv - 1;
    EXPECT_EQ(hint->activeSelf(), s.hint) << "spot " << s.nv - 1;
  }
  // Spot 2 narrowed the lock-on to the training targets and put the finger on the first button.
  EXPECT_EQ(lock->tagsToDetect, std::vector<std::string>{"EnemyM"});
  // The former tags are kept aside here, which is what lets the ending put them back.
  EXPECT_EQ(fingers->origTagsSrray, (std::vector<std::string>{"Enemy", "Boss"}));
  EXPECT_TRUE(finger->activeSelf());
  // The finger is moved by giving it a new parent, so its place is read from the parent's name.
  EXPECT_EQ(finger->parent()->name, "P0");
  EXPECT_TRUE(buttons->GetChild(2)->activeSelf());
  EXPECT_FALSE(buttons->GetChild(3)->activeSelf());
  // The map spot is there only once the minimap is revealed.
  EXPECT_FALSE(mapSpot->activeSelf());
}

TEST_F(TutorialTest, TheFingerWalksThroughTheButtonsAndTheMinimapIsRevealedAtStepFive) {
  PastOpening();
  ReachSpots(3);
  const int before = talk.started;
  for (int step = 1; step <= 6; ++step) {
    fingers->buttonClick();
    // The clicked button is child step + 1 and the next one is child step + 2. At step 1 these are
    // B0, now locked, and B1, now shown.
    EXPECT_FALSE(buttons->GetChild(step + 1)->GetComponent<ButtonWidget>()->interactable) << step;
    EXPECT_EQ(fingers->indexTasks, step);
    EXPECT_EQ(finger->parent()->name, "P" + std::to_string(step));
    EXPECT_TRUE(buttons->GetChild(step + 2)->activeSelf()) << step;
    // Steps up to 5 talk; step 6 does not.
    EXPECT_EQ(talk.started, before + std::min(step, 5)) << step;
    EXPECT_EQ(mapSpot->activeSelf(), step >= 5) << step;
    EXPECT_EQ(fighting->activeSelf(), step >= 5) << step;
  }
  EXPECT_TRUE(minimap->activeSelf());
  // The seventh click is on the last button: the index still advances, but there is no further
  // position, so the finger is hidden and no conversation starts.
  fingers->buttonClick();
  EXPECT_EQ(fingers->indexTasks, 7);
  EXPECT_FALSE(finger->activeSelf());
  EXPECT_EQ(talk.started, before + 5);

  // The map spot: a conversation, the spot and its icon hidden; every later tap presses on.
  Reach(mapSpot);
  EXPECT_EQ(chain->nv, 4);
  EXPECT_EQ(talk.started, before + 6);
  EXPECT_FALSE(mapSpot->activeSelf());
  EXPECT_FALSE(mapSpot->GetComponent<MapIcon>()->shown);
  // The tap goes in through the chain and comes out in the finger part, whose index runs on from 7
  // to 8, past the seven buttons.
  chain->handOnTap();
  EXPECT_EQ(fingers->indexTasks, 8);
}

TEST_F(TutorialTest, TheCameraHintGoesOnlyOnceTheCameraIsTurnedPastEightyAndBeforeOneHundredTen) {
  PastOpening();
  ReachSpots(2);
  ASSERT_TRUE(hint->activeSelf());
  // 80 and 110 are the limits themselves and must not count as inside; 40 lies well below them.
  for (float yaw : {80.f, 110.f, 40.f}) {
    cameraRig->SetLocalEulerAngles({0, yaw, 0});
    e.Tick(kFrame);
    EXPECT_TRUE(hint->activeSelf()) << yaw;
  }
  cameraRig->SetLocalEulerAngles({0, 95, 0});
  e.Tick(kFrame);
  EXPECT_FALSE(hint->activeSelf());
  EXPECT_TRUE(chain->upd);
}

TEST_F(TutorialTest, TheGuideTalksBeforeTheFirstSpotAndWalksOffOnTheFourthTap) {
  PastOpening();
  auto* anim = guide->GetComponent<AnimatorHandle>();
  chain->handOnTap();
  EXPECT_EQ(anim->firedTriggers, std::vector<std::string>{"talk"});
  // Three more taps follow this spot. With the one before it, the last of them is the fourth, so
  // taps are counted across the spot.
  Reach(spot(0));
  chain->handOnTap();
  chain->handOnTap();
  EXPECT_EQ(anim->firedTriggers.size(), 1u) << "no talk once the first spot is reached";
  EXPECT_FALSE(guide->GetComponent<NavAgent>()->hasPath());
  chain->handOnTap();
  auto* agent = guide->GetComponent<NavAgent>();
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->destination(), glm::vec3(6, 0, 0));
  EXPECT_FLOAT_EQ(agent->speed, 2);
  EXPECT_TRUE(anim->GetBool("walk"));
  EXPECT_EQ(anim->currentStateName(), "walk");
}

TEST_F(TutorialTest, TheEndGivesTheInterfaceAndTheLockOnBackAndPassesTheMission) {
  PastOpening();
  ReachSpots(3);
  chain->endLL1();
  // The checks at 2.4 s and 2.6 s bracket the delay between the call and the pass.
  RunFor(e, 2.4);
  EXPECT_FALSE(passed());
  RunFor(e, 0.2);
  EXPECT_TRUE(passed());
  EXPECT_TRUE(ui->activeSelf());
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_FALSE(joystick->activeSelf());
  EXPECT_TRUE(missionIcon->activeSelf());
  EXPECT_EQ(lock->tagsToDetect, (std::vector<std::string>{"Enemy", "Boss"}));
}

TEST_F(TutorialTest, EndingBeforeTheLockOnWasNarrowedKeepsItsTags) {
  PastOpening();
  // Spot 2 has not been reached, so no tags were put aside. Restoring them regardless would leave
  // the lock-on with an empty list.
  chain->endLL1();
  RunFor(e, 2.6);
  EXPECT_TRUE(passed());
  EXPECT_EQ(lock->tagsToDetect, (std::vector<std::string>{"Enemy", "Boss"}));
}

}  // namespace

namespace campus {
namespace {

using dialoguetest::Conversation;

// SkipStep drives the real dialogue controller: the next line starts at once although the
// current one is still typing, and the tap reaches the tutorial.
TEST(TutorialSkipStepTest, SkipStepStartsTheNextLineAtOnceEvenWhileTyping) {
  Engine e;
  dialoguetest::Dialogue d;
  const std::string first = "A long first line that takes a while to type in full.";
  const dialoguetest::Story story = {
      {Conversation{{story::playerE::seniorGirl1, first}, {story::playerE::player, "Second."}}}};
  tutorialLevel* chain = nullptr;
  tutorialLevel2* fingers = nullptr;
  missiontest::WorldOptions o;
  o.missions = 1;
  // The locals are captured by reference because the callback fills chain and fingers while the
  // world is being built below.
  o.extra = [&](Engine& eng, std::vector<std::unique_ptr<SceneNode>>& roots) {
    auto root = eng.CreateDetached("Tutorial");
    chain = root->AddComponent<tutorialLevel>();
    fingers = root->AddComponent<tutorialLevel2>();
    roots.push_back(std::move(root));
  };
  missiontest::World w = dialoguetest::BuildWorldWithDialogue(e, story, d, o);
  coreLink<tutorialLink>::Provide(tutorialLevel::live);
  e.Tick(missiontest::kFrame);
  d.controller->startDialouges();
  e.Tick(missiontest::kFrame);
  // Both checks make sure the first line is still incomplete. Had it finished typing, the skip
  // would prove nothing about interrupting it.
  ASSERT_TRUE(d.controller->vImpTextFlowing);
  ASSERT_NE(d.line->text, first);
  const int before = d.controller->indexTempD;
  fingers->SkipStep();
  EXPECT_EQ(chain->hand, 1);
  // The second line starts at once instead of the first being fast-forwarded.
  EXPECT_EQ(d.controller->indexTempD, before + 1);
  EXPECT_EQ(d.speaker->text, "Max:");
  EXPECT_TRUE(d.controller->vImpTextFlowing);
  // The flag is static and outlives this test, so it is reset here to keep a running conversation
  // from leaking into the next test.
  conversationLink::dialouge_runnin = false;
}

}  // namespace
}  // namespace campus
