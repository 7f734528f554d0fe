#pragma once
// Character customization. Cha_Customization_Script is the menu's customization screen: it shows
// the character models and hair styles, sells each for 200 cash once, selects owned ones, restores
// and stores the two colour pickers' colours and glides the camera between viewpoints.
// Gameplay_Cus_Player applies the stored choice in the gameplay scene and points every system that
// acts for the player at the chosen character; it also pays for a watched rewarded video.
// FaceItems shows the face items the inventory marks in use. colorPickerPrefs holds the game's
// colour persistence added to the colour-picker package.

#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"
#include "platform/packages/color_picker.h"
#include "platform/packages/minimap.h"

/// The customization screen of the menu.
class Cha_Customization_Script : public campus::Component {
  CAMPUS_TYPE(Cha_Customization_Script, campus::Component)

 public:
  static constexpr int price = 200;
  /// Hair styles are children 0 to 10 of every hair holder.
  static constexpr int hairStyles = 11;
  /// Fraction of the remaining way the camera glides each frame.
  static constexpr float glide = 0.05f;

  /// The live screen, set each time it is enabled.
  static inline campus::Static<campus::Ref<Cha_Customization_Script>> Cus_Script{};

  campus::Color Txt_Color{1, 0.5f, 0, 1};
  std::vector<campus::Ref<campus::SceneNode>> Hairs;
  std::vector<campus::Ref<campus::SceneNode>> Players;
  std::vector<campus::Ref<campus::Material>> Hairs_Material;
  std::vector<campus::Ref<campus::TextLabel>> Hair_Text;
  std::vector<campus::Ref<campus::TextLabel>> Outfit_Text;
  /// The hex fields of the two pickers (the package keeps a picker's hex field on the picker).
  campus::Ref<campus::ColorPicker> _HexColor1;
  campus::Ref<campus::ColorPicker> _HexColor2;
  /// Picker 1 tints the outfit; picker 2 the material of the current hair style.
  campus::Ref<campus::ColorPicker> colorPicker1;
  campus::Ref<campus::ColorPicker> colorPicker2;
  campus::Ref<campus::NodeTransform> _Camera;
  campus::Ref<campus::NodeTransform> _pos;
  campus::Ref<campus::TextLabel> CashText;
  campus::Ref<campus::TextLabel> HairText;
  campus::Ref<campus::TextLabel> CharText;
  campus::Ref<campus::TextLabel> DedText;
  campus::Ref<campus::SoundEmitter> clickSound;
  int CurHair = 0;
  int CurPlayer = 0;
  std::string color_New;

  void Enabled() override;
  void Frame() override;

  void HairSet(int hair);
  void PlayerSet(int player);
  void BuyHair();
  void BuyPlayer();
  void CameraMove(campus::NodeTransform* pos);
  void Default();
  void ColorSet();
  /// Picker 1's (value 1) or picker 2's (value 2) stored colour; `color_New` otherwise.
  std::string GetColor(int value);
  void _HairsStatus();
  void _PlayerStatus();
  void CashDeduction(int cash);

 private:
  void status(const char* prefix, const char* selectedKey, int current, const campus::Ref<campus::TextLabel>& label);
  void buy(const char* prefix, const char* selectedKey, int current, const campus::Ref<campus::TextLabel>& label);
  void click();
};

/// Applies the stored character and hair in the gameplay scene.
class Gameplay_Cus_Player : public campus::Component {
  CAMPUS_TYPE(Gameplay_Cus_Player, campus::Component)

 public:
  static constexpr int videoReward = 100;
  static constexpr const char* videoPlacement = "MainMenuRewarded";

  campus::Ref<campus::SceneNode> AllCharacters;
  std::vector<campus::Ref<campus::SceneNode>> _Hairs;
  std::vector<campus::Ref<campus::SceneNode>> _Players;
  campus::Ref<campus::SceneNode> DeadController;
  campus::Ref<campus::SceneNode> env;
  campus::Ref<campus::TextLabel> CashTxt;
  campus::Ref<campus::CompassTarget> Compass;
  campus::Ref<campus::MapTarget> Map;
  /// The systems that act for the player: the character bridge, the dialogue controller, the
  /// level controller, the touch input mapping and the second tutorial. Each is repointed when it
  /// follows the player character; an absent one is skipped.
  campus::Ref<campus::Component> Manager;
  campus::Ref<campus::Component> myDialogue;
  campus::Ref<campus::Component> Controller_Main;
  campus::Ref<campus::Component> inputs;
  campus::Ref<campus::Component> level2;

  void Created() override;
  void Started() override;

  void ActiveCutome();
  void Custom_Hair_Active(int index);
  void Custom_Player_Active(int index);
  void watchVideo();
  void giveReward_ofVideo();
};

/// Face items on a character: entry k shows item k + 1 while it is owned and in use.
class FaceItems : public campus::Component {
  CAMPUS_TYPE(FaceItems, campus::Component)

 public:
  std::vector<campus::Ref<campus::SceneNode>> ItemsArray;
  void Started() override;
};

/// The game's colour persistence for a colour picker on the same node: each picker's colour is
/// stored under its colour id + "Status" + its material's name as "#RRGGBB" (or "#RRGGBBAA" when
/// the picker shows alpha). An enabled picker re-applies its stored colour.
class colorPickerPrefs : public campus::Component {
  CAMPUS_TYPE(colorPickerPrefs, campus::Component)

 public:
  static constexpr const char* savePlacement = "Location1";

  /// The store key of a picker.
  static std::string key(const campus::ColorPicker& picker);
  /// Stores `c` as the picker's colour.
  static void SetColor(const campus::ColorPicker& picker, campus::Color c);
  /// The stored text, or the picker's default colour as text.
  static std::string GetColor(const campus::ColorPicker& picker);
  /// Re-applies the stored colour through the hex field.
  static void reapply(campus::ColorPicker& picker);

  /// Scene-bound operations on the picker of this node.
  void SaveColor();
  void DefaultColor();
  void Back();

 private:
  campus::ColorPicker* picker() const;
};
