// Reading the screen of any game: panels are the parents of shown texts and buttons, a button
// is named by its label, world-space texts (signs, speech bubbles) count only near the player,
// and the characters around are listed with their state.

#include "app/lib/screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/packages/ai.h"
#include "platform/physics/colliders.h"

namespace campus::app {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

// Builds small scenes by hand in a bare Engine, without loading a game, then checks what
// ReadScreen finds in them and how FormatPanel and DescribeScreen put it into words. The helpers
// nest: Button uses Text for its label, and both use Ui, which puts the node on the UI layer. A
// Screen is a snapshot, so a test that changes the scene has to read it again. The tests after the
// fixture's own need no scene and check the wording functions on plain values.
class ScreenTest : public ::testing::Test {
 protected:
  // Must be the index of "UI" in the layer names set by the constructor. Counting from 0 that is
  // 5, and the empty name at index 3 has to stay for the count to be right.
  static constexpr int kUi = 5;
  ScreenTest() { engine.layerNames = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"}; }

  SceneNode* Ui(const std::string& name, SceneNode* parent = nullptr) {
    SceneNode* n = parent ? parent->CreateChild(name) : engine.CreateNode(name);
    n->layer = kUi;
    return n;
  }
  SceneNode* Text(const std::string& name, SceneNode* parent, const std::string& text) {
    SceneNode* n = Ui(name, parent);
    n->AddComponent<TextLabel>()->text = text;
    return n;
  }
  // Returns the widget instead of the node so that a test can switch it off in the same statement.
  // Without a label no child is made, and the button is then named after its node.
  ButtonWidget* Button(const std::string& name, SceneNode* parent, const std::string& label = "") {
    SceneNode* n = Ui(name, parent);
    auto* b = n->AddComponent<ButtonWidget>();
    if (!label.empty()) Text("Label", n, label);
    return b;
  }

  // GoogleTest creates a new fixture for each test, so no nodes carry over from one test to the
  // next.
  Engine engine;
};

TEST_F(ScreenTest, PanelsGatherTheShownTextsAndButtonsOfANode) {
  SceneNode* canvas = Ui("Canvas");
  Text("Goal", canvas, "Goal: reach the library");
  SceneNode* offer = Ui("MissionOffer", canvas);
  Text("Heading", offer, "New mission");
  Text("Title", offer, "Overdue");
  Text("RewardCaption", offer, "Reward:");
  Text("Reward", offer, "200");
  Text("Empty", offer, "");
  Button("Accept", offer, "Accept");
  Button("Decline", offer, "Not now")->interactable = false;
  Button("MoreGames", offer);
  SceneNode* hidden = Ui("MissionFailed", canvas);
  Text("Heading", hidden, "Mission failed");
  Button("Continue", hidden, "Continue");
  // Hides the panel together with its text and button, which is why only two panels are expected.
  hidden->SetActive(false);

  const Screen s = ReadScreen(engine);
  ASSERT_EQ(s.panels.size(), 2u);
  // The panel of a root node is titled Screen instead of by its name. The same happens to Shop and
  // Boot in later tests.
  EXPECT_EQ(FormatPanel(s.panels[0]), "Screen: Goal: reach the library");
  EXPECT_EQ(s.panels[1].path, "/Canvas/MissionOffer");
  // The caption ending in a colon is joined to the next text by a blank instead of a dot, giving
  // "Reward: 200". The empty text leaves no gap, the button that cannot be pressed is marked, and
  // MoreGames, having no label, is named from its node.
  EXPECT_EQ(FormatPanel(s.panels[1]),
            "Mission offer: New mission · Overdue · Reward: 200  [Accept] [Not now (greyed out)] [More games]");
  // The list keeps the greyed out button, so whoever uses it must check whether a button can be
  // pressed.
  EXPECT_THAT(s.Buttons(), ElementsAre(Field(&ScreenButton::path, "/Canvas/MissionOffer/Accept"),
                                       Field(&ScreenButton::path, "/Canvas/MissionOffer/Decline"),
                                       Field(&ScreenButton::path, "/Canvas/MissionOffer/MoreGames")));
  EXPECT_FALSE(s.hasPlayer);
  EXPECT_FALSE(s.dialogue.open);
}

// The two switches differ in effect: a disabled label disappears, while a disabled button stays in
// the list and is marked, still named by its enabled label.
TEST_F(ScreenTest, ADisabledLabelIsNotShownAndADisabledButtonIsGreyedOut) {
  SceneNode* canvas = Ui("Canvas");
  Text("Off", canvas, "hidden text")->GetComponent<TextLabel>()->SetEnabled(false);
  Button("Ghost", canvas, "Ghost")->SetEnabled(false);
  Button("Real", canvas, "Real");
  const Screen s = ReadScreen(engine);
  ASSERT_EQ(s.panels.size(), 1u);
  EXPECT_EQ(FormatPanel(s.panels[0]), "Screen: [Ghost (greyed out)] [Real]");
}

TEST_F(ScreenTest, FilledPicturesReadAsBarsWithTheirPercentage) {
  SceneNode* shop = Ui("Shop");
  Text("Name", shop, "Bat");
  // The fill is shown as a percentage and stops at the top: 0.6 reads as 60% and 1.4 as 100%.
  // Picture has a fill amount too but is not marked as filled, so it is left out.
  for (auto [name, fill] : {std::pair{"DamageBar", 0.6f}, {"StaminaBar", 1.4f}, {"Picture", 0.5f}}) {
    auto* image = Ui(name, shop)->AddComponent<ImageWidget>();
    image->fillAmount = fill;
    image->filled = std::string(name) != "Picture";
  }
  auto* hidden = Ui("HiddenBar", shop)->AddComponent<ImageWidget>();
  hidden->filled = true;
  // This one is marked as filled, so only being disabled keeps it out.
  hidden->SetEnabled(false);
  const Screen s = ReadScreen(engine);
  ASSERT_EQ(s.panels.size(), 1u);
  EXPECT_EQ(FormatPanel(s.panels[0]), "Screen: Bat · Damage bar: 60% · Stamina bar: 100%");
}

// The player stands at the origin, so the sign 5 m away is read and the one 50 m away is not. Text
// puts the signs themselves on the UI layer, but the nodes they hang under are not on it, and the
// texts count as part of the world.
TEST_F(ScreenTest, WorldTextsCountNearThePlayerAndNameTheirSpeaker) {
  SceneNode* player = engine.CreateNode("Player");
  player->tag = "Player";
  SceneNode* post = engine.CreateNode("Post");
  post->SetPosition({5, 0, 0});
  post->AddComponent<BoxCollider>()->isTrigger = true;
  Text("Sign", post, "Mission 2 starts here");
  SceneNode* far = engine.CreateNode("FarPost");
  far->SetPosition({50, 0, 0});
  far->AddComponent<BoxCollider>()->isTrigger = true;
  Text("Sign", far, "Too far to read");
  SceneNode* bully = engine.CreateNode("GateBully");
  bully->SetPosition({0, 0, -3});
  // The controller is what lists this node among the people and makes it the speaker of its
  // bubble. Post has none, so its sign has an empty speaker.
  auto* ai = bully->AddComponent<AIController>();
  Text("Bubble", bully, "Toll's five bucks");

  Screen s = ReadScreen(engine);
  EXPECT_TRUE(s.hasPlayer);
  EXPECT_FALSE(s.hasBody);
  EXPECT_TRUE(s.panels.empty()) << "texts standing in the world are not panels";
  EXPECT_THAT(s.worldTexts, ElementsAre(WorldText{"/Post/Sign", "", "Mission 2 starts here"},
                                        WorldText{"/GateBully/Bubble", "Gate bully", "Toll's five bucks"}));
  ASSERT_EQ(s.people.size(), 1u);
  EXPECT_EQ(s.people[0].name, "Gate bully");
  EXPECT_EQ(s.people[0].direction, "south");
  EXPECT_NEAR(s.people[0].distance, 3.f, 1e-4f);
  EXPECT_FALSE(s.people[0].hostile);

  ai->SetAgressive(true);
  // The character starts with 100, so the next reading shows 88.
  ai->ChangeHealth(-12);
  // The first reading does not follow the scene, so a second one is needed to see the change.
  s = ReadScreen(engine);
  EXPECT_TRUE(s.people[0].hostile);
  EXPECT_EQ(s.people[0].health, 88);
  EXPECT_THAT(DescribeScreen(s), ::testing::HasSubstr("Nearby: Gate bully (hostile, 88/100) 3 m south\n"));
}

TEST_F(ScreenTest, AReadingOfWhatIsShownLeavesOutTheWorldAroundThePlayer) {
  SceneNode* player = engine.CreateNode("Player");
  player->tag = "Player";
  // The controller also gives the player a body, which the player of the test before lacks. The
  // player's own node is still not listed among the people. Its health goes from 100 to 70.
  player->AddComponent<AIController>()->ChangeHealth(-30);  // a body with health
  SceneNode* bully = engine.CreateNode("GateBully");
  bully->SetPosition({0, 0, -3});
  bully->AddComponent<AIController>();
  Text("Bubble", bully, "Toll's five bucks");
  SceneNode* hud = Ui("Hud");
  Text("Goal", hud, "Find the marker");
  Button("Pause", hud, "Pause");

  const Screen all = ReadScreen(engine);
  const Screen shown = ReadScreen(engine, ScreenReach::Shown);
  ASSERT_EQ(all.people.size(), 1u);
  EXPECT_TRUE(shown.people.empty());
  // Strips the surroundings from a copy of the full reading and expects the same description as
  // from the narrow one. A new field about the surroundings that DescribeScreen prints would have
  // to be cleared here too.
  EXPECT_EQ(DescribeScreen(shown), DescribeScreen([&] {
              Screen s = all;
              s.people.clear(), s.things.clear(), s.nearestPlace.reset(), s.marker.reset(), s.objective.reset();
              s.escorted.reset();
              return s;
            }()));
  EXPECT_EQ(shown.panels.size(), 1u);
  // The bubble stays although its speaker is gone from the people, since it is a text that is
  // shown.
  EXPECT_EQ(shown.worldTexts.size(), 1u);
  EXPECT_TRUE(shown.hasPlayer && shown.hasBody);
  EXPECT_EQ(shown.health, 70);
}

TEST_F(ScreenTest, WithoutAPlayerTextsOffTheUiLayerAreOnScreen) {
  engine.CreateNode("Boot")->AddComponent<TextLabel>()->text = "Loading";
  const Screen s = ReadScreen(engine);
  ASSERT_EQ(s.panels.size(), 1u);
  EXPECT_EQ(FormatPanel(s.panels[0]), "Screen: Loading");
  // Without a player there is no status line either, just the panel.
  EXPECT_EQ(DescribeScreen(s), "Screen: Loading\n");
}

// A new word begins where a capital follows a small letter, at an underscore, or where a run of
// capitals ends: OpenHUDPanel gives Open, HUD and Panel. Words after the first lose their capital
// unless they are all capitals. The (Clone) ending is dropped as often as it occurs.
TEST(HumanizeTest, NodeNamesInWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"MissionComplete", "Mission complete"},
      {"DialogueBox", "Dialogue box"},
      {"HUD", "HUD"},
      {"Gate_bully", "Gate bully"},
      {"ratTrays", "Rat trays"},
      {"M01", "M01"},
      {"NotebookShelf", "Notebook shelf"},
      {"OpenHUDPanel", "Open HUD panel"},
      {"Milo(Clone)", "Milo"},
      {"Bully(Clone)(Clone)", "Bully"},
      {"", ""},
  };
  for (auto& [name, words] : cases) EXPECT_EQ(Humanize(name), words) << name;
}

// An offset need not lie exactly on an axis: 9 east and 30 north is about 17 degrees off north and
// still reads as north. A half metre each way is a distance of about 0.7, too close for a
// direction.
TEST(CompassTest, EightDirectionsWithZNorthAndXEast) {
  struct Case {
    float dx, dz;
    const char* direction;
  };
  const Case cases[] = {{0, 10, "north"},  {10, 10, "north-east"},   {10, 0, "east"},  {10, -10, "south-east"},
                        {0, -10, "south"}, {-10, -10, "south-west"}, {-10, 0, "west"}, {-10, 10, "north-west"},
                        {9, 30, "north"},  {0.5f, 0.5f, "here"}};
  for (const Case& c : cases)
    EXPECT_EQ(Compass(c.dx, c.dz, std::hypot(c.dx, c.dz)), c.direction) << c.dx << "," << c.dz;
}

TEST(CompassTest, ANonFiniteOffsetHasNoDirection) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The pairs give distances of nan, nan, infinity and infinity, so neither kind may slip through
  // to a compass point.
  for (auto [dx, dz] : {std::pair{nan, 0.f}, {0.f, nan}, {inf, 3.f}, {-inf, inf}}) {
    EXPECT_EQ(Compass(dx, dz, std::hypot(dx, dz)), "in no known direction") << dx << "," << dz;
  }
  // An unknown distance replaces the whole phrase, so the direction is not added after it.
  EXPECT_EQ(Whereabouts(PlaceView{.name = "Quad", .distance = nan, .direction = Compass(nan, 0, nan)}), "at an unknown distance");
}

TEST(DescribeScreenTest, StatusWhereaboutsPanelsAndDialogue) {
  // Filled in by hand, so this checks the wording alone. Stamina has no maximum to show, unlike
  // health, and the colon at the end of the speaker's name must not be doubled in the output.
  Screen s;
  s.hasPlayer = s.hasBody = true;
  s.mission = 3;
  s.missionTitle = "Overdue";
  s.inMission = true;
  s.cash = 250;
  s.health = 80;
  s.maxHealth = 100;
  s.stamina = 150;
  s.timer = "41";
  s.nearestPlace = PlaceView{"Library", 6, "west"};
  s.objective = PlaceView{"Library door", 3, "south"};
  s.panels.push_back(
      {"/Canvas", "HUD", {"Goal: reach the library before it closes"}, {{"Pause", "/Canvas/Pause", true}}});
  s.dialogue.open = true;
  s.dialogue.speaker = "Milo:";
  s.dialogue.line = "Hurry!";
  s.dialogue.buttons = {{"Next", "/Canvas/DialogueBox/Next", true}};
  EXPECT_EQ(DescribeScreen(s),
            "Mission 3 \"Overdue\": in progress · cash 250 · health 80/100 · stamina 150 · time left 41 s\n"
            "You are near Library (6 m west). Objective: Library door, 3 m south.\n"
            "HUD: Goal: reach the library before it closes  [Pause]\n"
            "Dialogue: Milo: \"Hurry!\"  [Next]\n");
  // A time scale of 0 adds the closing line about time, and typing adds a mark between the spoken
  // line and its buttons.
  s.timeScale = 0;
  s.dialogue.typing = true;
  EXPECT_THAT(DescribeScreen(s),
              ::testing::HasSubstr("Dialogue: Milo: \"Hurry!\" (typing)  [Next]\nTime stands still.\n"));
}

}  // namespace
}  // namespace campus::app
