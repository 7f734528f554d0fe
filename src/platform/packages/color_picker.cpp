/*
 * Keeps a colour's RGB, HSV, hex text and material in step. The setters all end in SetColor, which
 * derives the other forms and then calls the changed hooks; the hue, saturation and value setters
 * get there through SetFromHsv. Enabled takes the same path with the material's colour.
 */
#include "platform/packages/color_picker.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/color_space.hpp>

#include "platform/engine/log.h"

namespace campus {

CAMPUS_DEFINE_TYPE(ColorPicker) {
  CAMPUS_FIELD(colorId);
  CAMPUS_FIELD(material);
  CAMPUS_FIELD(defaultColor);
  CAMPUS_FIELD(alpha);
  CAMPUS_FIELD(hex);
  CAMPUS_FIELD(color);
  CAMPUS_FIELD(hue);
  CAMPUS_FIELD(saturation);
  CAMPUS_FIELD(value);
  CAMPUS_OP(SetColor);
  CAMPUS_OP(SetHex);
  CAMPUS_OP(SetHue);
  CAMPUS_OP(SetSaturation);
  CAMPUS_OP(SetValue);
  CAMPUS_OP(ResetToDefault);
}

HookList<ColorPicker&>& ColorPicker::ChangedHooks() {
  static HookList<ColorPicker&> hooks;
  return hooks;
}
HookList<ColorPicker&>& ColorPicker::EnabledHooks() {
  static HookList<ColorPicker&> hooks;
  return hooks;
}
HookId ColorPicker::AddColorChangedHook(std::function<void(ColorPicker&)> hook) { return ChangedHooks().Add(std::move(hook)); }
HookId ColorPicker::AddEnabledHook(std::function<void(ColorPicker&)> hook) { return EnabledHooks().Add(std::move(hook)); }
void ColorPicker::RemoveHook(HookId id) {
  ChangedHooks().Remove(id);
  EnabledHooks().Remove(id);
}

std::string ColorPicker::ColorToHex(const Color& c, bool withAlpha) {
  // Clamping keeps each channel to two digits, and rounding takes 0.5 to 128, written 80.
  auto byte = [](float f) { return static_cast<unsigned>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); };
  char buf[10];
  if (withAlpha) std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  else std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

std::optional<Color> ColorPicker::ParseHex(const std::string& text) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  const std::size_t n = s.size();
  // The length alone picks the form: 3 or 4 digits mean one per channel, 6 or 8 mean two. Without
  // an alpha part, alpha stays 1.
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  const std::size_t digits = n <= 4 ? 1 : 2;  // per channel
  float channels[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < n / digits; ++i) {
    unsigned v = 0;
    const char* first = s.data() + i * digits;
    auto r = std::from_chars(first, first + digits, v, 16);
    // from_chars stops quietly at the first character that isn't a hex digit, so the end pointer
    // is needed to reject text such as "1G".
    if (r.ec != std::errc() || r.ptr != first + digits) return std::nullopt;
    // For example A is 10, and 10 * 17 = 170, which is AA.
    if (digits == 1) v = v * 17;  // "F" is "FF"
    channels[i] = static_cast<float>(v) / 255.f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

void ColorPicker::SetColor(Color c) {
  color = c;
  const glm::vec3 hsv = glm::hsvColor(glm::vec3(c.r, c.g, c.b));
  hue = hsv.x;
  saturation = hsv.y;
  value = hsv.z;
  // With the alpha flag off the text omits alpha, but color still holds it.
  hex = ColorToHex(color, alpha);
  if (Material* m = material.Get()) m->color = color;
  // Called last, so hooks find color, HSV, hex and material already updated.
  ChangedHooks().Call(*this);
}

bool ColorPicker::SetHex(const std::string& text) {
  std::optional<Color> c = ParseHex(text);
  if (!c) {
    Log::Warning(kHexFormatMessage);
    return false;
  }
  SetColor(*c);
  return true;
}

void ColorPicker::SetFromHsv() {
  const glm::vec3 rgb = glm::rgbColor(glm::vec3(hue, saturation, value));
  // Copied first because SetColor recomputes all three from RGB. At value 0 the RGB is black, and
  // saturation would come back as 0.
  const float h = hue, s = saturation, v = value;
  SetColor(Color{rgb.r, rgb.g, rgb.b, color.a});
  // Keep the slider values as set: grey or black colours have no hue of their own.
  hue = h;
  saturation = s;
  value = v;
}

void ColorPicker::SetHue(float h) {
  // Wraps any finite angle into [0, 360): -30 becomes 330 and 360 becomes 0. The inner fmod can be
  // negative, hence the added turn.
  hue = std::fmod(std::fmod(h, 360.f) + 360.f, 360.f);
  SetFromHsv();
}

void ColorPicker::SetSaturation(float s) {
  saturation = std::clamp(s, 0.f, 1.f);
  SetFromHsv();
}

void ColorPicker::SetValue(float v) {
  value = std::clamp(v, 0.f, 1.f);
  SetFromHsv();
}

void ColorPicker::Enabled() {
  Ref<ColorPicker> self(this);
  // Runs the changed hooks ahead of the enabled ones; since a hook may destroy the picker, self is
  // tested next. Without a material the current colour stays.
  if (Material* m = material.Get()) SetColor(m->color);
  if (self) EnabledHooks().Call(*this);
}

}  // namespace campus
