// The colour picker: hex text in and out, sliders, the material it tints.

#include <optional>
#include <string>

#include "package_test_support.h"
#include "platform/packages/color_picker.h"

namespace pkgtest {
namespace {

using campus::Color;
using campus::ColorPicker;

// Covers the picker from plain text conversion up to a live component. The hex tests call static
// functions and need no engine; the fixture tests work on a picker in a node, whose setters keep
// its color, hex text and hue in step, tint an assigned material at once and call the hooks
// registered on the class. Text that does not parse leaves all of it as it was.
TEST(ColorPickerHex, ParsesTheFourFormsWithOrWithoutHash) {
  struct Case {
    const char* text;
    std::optional<Color> expected;
  };
  // Short forms double each digit, so alpha 8 becomes 88 hex, 136 of 255. Wrong lengths, letters
  // outside hex and blanks are rejected: "# FF000" has six characters after the hash and must not
  // pass as a number with a leading space.
  const Case cases[] = {
      {"#F00", Color{1, 0, 0, 1}},
      {"0F08", Color{0, 1, 0, 136 / 255.f}},
      {"#0000FF", Color{0, 0, 1, 1}},
      {"FF000080", Color{1, 0, 0, 128 / 255.f}},
      {"#12", std::nullopt},
      {"#GGHHII", std::nullopt},
      {"", std::nullopt},
      {"#FF00000", std::nullopt},
      {"# FF000", std::nullopt},
  };
  for (const Case& k : cases) {
    std::optional<Color> got = ColorPicker::ParseHex(k.text);
    ASSERT_EQ(got.has_value(), k.expected.has_value()) << k.text;
    if (!got) continue;
    EXPECT_NEAR(got->r, k.expected->r, 1e-4) << k.text;
    EXPECT_NEAR(got->g, k.expected->g, 1e-4) << k.text;
    EXPECT_NEAR(got->b, k.expected->b, 1e-4) << k.text;
    EXPECT_NEAR(got->a, k.expected->a, 1e-4) << k.text;
  }
}

TEST(ColorPickerHex, WritesUpperCaseWithAlphaOnlyWhenShown) {
  EXPECT_EQ(ColorPicker::ColorToHex({1, 0, 0, 1}, false), "#FF0000");
  EXPECT_EQ(ColorPicker::ColorToHex({1, 0, 0, 1}, true), "#FF0000FF");
  // 0.5 x 255 = 127.5 rounds to 128, hex 80; 0.25 gives 63.75, so 64, hex 40; 1.5 is limited to 1
  // and written FF.
  EXPECT_EQ(ColorPicker::ColorToHex({0.5f, 0.25f, 1.5f, 0}, true), "#8040FF00");
}

class ColorPickerTest : public PackageTest {
 protected:
  void SetUp() override {
    material = engine.assets.Add<campus::Material>("hair3");
    material->color = {0, 0, 1, 1};
    picker = engine.CreateNode("Picker")->AddComponent<ColorPicker>();
  }
  campus::Material* material = nullptr;
  ColorPicker* picker = nullptr;
};

TEST_F(ColorPickerTest, StartsFromItsMaterialWhenEnabledAndTintsIt) {
  picker->material = material;
  // The material was assigned after the component was added, so the picker is switched off and on
  // to make it read the colour.
  picker->SetEnabled(false);
  picker->SetEnabled(true);
  EXPECT_EQ(picker->hex, "#0000FF");
  EXPECT_NEAR(picker->hue, 240, 1e-3);
  ASSERT_TRUE(picker->SetHex("#FF0000"));
  EXPECT_EQ(material->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(picker->GetColor(), (Color{1, 0, 0, 1}));
}

TEST_F(ColorPickerTest, WrongHexIsLoggedAndChangesNothing) {
  picker->material = material;
  picker->SetColor({0, 1, 0, 1});
  const std::size_t before = campus::Log::Size();
  EXPECT_FALSE(picker->SetHex("#XYZ"));
  ASSERT_EQ(campus::Log::Size(), before + 1);
  EXPECT_EQ(campus::Log::Entries().back().message, campus::kHexFormatMessage);
  EXPECT_EQ(picker->GetColor(), (Color{0, 1, 0, 1}));
  EXPECT_EQ(picker->hex, "#00FF00");
}

TEST_F(ColorPickerTest, SlidersSetTheColourAndHooksSeeEveryChange) {
  int changes = 0;
  campus::HookId id = ColorPicker::AddColorChangedHook([&](ColorPicker&) { ++changes; });
  OnTearDown([id] { ColorPicker::RemoveHook(id); });
  picker->alpha = true;
  picker->SetColor({1, 0, 0, 1});
  picker->SetHue(120);
  EXPECT_NEAR(picker->color.g, 1, 1e-4);
  EXPECT_NEAR(picker->color.r, 0, 1e-4);
  picker->SetValue(0.5f);
  EXPECT_NEAR(picker->color.g, 0.5f, 1e-4);
  EXPECT_EQ(picker->hex, "#008000FF");
  // Hue cannot be derived from a grey, so the slider's own 120 must be kept rather than computed
  // back from the colour.
  picker->SetSaturation(0);
  EXPECT_NEAR(picker->hue, 120, 1e-4) << "a grey keeps the hue slider where it was";
  picker->defaultColor = {1, 1, 1, 1};
  picker->ResetToDefault();
  EXPECT_EQ(picker->hex, "#FFFFFFFF");
  // SetColor, SetHue, SetValue, SetSaturation and ResetToDefault count once each; writing
  // defaultColor does not.
  EXPECT_EQ(changes, 5);
}

}  // namespace
}  // namespace pkgtest
