// Character customization: buying and selecting characters and hair styles, the colour pickers'
// persistence, the camera glide, the choice applied in the gameplay scene, the rewarded video and
// the face items.

#include <memory>

#include "game/core/gameController.h"
#include "game/economy/customization.h"
#include "game/economy/economy_fixture.h"
#include "game/economy/inventory.h"
#include "game/player/playerGameManager.h"
#include "platform/engine/statics.h"

using namespace campus;
using namespace economytest;

namespace {

// Expected label colours, compared exactly with what the screen writes. Blue goes with EQUIPED,
// yellow with SELECT and with the amount taken, green with a price the cash covers, and red with
// one it does not or with Not Enough. White is the colour of an outfit label that is not
// highlighted.
constexpr Color kYellow{1, 0.92f, 0.016f, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kWhite{1, 1, 1, 1};

// Plain pointers into the node tree, which the engine holds once the roots are attached. They stay
// usable only while that engine lives and the /Custom node has not been destroyed, so a relaunch
// has to build a new Screen.
struct Screen {
  Cha_Customization_Script* cus = nullptr;
  SceneNode* root = nullptr;
  std::vector<SceneNode*> players;
  SceneNode* holder = nullptr;
  std::vector<TextLabel*> hairLabels, outfitLabels;
  TextLabel* hairText = nullptr;
  TextLabel* charText = nullptr;
  TextLabel* ded = nullptr;
  TextLabel* cash = nullptr;
  ColorPicker* outfit = nullptr;
  ColorPicker* hair = nullptr;
  SceneNode* camera = nullptr;
  SceneNode* view = nullptr;
};

// The screen with three characters, one hair holder of eleven styles and two pickers; it opens
// (is enabled) when `open` is set.
Screen BuildScreen(Engine& e, bool open = true) {
  Screen s;
  auto root = e.CreateDetached("Custom");
  // The root is switched off before the component is added, so enabling happens only after every
  // reference below is filled in. Without this, the opening logic could run on half-wired lists.
  root->SetActive(false);
  s.root = root.get();
  s.cus = root->AddComponent<Cha_Customization_Script>();
  s.cus->Txt_Color = {1, 0.5f, 0, 1};
  // Players and Outfit_Text run in parallel: the number given to PlayerSet picks the same position
  // in both.
  for (int i = 0; i < 3; ++i) {
    s.players.push_back(Child(root.get(), "Char" + std::to_string(i)));
    s.cus->Players.emplace_back(s.players.back());
    s.outfitLabels.push_back(Label(root.get(), "Outfit" + std::to_string(i)));
    s.cus->Outfit_Text.emplace_back(s.outfitLabels.back());
  }
  s.holder = Child(root.get(), "Hair");
  s.cus->Hairs = {Ref<SceneNode>(s.holder)};
  // The holder's child order, Hair_Text and Hairs_Material must line up, because HairSet(5) is
  // expected to show child 5, highlight label 5 and hand material 5 to the hair picker.
  for (int h = 0; h < 11; ++h) {
    Child(s.holder, "Style" + std::to_string(h));
    s.hairLabels.push_back(Label(root.get(), "HairLabel" + std::to_string(h)));
    s.cus->Hair_Text.emplace_back(s.hairLabels.back());
    s.cus->Hairs_Material.emplace_back(e.assets.Add<Material>("hair" + std::to_string(h)));
  }
  s.outfit = Child(root.get(), "OutfitPicker")->AddComponent<ColorPicker>();
  s.outfit->colorId = 1;
  // The material's name is part of the storage key. Colour id 1 with the material "uniform" is
  // saved under "1Statusuniform", so renaming it here breaks the persistence tests.
  s.outfit->material = e.assets.Add<Material>("uniform");
  s.outfit->defaultColor = {0, 0, 1, 1};
  // This picker gets no material here: choosing a style supplies one, so its key changes with the
  // style, as in "2Statushair10". With alpha on, its text has eight hex digits instead of six.
  s.hair = Child(root.get(), "HairPicker")->AddComponent<ColorPicker>();
  s.hair->colorId = 2;
  s.hair->alpha = true;
  s.hair->defaultColor = {1, 1, 1, 1};
  s.cus->colorPicker1 = s.cus->_HexColor1 = s.outfit;
  s.cus->colorPicker2 = s.cus->_HexColor2 = s.hair;
  s.hairText = Label(root.get(), "HairState");
  s.charText = Label(root.get(), "CharState");
  s.ded = Label(root.get(), "Ded");
  // The deduction label starts hidden, so finding it shown later proves that a button press
  // brought it up.
  s.ded->node()->SetActive(false);
  s.cash = Label(root.get(), "Cash");
  s.cus->HairText = s.hairText;
  s.cus->CharText = s.charText;
  s.cus->DedText = s.ded;
  s.cus->CashText = s.cash;
  s.camera = Child(root.get(), "Camera");
  s.view = Child(root.get(), "View");
  // The target is 10 units from the camera along x, which gives the glide test easy numbers to
  // check.
  s.view->SetPosition({10, 0, 0});
  s.cus->_Camera = s.camera;
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(root));
  // Ownership has moved to the engine by now and the local root pointer is empty, so the line
  // after this one has to go through s.root.
  e.AttachRoots(std::move(roots));
  if (open) s.root->SetActive(true);
  return s;
}

void ExpectLabel(const TextLabel* label, const std::string& text, Color color) {
  EXPECT_EQ(label->text, text);
  EXPECT_EQ(label->color, color);
}

// Returns the index of the one active child, -1 when none is active and -2 when several are. The
// first active child replaces -1 with its index; a second turns that into -2, and further ones
// keep it there. It reads each child's own switch, so it also works for a holder under a hidden
// character.
int shownStyle(const SceneNode* holder) {
  int shown = -1;
  for (int i = 0; i < holder->childCount(); ++i)
    if (holder->GetChild(i)->activeSelf()) shown = shown == -1 ? i : -2;
  return shown;
}

class CustomizationTest : public EconomyTest {};

}  // namespace

TEST_F(CustomizationTest, AFreshInstallShowsCharacterZeroAndHairZeroEquipped) {
  // The cash is stored before the screen is built because the cash label is expected to be filled
  // in on opening.
  playerPrefz::setCash(200);
  Screen s = BuildScreen(e);
  EXPECT_EQ(Cha_Customization_Script::Cus_Script->Get(), s.cus);
  EXPECT_EQ(s.cash->text, "200");
  ExpectLabel(s.hairText, "EQUIPED", kBlue);
  ExpectLabel(s.charText, "EQUIPED", kBlue);
  EXPECT_EQ(shownStyle(s.holder), 0);
  EXPECT_TRUE(Shown(s.players[0]));
  EXPECT_FALSE(Shown(s.players[1]));
  // Label 0 is never highlighted; the hair label of the shown style is.
  EXPECT_EQ(s.outfitLabels[0]->color, kWhite);
  EXPECT_EQ(s.hairLabels[0]->color, s.cus->Txt_Color);
  // Cash is exactly 200 here, so a green price shows that having just enough counts as affordable.
  s.cus->HairSet(5);
  ExpectLabel(s.hairText, "BUY: 200", kGreen);
  EXPECT_EQ(s.hair->material.Get(), s.cus->Hairs_Material[5].Get());
  // One less than the price. The cash is changed behind the open screen, so the red text shows
  // that PlayerSet reads the stored cash again when it is called.
  playerPrefz::setCash(199);
  s.cus->PlayerSet(2);
  ExpectLabel(s.charText, "BUY: 200", kRed);
  EXPECT_EQ(s.outfitLabels[2]->color, s.cus->Txt_Color);
  EXPECT_TRUE(Shown(s.players[2]));
  EXPECT_FALSE(Shown(s.players[0]));
}

TEST_F(CustomizationTest, BuyingWithExactlyEnoughOneShortAndNoCash) {
  struct Case {
    int cash;
    bool bought;
  };
  for (const Case c : {Case{200, true}, Case{199, false}, Case{0, false}}) {
    SCOPED_TRACE(c.cash);
    // Class-level state would otherwise carry over from the previous round, so it is cleared
    // before the new engine exists. playerPrefz takes no engine argument, yet its writes are
    // expected in the store of the engine created last, which is why the checks read fresh and not
    // the fixture's engine.
    ResetAllStatics();
    Engine fresh;
    playerPrefz::setCash(c.cash);
    Screen s = BuildScreen(fresh);
    s.cus->HairSet(7);
    s.cus->BuyHair();
    // The label appears on success and on refusal alike; only its text and colour tell the two
    // apart.
    EXPECT_TRUE(Shown(s.ded->node()));
    if (c.bought) {
      ExpectLabel(s.ded, "-200", kYellow);
      EXPECT_EQ(fresh.Store().GetInt("CASH"), 0);
      EXPECT_EQ(fresh.Store().GetInt("Hair7Status"), 1);
      EXPECT_EQ(fresh.Store().GetInt("HairSel"), 7);
      EXPECT_EQ(s.cash->text, "0");
      ExpectLabel(s.hairText, "EQUIPED", kBlue);
    } else {
      ExpectLabel(s.ded, "Not Enough", kRed);
      EXPECT_EQ(fresh.Store().GetInt("CASH"), c.cash);
      // HasKey is used because a refused purchase must leave the keys unwritten, which is stricter
      // than leaving them at zero.
      EXPECT_FALSE(fresh.Store().HasKey("Hair7Status"));
      EXPECT_FALSE(fresh.Store().HasKey("HairSel"));
    }
  }
}

TEST_F(CustomizationTest, OwnedOptionsAreSelectedWithoutChargingAndOptionZeroIsBoughtWhenPressedFirst) {
  playerPrefz::setCash(1000);
  // A status of 1 means owned. It is written straight to the store, so the character becomes owned
  // without any cash being spent.
  e.Store().SetInt("Player1Status", 1);
  Screen s = BuildScreen(e);
  s.cus->PlayerSet(1);
  ExpectLabel(s.charText, "SELECT", kYellow);
  s.cus->BuyPlayer();
  EXPECT_EQ(e.Store().GetInt("PlayerSel"), 1);
  EXPECT_EQ(e.Store().GetInt("CASH"), 1000);
  ExpectLabel(s.charText, "EQUIPED", kBlue);
  // Character 0 was never bought: its button buys it for 200, then keeps it selected.
  s.cus->PlayerSet(0);
  ExpectLabel(s.charText, "BUY: 200", kGreen);
  // Character 0 can be the selected one without being owned, so the button still charges: 1000 -
  // 200 leaves 800. The selection then goes from 1 back to 0.
  s.cus->BuyPlayer();
  EXPECT_EQ(e.Store().GetInt("CASH"), 800);
  EXPECT_EQ(e.Store().GetInt("Player0Status"), 1);
  EXPECT_EQ(e.Store().GetInt("PlayerSel"), 0);
  // A status other than owned or not owned does nothing.
  e.Store().SetInt("Player2Status", 5);
  // With status 5 neither the buying nor the selecting branch applies, so both the selection and
  // the 800 in cash stay as they were.
  s.cus->PlayerSet(2);
  s.cus->BuyPlayer();
  EXPECT_EQ(e.Store().GetInt("PlayerSel"), 0);
  EXPECT_EQ(e.Store().GetInt("CASH"), 800);
}

TEST_F(CustomizationTest, PurchasesSelectionAndColoursSurviveARelaunch) {
  // Enough for the two purchases of 200 below, leaving the 200 that is checked after the relaunch.
  playerPrefz::setCash(600);
  {
    Screen s = BuildScreen(e);
    s.cus->PlayerSet(2);
    s.cus->BuyPlayer();
    // The style is chosen before its colour is saved, because the choice gives the hair picker the
    // material whose name goes into the key. Style 10 is also the last one, which covers the upper
    // end of the list.
    s.cus->HairSet(10);
    s.cus->BuyHair();
    s.outfit->SetHex("#FF0000");
    // SetHex changes only the picker; SaveColor on the component beside it is what writes the text
    // to the store.
    s.outfit->node()->AddComponent<colorPickerPrefs>()->SaveColor();
    s.hair->SetHex("#00FF0080");
    s.hair->node()->AddComponent<colorPickerPrefs>()->SaveColor();
    // One interstitial for each of the two purchases.
    EXPECT_EQ(rec.count("interstitial:Location1"), 2);
  }
  EXPECT_EQ(e.Store().GetString("1Statusuniform"), "#FF0000");
  EXPECT_EQ(e.Store().GetString("2Statushair10"), "#00FF0080");
  // The relaunch keeps the engine and its store but drops the nodes and the class-level state. The
  // old tree goes first, so the new screen does not share the path /Custom with it, and whatever
  // the new screen shows must come from the store.
  e.DestroyImmediate(e.FindNode("/Custom"));
  ResetAllStatics();
  Screen s = BuildScreen(e);
  EXPECT_EQ(s.cus->CurPlayer, 2);
  EXPECT_EQ(s.cus->CurHair, 10);
  ExpectLabel(s.charText, "EQUIPED", kBlue);
  EXPECT_EQ(shownStyle(s.holder), 10);
  EXPECT_EQ(s.outfit->color, (Color{1, 0, 0, 1}));
  // BuildScreen made a new "uniform" material, so red here means the stored colour was applied to
  // it on opening and is not left over from the first screen.
  EXPECT_EQ(s.outfit->material->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(s.hair->hex, "#00FF0080");
  EXPECT_EQ(e.Store().GetInt("CASH"), 200);
}

TEST_F(CustomizationTest, ColourPersistenceDefaultsBackAndUnreadableText) {
  Screen s = BuildScreen(e);
  // Nothing stored: the default colour, as text of the picker's own form.
  EXPECT_EQ(s.cus->GetColor(1), "#0000FF");
  EXPECT_EQ(s.cus->GetColor(2), "#FFFFFFFF");
  // No picker has id 7, and the answer is opaque white with alpha digits instead of a failure.
  EXPECT_EQ(s.cus->GetColor(7), "#FFFFFFFF");
  auto* prefs = s.outfit->node()->AddComponent<colorPickerPrefs>();
  s.outfit->SetHex("#123456");
  // Back drops an unsaved edit by returning to the stored colour, or to the default when nothing
  // is stored, as is the case here.
  prefs->Back();
  EXPECT_EQ(s.outfit->hex, "#0000FF");
  s.outfit->SetHex("#123456");
  prefs->SaveColor();
  // DefaultColor also writes to the store: it replaces the #123456 saved just before, where Back
  // would have brought that colour back.
  prefs->DefaultColor();
  EXPECT_EQ(e.Store().GetString("1Statusuniform"), "#0000FF");
  EXPECT_EQ(s.outfit->material->color, s.outfit->defaultColor);
  // Five digits fit neither the six-digit nor the eight-digit form. The log is cleared next, so
  // the format message can only come from the Back call that follows.
  e.Store().SetString("1Statusuniform", "#12345");
  Log::Clear();
  prefs->Back();
  EXPECT_EQ(s.outfit->hex, "#0000FF");
  EXPECT_TRUE(Log::Contains(kHexFormatMessage));
}

TEST_F(CustomizationTest, TheCameraGlidesFivePercentOfTheRemainingWayEachFrame) {
  Screen s = BuildScreen(e);
  s.cus->CameraMove(s.view);
  RunFrames(e, 1);
  // The first frame covers 5% of 10, reaching 0.5. The second covers 5% of the remaining 9.5,
  // which is 0.475, and reaches 0.975. The steps keep shrinking, so the camera nears the target
  // without overshooting it.
  EXPECT_NEAR(s.camera->position().x, 0.5f, 1e-4);
  RunFrames(e, 1);
  EXPECT_NEAR(s.camera->position().x, 0.975f, 1e-4);
}

TEST_F(CustomizationTest, TheChosenCharacterWithItsHairBecomesThePlayerEverywhere) {
  e.Store().SetInt("PlayerSel", 1);
  e.Store().SetInt("HairSel", 4);
  auto world = e.CreateDetached("World");
  auto* game = world->AddComponent<Gameplay_Cus_Player>();
  auto* level = world->AddComponent<gameController>();
  // These three nodes start switched off, so each later check that one is shown proves the
  // component switched it on.
  SceneNode* all = Child(world.get(), "Characters", false);
  SceneNode* dead = Child(world.get(), "Dead", false);
  SceneNode* env = Child(world.get(), "Env", false);
  auto* compass = Child(world.get(), "Compass")->AddComponent<CompassTarget>();
  auto* manager = Child(world.get(), "Bridge")->AddComponent<playerGameManager>();
  std::vector<SceneNode*> characters;
  std::vector<SceneNode*> holders;
  for (int i = 0; i < 3; ++i) {
    SceneNode* c = Child(all, "Char" + std::to_string(i));
    // Each character carries its own inventory component, because the bridge's pit must end up
    // pointing at the one on the chosen character.
    c->AddComponent<playerInventoryThings>();
    characters.push_back(c);
    // Here every character has its own hair holder, and _Players and _Hairs are filled in the same
    // order.
    holders.push_back(Child(c, "Hair"));
    for (int h = 0; h < 11; ++h) Child(holders.back(), "Style" + std::to_string(h));
    game->_Players.emplace_back(c);
    game->_Hairs.emplace_back(holders.back());
  }
  game->AllCharacters = all;
  game->DeadController = dead;
  game->env = env;
  game->Compass = compass;
  game->Manager = manager;
  game->Controller_Main = level;
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(world));
  e.AttachRoots(std::move(roots));
  // The environment is shown as soon as the tree is attached, before ActiveCutome is called and
  // before any frame runs.
  EXPECT_TRUE(Shown(env));

  game->ActiveCutome();
  EXPECT_TRUE(Log::Contains("Call"));
  EXPECT_TRUE(Shown(all));
  EXPECT_TRUE(Shown(dead));
  EXPECT_FALSE(Shown(characters[0]));
  EXPECT_TRUE(Shown(characters[1]));
  // The style is applied to every holder, including those of the hidden characters.
  for (SceneNode* holder : holders) EXPECT_EQ(shownStyle(holder), 4);
  // The compass, the bridge and the level controller each keep their own reference to the player.
  // All must point to the same character, or they would follow a hidden one.
  EXPECT_EQ(compass->target.Get(), characters[1]);
  EXPECT_EQ(manager->currentPlayer.Get(), characters[1]);
  EXPECT_EQ(manager->pit.Get(), characters[1]->GetComponent<playerInventoryThings>());
  EXPECT_EQ(level->currentPlayer.Get(), characters[1]);
}

TEST_F(CustomizationTest, AWatchedRewardedVideoPaysOneHundredAndAClosedOneNothing) {
  auto root = e.CreateDetached("Video");
  auto* game = root->AddComponent<Gameplay_Cus_Player>();
  auto* cash = Label(root.get(), "Cash");
  game->CashTxt = cash;
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(root));
  e.AttachRoots(std::move(roots));
  // The recorder's initial state counts as a watched video, and the reward is paid within the
  // call: no frame runs before the cash is checked.
  game->watchVideo();
  EXPECT_EQ(rec.count("rewarded:MainMenuRewarded"), 1);
  EXPECT_EQ(e.Store().GetInt("CASH"), 100);
  EXPECT_EQ(cash->text, "100");
  // Neither of these two states is a completed video, so the total stays at the 100 from the first
  // call.
  for (const char* state : {"incentivized_result_failed", ""}) {
    rec.rewardedState = state;
    game->watchVideo();
  }
  EXPECT_EQ(e.Store().GetInt("CASH"), 100);
}

TEST_F(CustomizationTest, FaceItemsShowOwnedItemsInUse) {
  // Item numbers start at 1 and array positions at 0, so item 1 is items[0]. The setup covers
  // owned and in use, in use only, and owned only; just the first may be shown, so both conditions
  // have to hold.
  playerPrefz::unlockThisItem(1);
  playerPrefz::setThisItem(1, 1);
  playerPrefz::setThisItem(2, 1);  // in use but never bought
  playerPrefz::unlockThisItem(3);  // bought, not in use
  auto root = e.CreateDetached("Face");
  auto* face = root->AddComponent<FaceItems>();
  std::vector<SceneNode*> items;
  for (int k = 0; k < 3; ++k) {
    items.push_back(Child(root.get(), "Item" + std::to_string(k)));
    face->ItemsArray.emplace_back(items.back());
  }
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(root));
  e.AttachRoots(std::move(roots));
  // One frame has to pass before the items' visibility is checked.
  RunFrames(e, 1);
  EXPECT_TRUE(Shown(items[0]));
  EXPECT_FALSE(Shown(items[1]));
  EXPECT_FALSE(Shown(items[2]));
}
