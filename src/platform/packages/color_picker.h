#pragma once
// The colour-picker package: a hue/saturation/value picker tinting a material, with a hex text
// field that shows the colour and takes typed colours.

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/packages/hooks.h"

namespace campus {

/// A colour picker. Its colour is kept in `color`, in `hue`/`saturation`/`value` and in the
/// hex field text `hex`, and applied to `material`. When enabled it starts from the material's
/// colour.
class ColorPicker : public Component {
  CAMPUS_TYPE(ColorPicker, Component)

 public:
  int colorId = 0;
  Ref<Material> material;
  Color defaultColor;
  /// Whether the hex field shows (and the picker edits) alpha.
  bool alpha = false;
  /// The hex field's text.
  std::string hex = "#FFFFFF";
  Color color;
  float hue = 0;         // degrees [0, 360)
  float saturation = 0;  // [0, 1]
  float value = 1;       // [0, 1]

  void SetColor(Color c);
  Color GetColor() const { return color; }
  /// The hex field's update-from-text: a colour in #RGB, #RGBA, #RRGGBB or #RRGGBBAA form (#
  /// optional) becomes the colour; any other text is logged and changes nothing. Returns
  /// whether it parsed.
  bool SetHex(const std::string& text);
  void SetHue(float h);
  void SetSaturation(float s);
  void SetValue(float v);
  /// Back to `defaultColor`.
  void ResetToDefault() { SetColor(defaultColor); }

  /// The hex field's colour-to-text: "#RRGGBB", or "#RRGGBBAA" with alpha, upper case.
  static std::string ColorToHex(const Color& c, bool withAlpha);
  static std::optional<Color> ParseHex(const std::string& text);

  /// Run after the colour changed / after the picker was enabled (the game's persistence).
  static HookId AddColorChangedHook(std::function<void(ColorPicker&)> hook);
  static HookId AddEnabledHook(std::function<void(ColorPicker&)> hook);
  static void RemoveHook(HookId id);

  void Enabled() override;

 private:
  void SetFromHsv();
  static HookList<ColorPicker&>& ChangedHooks();
  static HookList<ColorPicker&>& EnabledHooks();
};

/// The exact log line for a hex text that does not parse.
inline constexpr const char* kHexFormatMessage =
    "hex value is in the wrong format, valid formats are: #RGB, #RGBA, #RRGGBB and #RRGGBBAA (# is optional)";

}  // namespace campus
