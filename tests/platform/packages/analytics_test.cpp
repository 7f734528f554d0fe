// The headless analytics SDK: started configurations, received events, the JSON-lines file.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "package_test_support.h"
#include "platform/packages/analytics_sdk.h"

namespace pkgtest {
namespace {

using campus::AnalyticsSdk;
namespace fs = std::filesystem;

// Checks an SDK whose state is static: events go into an in-memory list and, once an output path
// is set, also into a file as lines of JSON. The records outlive a test and an engine relaunch, so
// the fixture clears them first and gives each test its own temporary folder. Tests log events,
// then compare the received list, the started configurations or the file read back through
// Lines(). Order matters: only events logged after SetOutputFile reach the file.
class AnalyticsTest : public PackageTest {
 protected:
  void SetUp() override {
    AnalyticsSdk::ClearRecords();
    dir = fs::temp_directory_path() / ("campus_analytics_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                      "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended before TearDown leaves its folder behind, and since output is appended, old
    // lines would spoil the counts.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The path is static and would outlive this fixture, so it is replaced before the folder it
    // points into is deleted.
    AnalyticsSdk::SetOutputFile({});
    fs::remove_all(dir);
    PackageTest::TearDown();
  }
  // A missing file gives an empty list, because the first getline fails. The newline that ends the
  // last record adds no empty line, so the size equals the number of records.
  static std::vector<std::string> Lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  fs::path dir;
};

TEST_F(AnalyticsTest, RecordsEveryEventWhetherStartedOrNot) {
  AnalyticsSdk::LogEvent("early");
  EXPECT_FALSE(AnalyticsSdk::Started());
  campus::AnalyticsStartOptions options;
  options.apiKey = "KEY1";
  options.logging = true;
  AnalyticsSdk::Start(options);
  EXPECT_TRUE(AnalyticsSdk::Started());
  AnalyticsSdk::LogEvent("Mission_3_Complete", {{"mission", 3}});
  AnalyticsSdk::LogEvent("plain", 7);  // a bare value is kept under "value"

  ASSERT_EQ(AnalyticsSdk::Received().size(), 3u);
  EXPECT_EQ(AnalyticsSdk::Received()[0].name, "early");
  // An event logged without parameters holds an empty object rather than null.
  EXPECT_EQ(AnalyticsSdk::Received()[0].params, campus::json::object());
  EXPECT_EQ(AnalyticsSdk::Received()[1].params["mission"], 3);
  EXPECT_EQ(AnalyticsSdk::Received()[2].params, campus::json::parse(R"({"value":7})"));
  ASSERT_EQ(AnalyticsSdk::StartedConfigurations().size(), 1u);
  // Parsed values are compared, so key order and spacing do not matter. crashReporting and
  // logLevel were not set above: their defaults are part of the result.
  EXPECT_EQ(campus::json::parse(AnalyticsSdk::StartedConfigurations()[0]),
            campus::json::parse(R"({"apiKey":"KEY1","crashReporting":true,"logging":true,"logLevel":2})"));
}

TEST_F(AnalyticsTest, WritesOneJsonObjectPerLineFlushedPerEvent) {
  const fs::path file = dir / "events.jsonl";
  AnalyticsSdk::LogEvent("before_output");
  AnalyticsSdk::SetOutputFile(file);
  AnalyticsSdk::LogEvent("GameLaunch_com.example.campus");
  std::vector<std::string> lines = Lines(file);  // on disk as soon as the call returns
  ASSERT_EQ(lines.size(), 1u);
  AnalyticsSdk::LogEvent("killed_public_jockeys_female", {{"team", "jockeys"}});
  lines = Lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(campus::json::parse(lines[0]), campus::json::parse(R"({"event":"GameLaunch_com.example.campus","params":{}})"));
  EXPECT_EQ(campus::json::parse(lines[1]),
            campus::json::parse(R"({"event":"killed_public_jockeys_female","params":{"team":"jockeys"}})"));

  // A second run appends.
  AnalyticsSdk::SetOutputFile(file);
  AnalyticsSdk::LogEvent("again");
  EXPECT_EQ(Lines(file).size(), 3u);
}

TEST_F(AnalyticsTest, UnwritableFileIsReportedOnceAndRecordingGoesOn) {
  const fs::path file = dir / "missing-folder" / "events.jsonl";
  AnalyticsSdk::SetOutputFile(file);
  // Taken after SetOutputFile, so the single new entry has to come from the two LogEvent calls.
  const std::size_t before = campus::Log::Size();
  AnalyticsSdk::LogEvent("a");
  AnalyticsSdk::LogEvent("b");
  ASSERT_EQ(campus::Log::Size(), before + 1);
  EXPECT_EQ(campus::Log::Entries().back().level, campus::LogLevel::Error);
  EXPECT_NE(campus::Log::Entries().back().message.find(file.string()), std::string::npos);
  EXPECT_EQ(AnalyticsSdk::Received().size(), 2u);
}

TEST_F(AnalyticsTest, InvalidTextIsWrittenWithoutFailing) {
  const fs::path file = dir / "events.jsonl";
  AnalyticsSdk::SetOutputFile(file);
  // The byte 0xff cannot occur in UTF-8. What replaces it is left open; the line only has to parse
  // as JSON.
  AnalyticsSdk::LogEvent(std::string("bad\xff") + "name");
  ASSERT_EQ(Lines(file).size(), 1u);
  EXPECT_TRUE(campus::json::accept(Lines(file)[0])) << Lines(file)[0];
}

TEST_F(AnalyticsTest, StartBelongsToTheProcessTheRecordsDoNot) {
  AnalyticsSdk::Start("config");
  AnalyticsSdk::LogEvent("x");
  std::string error;
  engine.Relaunch(&error);
  EXPECT_FALSE(AnalyticsSdk::Started());
  EXPECT_EQ(AnalyticsSdk::Received().size(), 1u);
  EXPECT_EQ(AnalyticsSdk::StartedConfigurations().size(), 1u);
}

}  // namespace
}  // namespace pkgtest
