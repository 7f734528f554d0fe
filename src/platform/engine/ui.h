#pragma once
// User-interface widgets: text labels, images with fill amounts, buttons, sliders, layout rects.

#include <string>

#include <glm/vec2.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_event.h"

namespace campus {

/// A text on screen.
class TextLabel final : public Component {
  CAMPUS_TYPE(TextLabel, Component)

 public:
  std::string text;
  Color color;
  void SetText(const std::string& t) { text = t; }
};

/// Sets the text of a label when there is one: an unset or destroyed reference does nothing.
inline void SetText(const Ref<TextLabel>& label, const std::string& text) {
  if (TextLabel* l = label.Get()) l->SetText(text);
}

/// A picture on screen, optionally filled only in part (radial or bar fills).
class ImageWidget final : public Component {
  CAMPUS_TYPE(ImageWidget, Component)

 public:
  Ref<SpriteAsset> sprite;
  /// Whether the picture is drawn only in part, as far as `fillAmount` (a bar or a radial fill).
  bool filled = false;
  float fillAmount = 1;
  Color color;
  glm::vec2 nativeSize{0.f};
  /// Sizes the node's layout rectangle to the sprite's pixel size.
  void SetNativeSize();
};

/// A pressable button; a press fires `onClick` when the button is interactable.
class ButtonWidget final : public Component {
  CAMPUS_TYPE(ButtonWidget, Component)

 public:
  bool interactable = true;
  SceneEvent onClick;
  /// A press by the user: fires onClick if interactable and active. Returns whether it fired.
  bool Press();
  int pressCount = 0;
};

/// A slider with a value between minValue and maxValue.
class Slider final : public Component {
  CAMPUS_TYPE(Slider, Component)

 public:
  float value = 0;
  float minValue = 0;
  float maxValue = 1;
  bool interactable = true;
  /// Raised with the new value (for its dynamic calls).
  SceneEvent onValueChanged;
  /// Sets the value (clamped to the range) and fires onValueChanged when it changed.
  void SetValue(float v);
  float normalizedValue() const { return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0; }
};

/// An on/off switch of the UI.
class Toggle final : public Component {
  CAMPUS_TYPE(Toggle, Component)

 public:
  bool isOn = false;
  bool interactable = true;
  /// Raised with the new state (for its dynamic calls).
  SceneEvent onValueChanged;
  /// Switches on or off and fires onValueChanged when it changed.
  void SetIsOn(bool on);
  /// A tap by the user: switches to the other state.
  void Flip() { SetIsOn(!isOn); }
};

/// The layout rectangle of a UI node.
class UiRect final : public Component {
  CAMPUS_TYPE(UiRect, Component)

 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.f};
  glm::vec2 sizeDelta{100.f};
};

}  // namespace campus
