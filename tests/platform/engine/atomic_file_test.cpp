// The atomic file write: the new contents arrive whole, and a failure at any step leaves the old
// file and no temporary file behind.

#include "platform/engine/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace campus {
namespace {

namespace fs = std::filesystem;

// Writes files through the atomic writer in a scratch folder and checks both the bytes that arrive
// and what is left after a failure. Each test starts from an empty folder and works on one target
// and its temporary neighbour. Failures are provoked through the file system itself, with a folder
// or a link placed where the writer wants a file, so the real error paths run. The device used for
// the full disk exists on Linux.
class AtomicFileTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Process id and test name keep runs going on at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("campus-atomic-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path Target() const { return folder_ / "Data.dat"; }
  // This must be the name the writer itself uses, since the failure cases put their obstacles
  // there.
  fs::path Temporary() const { return folder_ / "Data.dat.tmp"; }

  fs::path folder_;
};

TEST_F(AtomicFileTest, WritesANewFileAndReplacesAnOldOneWhole) {
  // The odd 17 bytes beyond 1 MiB make sure the size is no multiple of a usual block size.
  std::string big(1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
  // The result is empty on success and carries the failure otherwise, so false means the write
  // worked.
  ASSERT_FALSE(WriteFileAtomically(Target(), Bytes(big)));
  EXPECT_EQ(Read(Target()), big);
  EXPECT_FALSE(fs::exists(Temporary()));

  // Far shorter than the file it replaces, so any old tail left behind would show.
  ASSERT_FALSE(WriteFileAtomically(Target(), Bytes("short")));
  EXPECT_EQ(Read(Target()), "short");
  EXPECT_FALSE(fs::exists(Temporary()));

  ASSERT_FALSE(WriteFileAtomically(Target(), {}));
  EXPECT_TRUE(fs::exists(Target()));
  EXPECT_EQ(fs::file_size(Target()), 0u);
}

TEST_F(AtomicFileTest, AWholeFileIsReadAsItsBytesOrNotAtAll) {
  // The length is given because the text holds a zero byte, at which the constructor would
  // otherwise stop.
  const std::string bytes("a\0b\r\n\xff", 6);
  ASSERT_FALSE(WriteFileAtomically(Target(), Bytes(bytes)));
  std::string out = "old";
  ASSERT_TRUE(ReadWholeFile(Target(), out));
  EXPECT_EQ(out, bytes);
  // Nothing there, or a folder: false, and what the caller had is kept.
  out = "kept";
  EXPECT_FALSE(ReadWholeFile(folder_ / "missing.json", out));
  EXPECT_FALSE(ReadWholeFile(folder_, out));
  EXPECT_EQ(out, "kept");
}

TEST_F(AtomicFileTest, AFailedStepReportsWhatFailedAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    std::function<void(const AtomicFileTest&)> arrange;
    const char* reason;  // the start of the expected reason
    // True where the case itself put a folder under the temporary name, which the writer is not
    // expected to clear away.
    bool tmpIsLeftByTheCase;
  };
  const std::vector<Case> cases = {
      {"the temporary name is taken by a folder",
       [](const AtomicFileTest& t) { fs::create_directory(t.Temporary()); }, "cannot create", true},
      {"the disk is full",
       [](const AtomicFileTest& t) { fs::create_symlink("/dev/full", t.Temporary()); }, "cannot write", false},
      {"the target is a folder that holds files",
       [](const AtomicFileTest& t) {
         fs::remove(t.Target());
         fs::create_directory(t.Target());
         std::ofstream(t.Target() / "inside") << "x";
       },
       "cannot replace", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_FALSE(WriteFileAtomically(Target(), Bytes("old contents")));
    c.arrange(*this);
    // Asked after the arrangement, because one case turns the target into a folder and then there
    // are no old contents to compare.
    const bool targetIsFile = fs::is_regular_file(Target());

    auto failed = WriteFileAtomically(Target(), Bytes("new contents"));
    ASSERT_TRUE(failed);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(failed->reason.rfind(c.reason, 0), 0u) << failed->reason;
    EXPECT_NE(failed->reason.find(c.reason == std::string("cannot replace") ? Target().string()
                                                                               : Temporary().string()),
              std::string::npos)
        << failed->reason;
    if (targetIsFile) {
      EXPECT_EQ(Read(Target()), "old contents");
    }
    if (!c.tmpIsLeftByTheCase) {
      // The status is that of the name itself and not of what a link points to, so a link left
      // behind counts.
      EXPECT_FALSE(fs::exists(fs::symlink_status(Temporary()))) << "temporary file left";
    }
  }
}

TEST_F(AtomicFileTest, AMissingFolderIsReportedAndNothingIsCreated) {
  auto failed = WriteFileAtomically(folder_ / "absent" / "Data.dat", Bytes("x"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->reason.rfind("cannot create " + (folder_ / "absent" / "Data.dat.tmp").string() + ": ", 0), 0u)
      << failed->reason;
  EXPECT_EQ(failed->written, 0u);
  EXPECT_FALSE(fs::exists(folder_ / "absent"));
}

}  // namespace
}  // namespace campus
