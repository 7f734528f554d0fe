/*
 * Previews, sells and equips hair styles and outfits, applies the equipped ones in play, and
 * stores picker colours on the device. In the shop, HairSet and PlayerSet change only the preview;
 * buy takes the cash and stores the bought flag and the selection, and ActiveCutome later reads
 * the same selection keys for the gameplay models. Colours are keyed by picker id and material
 * name, and a hook puts the stored colour back on a picker when it is enabled. FaceItems depends
 * only on the item flags and counts in playerPrefz.
 */
#include "game/economy/customization.h"

#include <glm/gtc/quaternion.hpp>

#include "game/core/links/ads.h"
#include "game/core/links/player_character.h"
#include "game/core/playerPrefz.h"
#include "game/economy/economy_events.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

using campus::Color;
using campus::ColorPicker;
using campus::Ref;
using campus::SceneNode;
using campus::TextLabel;
using economy::childAt;
using campus::SetActive;

namespace {

constexpr Color white{1, 1, 1, 1};
constexpr Color yellow{1, 0.92f, 0.016f, 1};
constexpr Color green{0, 1, 0, 1};
constexpr Color red{1, 0, 0, 1};
constexpr Color blue{0, 0, 1, 1};

void setLabel(const Ref<TextLabel>& label, const std::string& text, Color color) {
  if (TextLabel* l = label.Get()) {
    l->SetText(text);
    l->color = color;
  }
}

void colourLabel(const std::vector<Ref<TextLabel>>& labels, int index, Color color) {
  if (const Ref<TextLabel>* label = economy::entryAt(labels, index))
    if (TextLabel* l = label->Get()) l->color = color;
}

void hideHairStyles(const std::vector<Ref<SceneNode>>& holders) {
  // Only the first hairStyles children of each holder are hidden; children after them keep their
  // state.
  for (const Ref<SceneNode>& holder : holders)
    for (int i = 0; i < Cha_Customization_Script::hairStyles; ++i) SetActive(childAt(holder.Get(), i), false);
}

void showHairStyle(const std::vector<Ref<SceneNode>>& holders, int style) {
  for (const Ref<SceneNode>& holder : holders) SetActive(childAt(holder.Get(), style), true);
}

campus::KeyValueStore& store() { return campus::Store(); }

// An enabled picker starts from its material's colour (the package does that) and then takes
// the colour stored for it.
const bool linked = [] {
  ColorPicker::AddEnabledHook([](ColorPicker& picker) { colorPickerPrefs::reapply(picker); });
  return true;
}();

}  // namespace

// --- Cha_Customization_Script ----------------------------------------------------------------

CAMPUS_DEFINE_TYPE(Cha_Customization_Script) {
  CAMPUS_FIELD(Txt_Color);
  CAMPUS_FIELD(Hairs);
  CAMPUS_FIELD(Players);
  CAMPUS_FIELD(Hairs_Material);
  CAMPUS_FIELD(Hair_Text);
  CAMPUS_FIELD(Outfit_Text);
  CAMPUS_FIELD(_HexColor1);
  CAMPUS_FIELD(_HexColor2);
  CAMPUS_FIELD(colorPicker1);
  CAMPUS_FIELD(colorPicker2);
  CAMPUS_FIELD(_Camera);
  CAMPUS_FIELD(_pos);
  CAMPUS_FIELD(CashText);
  CAMPUS_FIELD(HairText);
  CAMPUS_FIELD(CharText);
  CAMPUS_FIELD(DedText);
  CAMPUS_FIELD(clickSound);
  CAMPUS_FIELD(CurHair);
  CAMPUS_FIELD(CurPlayer);
  CAMPUS_FIELD(color_New);
  CAMPUS_OP(HairSet);
  CAMPUS_OP(PlayerSet);
  CAMPUS_OP(BuyHair);
  CAMPUS_OP(BuyPlayer);
  CAMPUS_OP(CameraMove);
  CAMPUS_OP(Default);
  CAMPUS_OP(ColorSet);
  CAMPUS_OP(GetColor);
  CAMPUS_OP(_HairsStatus);
  CAMPUS_OP(_PlayerStatus);
  CAMPUS_OP(CashDeduction);
}

void Cha_Customization_Script::Enabled() {
  Cus_Script = Ref<Cha_Customization_Script>(this);
  campus::SetText(CashText, std::to_string(playerPrefz::getCash()));
  // Must come before ColorSet: HairSet points colorPicker2 at the selected style's material, and
  // the stored colour is looked up by that material's name.
  Default();
  ColorSet();
}

void Cha_Customization_Script::Frame() {
  SceneNode* camera = _Camera.Get();
  const SceneNode* target = _pos.Get();
  if (!camera || !target) return;
  // Moves a fixed share of the remaining gap each frame, so the camera slows as it arrives. If
  // glide were 0.1, a gap of 10 would shrink to 9, then 8.1.
  camera->SetPosition(glm::mix(camera->position(), target->position(), glide));
  camera->SetRotation(glm::slerp(camera->rotation(), target->rotation(), glide));
}

void Cha_Customization_Script::click() {
  if (campus::SoundEmitter* sound = clickSound.Get()) sound->Play();
}

void Cha_Customization_Script::Default() {
  // Goes through the same calls as a tap, so the labels and status texts are refreshed too and the
  // click sound is played.
  HairSet(store().GetInt(progressKeys::hairSelected, 0));
  PlayerSet(store().GetInt(progressKeys::playerSelected, 0));
}

void Cha_Customization_Script::ColorSet() {
  if (ColorPicker* field = _HexColor1.Get()) field->SetHex(GetColor(1));
  if (ColorPicker* field = _HexColor2.Get()) field->SetHex(GetColor(2));
}

std::string Cha_Customization_Script::GetColor(int value) {
  // A value other than 1 or 2, or an empty picker, leaves color_New alone, and the colour read
  // last is returned again.
  const ColorPicker* picker = value == 1 ? colorPicker1.Get() : value == 2 ? colorPicker2.Get() : nullptr;
  if (picker) color_New = colorPickerPrefs::GetColor(*picker);
  return color_New;
}

// Previews a style without storing it; the selection on the device changes only in buy. All styles
// are hidden first so that one remains visible on each holder.
void Cha_Customization_Script::HairSet(int hair) {
  click();
  hideHairStyles(Hairs);
  for (const Ref<TextLabel>& label : Hair_Text)
    if (TextLabel* l = label.Get()) l->color = white;
  showHairStyle(Hairs, hair);
  // The picker follows the previewed style, so colours are edited and saved per hair material.
  // With no material found for the index, it keeps the one it had.
  if (ColorPicker* picker = colorPicker2.Get())
    if (const Ref<campus::Material>* material = economy::entryAt(Hairs_Material, hair)) picker->material = *material;
  colourLabel(Hair_Text, hair, Txt_Color);
  CurHair = hair;
  _HairsStatus();
}

void Cha_Customization_Script::PlayerSet(int player) {
  click();
  SetActive(Players, false);
  for (const Ref<TextLabel>& label : Outfit_Text)
    if (TextLabel* l = label.Get()) l->color = white;
  // Label 0 is never highlighted.
  if (player != 0) colourLabel(Outfit_Text, player, Txt_Color);
  if (const Ref<SceneNode>* model = economy::entryAt(Players, player)) SetActive(*model, true);
  // Set before the status call, which reads CurPlayer to choose the key and the text.
  CurPlayer = player;
  _PlayerStatus();
}

void Cha_Customization_Script::status(const char* prefix, const char* selectedKey, int current,
                                      const Ref<TextLabel>& label) {
  const int s = store().GetInt(progressKeys::bought(prefix, current), 0);
  if (s == 1) setLabel(label, "SELECT", yellow);
  else if (s == 0) setLabel(label, "BUY: " + std::to_string(price), playerPrefz::getCash() >= price ? green : red);
  // Tested last so that it overrides the texts above. On a new device the selection reads as 0, so
  // index 0 shows as equipped although its bought flag is 0.
  if (store().GetInt(selectedKey, 0) == current) setLabel(label, "EQUIPED", blue);
}

void Cha_Customization_Script::_HairsStatus() {
  status(progressKeys::hairPrefix, progressKeys::hairSelected, CurHair, HairText);
}

void Cha_Customization_Script::_PlayerStatus() {
  status(progressKeys::playerPrefix, progressKeys::playerSelected, CurPlayer, CharText);
}

void Cha_Customization_Script::buy(const char* prefix, const char* selectedKey, int current, const Ref<TextLabel>& label) {
  click();
  const std::string boughtKey = progressKeys::bought(prefix, current);
  const int s = store().GetInt(boughtKey, 0);
  // Bought flags here are exactly 0 or 1, unlike the 10 that playerPrefz writes for ownership;
  // with another value the button only clicks.
  if (s != 0 && s != 1) return;
  if (s == 0) {
    // Shown before the balance is tested, because both the refusal and the deduction are written
    // to this label.
    SetActive(DedText.Get() ? DedText->node() : nullptr, true);
    // A balance equal to the price is enough and leaves 0.
    if (playerPrefz::getCash() < price) {
      setLabel(DedText, "Not Enough", red);
      return;
    }
    setLabel(DedText, "-" + std::to_string(price), yellow);
    CashDeduction(price);
    store().SetInt(boughtKey, 1);
  }
  // Reached by a new purchase and by an item already owned, so buying also equips, and selecting
  // an owned item costs nothing.
  store().SetInt(selectedKey, current);
  status(prefix, selectedKey, current, label);
}

void Cha_Customization_Script::BuyHair() { buy(progressKeys::hairPrefix, progressKeys::hairSelected, CurHair, HairText); }

void Cha_Customization_Script::BuyPlayer() {
  buy(progressKeys::playerPrefix, progressKeys::playerSelected, CurPlayer, CharText);
}

// Only records the target; Frame does the moving over the following frames.
void Cha_Customization_Script::CameraMove(campus::NodeTransform* pos) { _pos = Ref<campus::NodeTransform>(pos); }

void Cha_Customization_Script::CashDeduction(int cash) {
  // The result is not needed: buy has already compared the balance with the price, and after a
  // refusal the label just shows the unchanged balance.
  playerPrefz::deductCash(cash);
  campus::SetText(CashText, std::to_string(playerPrefz::getCash()));
}

// --- Gameplay_Cus_Player ---------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(Gameplay_Cus_Player) {
  CAMPUS_FIELD(AllCharacters);
  CAMPUS_FIELD(_Hairs);
  CAMPUS_FIELD(_Players);
  CAMPUS_FIELD(DeadController);
  CAMPUS_FIELD(env);
  CAMPUS_FIELD(CashTxt);
  CAMPUS_FIELD(Compass);
  CAMPUS_FIELD(Map);
  CAMPUS_FIELD(Manager);
  CAMPUS_FIELD(myDialogue);
  CAMPUS_FIELD(Controller_Main);
  CAMPUS_FIELD(inputs);
  CAMPUS_FIELD(level2);
  CAMPUS_OP(ActiveCutome);
  CAMPUS_OP(Custom_Hair_Active);
  CAMPUS_OP(Custom_Player_Active);
  CAMPUS_OP(watchVideo);
  CAMPUS_OP(giveReward_ofVideo);
}

void Gameplay_Cus_Player::Created() { SetActive(env, true); }

// Repeats the activation from Created, so env is on again at start even if it was switched off in
// between.
void Gameplay_Cus_Player::Started() { SetActive(env, true); }

void Gameplay_Cus_Player::ActiveCutome() {
  Custom_Hair_Active(store().GetInt(progressKeys::hairSelected, 0));
  Custom_Player_Active(store().GetInt(progressKeys::playerSelected, 0));
  campus::Log::Info("Call");
}

void Gameplay_Cus_Player::Custom_Hair_Active(int index) {
  hideHairStyles(_Hairs);
  showHairStyle(_Hairs, index);
}

void Gameplay_Cus_Player::Custom_Player_Active(int index) {
  // All models go off before the chosen one comes on, so switching characters never leaves two of
  // them active.
  SetActive(_Players, false);
  SetActive(AllCharacters, true);
  const Ref<SceneNode>* chosen = economy::entryAt(_Players, index);
  SceneNode* character = chosen ? chosen->Get() : nullptr;
  SetActive(character, true);
  SetActive(DeadController, true);
  // Without a character the compass, the map and the systems below keep their previous target,
  // though AllCharacters and DeadController have already been switched on.
  if (!character) return;
  if (campus::CompassTarget* compass = Compass.Get()) compass->SetTarget(character);
  if (campus::MapTarget* map = Map.Get()) map->SetTarget(character);
  // The cast yields null for an empty field or for a component that does not implement
  // playerCharacterUser, and such an entry is skipped.
  for (const Ref<campus::Component>* system : {&Manager, &myDialogue, &Controller_Main, &inputs, &level2})
    if (auto* user = dynamic_cast<playerCharacterUser*>(system->Get())) user->usePlayerCharacter(character);
}

void Gameplay_Cus_Player::watchVideo() {
  adsLink* ads = coreLink<adsLink>::Find();
  if (!ads) return;
  // The callback may run after this component is gone, so it holds a reference that it checks
  // again instead of a raw pointer.
  const Ref<Gameplay_Cus_Player> self(this);
  ads->ShowRewardedVideo(videoPlacement, [self](const std::string& adState, const std::string&) {
    // Only a video reported as complete pays; every other state leaves the cash as it is.
    if (adState != "incentivized_result_complete") return;
    if (Gameplay_Cus_Player* me = self.Get()) me->giveReward_ofVideo();
  });
}

void Gameplay_Cus_Player::giveReward_ofVideo() {
  playerPrefz::addCash(videoReward);
  // The balance is read back instead of computed, since addCash stops at the int limit.
  campus::SetText(CashTxt, std::to_string(playerPrefz::getCash()));
}

// --- FaceItems -------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(FaceItems) { CAMPUS_FIELD(ItemsArray); }

void FaceItems::Started() {
  SetActive(ItemsArray, false);
  // Array slot k stands for item k + 1, so slot 0 shows item 1. An item appears only if it is both
  // unlocked and in stock, and this is decided once, at start.
  for (int k = 0; k < static_cast<int>(ItemsArray.size()); ++k)
    if (playerPrefz::itemIsUnlocked(k + 1) && playerPrefz::getThisItem(k + 1) > 0)
      SetActive(ItemsArray[static_cast<std::size_t>(k)], true);
}

// --- colorPickerPrefs ------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(colorPickerPrefs) {
  CAMPUS_OP(SaveColor);
  CAMPUS_OP(DefaultColor);
  CAMPUS_OP(Back);
}

std::string colorPickerPrefs::key(const ColorPicker& picker) {
  const campus::Material* material = picker.material.Get();
  // Id 2 with a material named "Hair" gives "2StatusHair"; with no material it is "2Status".
  // Pickers that share both id and material name therefore share one stored colour.
  return progressKeys::colour(std::to_string(picker.colorId), material ? material->name : std::string());
}

void colorPickerPrefs::SetColor(const ColorPicker& picker, Color c) {
  store().SetString(key(picker), ColorPicker::ColorToHex(c, picker.alpha));
}

std::string colorPickerPrefs::GetColor(const ColorPicker& picker) {
  // Until a colour has been saved under this key, the picker's default stands in, written in the
  // same hex form.
  return store().GetString(key(picker), ColorPicker::ColorToHex(picker.defaultColor, picker.alpha));
}

void colorPickerPrefs::reapply(ColorPicker& picker) { picker.SetHex(GetColor(picker)); }

ColorPicker* colorPickerPrefs::picker() const { return GetComponent<ColorPicker>(); }

void colorPickerPrefs::SaveColor() {
  ColorPicker* p = picker();
  if (!p) return;
  // Stored before the advert is requested, so the colour is kept whether or not an ad service is
  // linked.
  SetColor(*p, p->GetColor());
  services::interstitial(savePlacement);
}

void colorPickerPrefs::DefaultColor() {
  ColorPicker* p = picker();
  if (!p) return;
  p->SetColor(p->defaultColor);
  // The default replaces the saved colour in the store as well, so neither Back nor enabling the
  // picker again brings the old one back.
  SetColor(*p, p->defaultColor);
}

void colorPickerPrefs::Back() {
  // Drops unsaved edits by returning to the stored colour, or to the default if none was saved.
  if (ColorPicker* p = picker()) reapply(*p);
}
