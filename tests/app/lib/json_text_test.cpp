// Numbers in messages and documentation read as written.

#include "app/lib/json_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace campus::app {
namespace {

TEST(JsonText, FloatsAreWrittenTheShortWay) {
  struct Case {
    // 0.1f widened to double is about 0.10000000149, yet must read "0.1", while 0.123456789012 is
    // no float's value and keeps all its digits.
    double value;
    const char* text;
  } cases[] = {{0.1f, "0.1"}, {1.0, "1"}, {0.1, "0.1"}, {1e-5f, "1e-05"}, {123456.5, "123456.5"}, {-2.25f, "-2.25"},
               {0.123456789012, "0.123456789012"}};
  for (auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

TEST(JsonText, FormatsNestedValuesOnOneLine) {
  json j = json::parse(R"({"a":[1,0.5,"x"],"b":null,"c":{"d":true}})");
  // Swaps the parsed 0.5 for a widened float, so the short form is checked inside nested values
  // too.
  j["a"][1] = static_cast<double>(0.1f);
  EXPECT_EQ(FormatJson(j), R"({"a": [1, 0.1, "x"], "b": null, "c": {"d": true}})");
}

}  // namespace
}  // namespace campus::app
