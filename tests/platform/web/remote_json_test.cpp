/*
 * Checks that the remote JSON parser gives the same value as the nlohmann library for well-formed
 * text, and hands back a discarded value for text that is not JSON or that nests deeper than a
 * fixed limit. The two string builders make nesting of an exact depth, so the limit can be tried
 * on both sides.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/web/remote_json.h"

using campus::kMaxRemoteJsonDepth;
using campus::ParseRemoteJson;

namespace {

std::string NestedArrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The innermost value is the number 1, so two levels give {"a":{"a":1}} and the depth equals the
// number of objects.
std::string NestedObjects(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "{\"a\":";
  s += "1";
  for (int i = 0; i < levels; ++i) s += "}";
  return s;
}

}  // namespace

TEST(RemoteJson, ReadsDocumentsAndRefusesWhatIsNotJson) {
  EXPECT_EQ(ParseRemoteJson(R"({"Group2": ["com.a", 3, {"b": null}]})"),
            nlohmann::json::parse(R"({"Group2": ["com.a", 3, {"b": null}]})"));
  EXPECT_EQ(ParseRemoteJson("\"Group2\""), nlohmann::json("Group2"));
  for (const char* body : {"", "Group2", "{\"a\":", "[1,]", "<html>502 Bad Gateway</html>", "{} trailing"})
    EXPECT_TRUE(ParseRemoteJson(body).is_discarded()) << body;
}

TEST(RemoteJson, NestingUpToTheLimitIsReadAndBeyondItRefused) {
  struct Case {
    std::string body;
    bool read;
  };
  const Case cases[] = {
      {NestedArrays(kMaxRemoteJsonDepth), true},
      {NestedArrays(kMaxRemoteJsonDepth + 1), false},
      {NestedObjects(kMaxRemoteJsonDepth), true},
      {NestedObjects(kMaxRemoteJsonDepth + 1), false},
      // A body that nests without end, as a hostile server could send it.
      {NestedArrays(1 << 20), false},
      // A deep branch late in an otherwise plain document refuses all of it.
      {"{\"AnalyticsEnabled\": true, \"x\": " + NestedArrays(kMaxRemoteJsonDepth + 5) + "}", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!ParseRemoteJson(c.body).is_discarded(), c.read) << c.body.substr(0, 40) << "… (" << c.body.size() << ")";
  // What is read keeps its full depth.
  nlohmann::json deep = ParseRemoteJson(NestedArrays(kMaxRemoteJsonDepth));
  int levels = 0;
  const nlohmann::json* j = &deep;
  while (j->is_array()) {
    ++levels;
    // The innermost array is empty but still a level, so it is counted before the loop ends here;
    // it has no element to step into.
    if (j->empty()) break;
    j = &(*j)[0];
  }
  EXPECT_EQ(levels, kMaxRemoteJsonDepth);
}
