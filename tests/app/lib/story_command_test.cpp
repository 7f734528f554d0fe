// `campus story export` and `campus story show` on the bundled game and on damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/lib/story_command.h"

namespace {

// The process id in the name keeps test runs in parallel processes from overwriting each other's
// files. Nothing is created here, so a test removes what it writes.
std::filesystem::path TempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("campus-story-cmd-" + std::to_string(::getpid()) + "-" + name);
}

TEST(StoryCommandTest, ExportsTheBundledStoryAndShowsItBack) {
  const std::filesystem::path file = TempFile("Data.dat");
  std::ostringstream out, err;
  // A fatal check, since the show command below reads the very file this export wrote.
  ASSERT_EQ(campus::app::RunStoryExport("content/campus", file.string(), out, err), 0) << err.str();
  EXPECT_NE(out.str().find("wrote " + file.string() + ": "), std::string::npos) << out.str();

  std::ostringstream shown, showErr;
  ASSERT_EQ(campus::app::RunStoryShow(file.string(), shown, showErr), 0) << showErr.str();
  const std::string text = shown.str();
  EXPECT_NE(text.find("mission 1: "), std::string::npos) << text;
  EXPECT_NE(text.find("  conversation 1"), std::string::npos) << text;
  EXPECT_NE(text.find("    seniorGirl1: "), std::string::npos) << "Dana speaks in the first mission\n" << text;
  std::filesystem::remove(file);
}

TEST(StoryCommandTest, DamagedOrMissingFilesReportWhereTheyFail) {
  const std::filesystem::path file = TempFile("bad.dat");
  // The length 6 is given because the literal contains NUL bytes; built from a bare pointer the
  // string would end at the first one and be empty. The stream is a temporary, closed at the end
  // of the statement, so the bytes are on disk before the show command opens the file.
  std::ofstream(file, std::ios::binary) << std::string("\0\1\0\0\0\xff", 6);
  std::ostringstream out, err;
  EXPECT_EQ(campus::app::RunStoryShow(file.string(), out, err), 1);
  EXPECT_NE(err.str().find(file.string() + ": offset "), std::string::npos) << err.str();
  std::filesystem::remove(file);

  std::ostringstream out2, err2;
  EXPECT_EQ(campus::app::RunStoryExport("no/such/game", TempFile("x.dat").string(), out2, err2), 1);
  EXPECT_NE(err2.str().find("campus story export: "), std::string::npos);
}

}  // namespace
