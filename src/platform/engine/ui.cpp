/*
 * Lists the fields and operations of each widget for the type system, and defines the methods that
 * need more than an assignment. Press, SetValue and SetIsOn update the widget before raising its
 * event, so a handler reads the new state. Slider and Toggle return early when nothing changes, so
 * setting the current value again raises nothing.
 */
#include "platform/engine/ui.h"

#include <algorithm>

namespace campus {

CAMPUS_DEFINE_TYPE(TextLabel) {
  CAMPUS_FIELD(text);
  CAMPUS_FIELD(color);
  CAMPUS_OP(SetText);
}

CAMPUS_DEFINE_TYPE(ImageWidget) {
  CAMPUS_FIELD(sprite);
  CAMPUS_FIELD(filled);
  CAMPUS_FIELD(fillAmount);
  CAMPUS_FIELD(color);
  CAMPUS_OP(SetNativeSize);
}

CAMPUS_DEFINE_TYPE(ButtonWidget) {
  CAMPUS_FIELD(interactable);
  CAMPUS_FIELD(onClick);
  CAMPUS_OP(Press);
}

CAMPUS_DEFINE_TYPE(Slider) {
  CAMPUS_FIELD(value);
  CAMPUS_FIELD(minValue);
  CAMPUS_FIELD(maxValue);
  CAMPUS_FIELD(interactable);
  CAMPUS_FIELD(onValueChanged);
  CAMPUS_OP(SetValue);
}

CAMPUS_DEFINE_TYPE(UiRect) {
  CAMPUS_FIELD(anchorMin);
  CAMPUS_FIELD(anchorMax);
  CAMPUS_FIELD(pivot);
  CAMPUS_FIELD(anchoredPosition);
  CAMPUS_FIELD(sizeDelta);
}

void ImageWidget::SetNativeSize() {
  SpriteAsset* s = sprite.Get();
  if (!s) return;
  nativeSize = s->size;
  if (auto* rect = GetComponent<UiRect>()) rect->sizeDelta = s->size;
}

bool ButtonWidget::Press() {
  if (!interactable || !isActiveAndEnabled()) return false;
  ++pressCount;
  onClick.Invoke();
  return true;
}

void Slider::SetValue(float v) {
  // Ordering the bounds keeps std::clamp defined when they are reversed: with minValue 10 and
  // maxValue 0, a v of 12 becomes 10.
  float clamped = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (clamped == value) return;
  value = clamped;
  onValueChanged.Invoke(Arg(value));
}

CAMPUS_DEFINE_TYPE(Toggle) {
  CAMPUS_FIELD(isOn);
  CAMPUS_FIELD(interactable);
  CAMPUS_FIELD(onValueChanged);
  CAMPUS_OP(SetIsOn);
  CAMPUS_OP(Flip);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  onValueChanged.Invoke(Arg(isOn));
}

}  // namespace campus
