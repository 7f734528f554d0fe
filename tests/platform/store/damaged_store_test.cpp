// Opening a store file that is damaged, foreign or unusable: the file is kept and the game goes on.

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>

#include "platform/store/key_value_store.h"
#include "platform/store/store_test_support.h"

namespace campus {
namespace {

using store_test::ReadBytes;
using store_test::WriteBytes;

// Checks how OpenFileStore answers a file it cannot use, sorting the outcomes by what happens to
// the file and what the returned store keeps. Damaged or foreign files are moved aside byte for
// byte and a fresh store takes their place; unusable ones stay where they are while the store
// lives in memory; read-only ones are also loaded into that memory store. The first two groups are
// tables of cases, each with a `make` function that prepares the file before a shared test body
// opens it. Tests take the file's bytes before opening and compare them after, and read the
// `error` text to learn which path was taken.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A real store file with enough keys to span many pages.
void WriteRealStore(const std::filesystem::path& file) {
  // `opened` is destroyed on return, so callers cut or lock a file this store no longer holds. A
  // failed ASSERT leaves only this function, not the test that called it.
  StoreOpenResult opened = OpenFileStore(file);
  ASSERT_EQ(opened.error, "");
  for (int i = 0; i < 400; ++i)
    opened.store->SetString("ITEMS" + std::to_string(i), "count " + std::to_string(i));
}

void WriteForeignDatabase(const std::filesystem::path& file, const std::string& sql) {
  store_test::RawConnection db(file);
  db.Run(sql);
}

// One way to spoil a store file. `make` writes the main file; the test body itself writes the
// companions, appending each suffix to the file's path.
struct DamageCase {
  const char* name;
  std::function<void(const std::filesystem::path& file)> make;
  std::vector<std::string> companions;  // garbage companion files written next to it
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DamageCase. A failure then shows the case's name instead of a dump of the struct's bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kDamageCases[] = {
    {"GarbageBytes",
     [](const auto& file) {
       // A fixed pattern, so a failure repeats exactly: the bytes start 7, 158, 53. Since 151 is
       // odd, each run of 256 bytes holds every byte value once.
       std::string bytes;
       for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 151 + 7) % 256));
       WriteBytes(file, bytes);
     },
     {}},
    {"TextFile", [](const auto& file) { WriteBytes(file, "CASH=100\nOPENLEVELS=3\n"); }, {}},
    {"TruncatedStore",
     [](const auto& file) {
       WriteRealStore(file);
       // The header survives here, but the later half of the pages is gone, which is why
       // WriteRealStore needs so many keys.
       std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
     },
     {}},
    {"TruncatedInsideTheHeader",
     [](const auto& file) {
       WriteRealStore(file);
       // An SQLite header is 100 bytes long, so 60 bytes keep the leading format string but lose
       // the user version and application id stored after it.
       std::filesystem::resize_file(file, 60);
     },
     {}},
    {"ForeignSchema",
     [](const auto& file) {
       WriteForeignDatabase(file,
                            "CREATE TABLE players (id INTEGER PRIMARY KEY, name TEXT);"
                            "INSERT INTO players (name) VALUES ('someone')");
     },
     {}},
    {"OurTableWithoutOurMark",
     [](const auto& file) {
       // The table has the store's name and a plausible row, but no application_id is set. A
       // matching table alone must not make the file count as a store.
       WriteForeignDatabase(file,
                            "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind INTEGER "
                            "NOT NULL, value); INSERT INTO entries VALUES ('CASH', 0, 5)");
     },
     {}},
    {"OurMarkWithOtherTables",
     [](const auto& file) {
       // The reverse case: the mark and version are set, but `entries` has no `kind` column. The
       // mark alone is not enough either.
       WriteForeignDatabase(file,
                            "PRAGMA application_id = 1130458480; PRAGMA user_version = 1;"
                            "CREATE TABLE entries (key TEXT, value TEXT)");
     },
     {}},
    {"GarbageWithCompanionFiles",
     [](const auto& file) { WriteBytes(file, std::string(8192, '\x5a')); },
     {"-wal", "-shm"}},
};

class DamagedStoreTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  store_test::ScratchDir dir_;
  std::filesystem::path file_ = dir_ / "store.db";
};

// Runs once for each entry of kDamageCases: prepare, open, inspect the copy, then use the fresh
// store and reopen it.
TEST_P(DamagedStoreTest, IsKeptBesideAndAFreshStoreStarts) {
  GetParam().make(file_);
  std::map<std::string, std::string> companionBytes;
  for (const std::string& suffix : GetParam().companions) {
    // For "-wal" this gives "companion -wal" followed by 100 bytes of value 1, so each companion
    // has its own recognisable content.
    companionBytes[suffix] = "companion " + suffix + std::string(100, '\x01');
    WriteBytes(file_.string() + suffix, companionBytes[suffix]);
  }
  // Must be read before the open, which moves the file away. The check that it isn't empty keeps
  // the later comparison from matching nothing with nothing.
  const std::string original = ReadBytes(file_);
  ASSERT_FALSE(original.empty());

  StoreOpenResult opened = OpenFileStore(file_);
  ASSERT_NE(opened.store, nullptr);

  const auto copies = store_test::DamagedCopies(file_);
  // Exactly one even when companions were moved too: DamagedCopies counts the main file, and the
  // companions are looked up by adding their suffix to its name.
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadBytes(copies[0]), original);
  // The log keeps its bytes; the shared-memory index is rebuilt by SQLite whenever it is opened.
  if (companionBytes.contains("-wal")) {
    EXPECT_EQ(ReadBytes(copies[0].string() + "-wal"), companionBytes["-wal"]);
  }
  if (companionBytes.contains("-shm")) {
    EXPECT_TRUE(std::filesystem::exists(copies[0].string() + "-shm"));
  }
  // The text ends at the opening bracket because the reason inside it differs from case to case.
  EXPECT_TRUE(Contains(opened.error, "store file " + file_.string() + " is damaged ("))
      << opened.error;
  EXPECT_TRUE(Contains(opened.error, "moved it to " + copies[0].string())) << opened.error;
  EXPECT_TRUE(Contains(opened.error, "started a fresh store")) << opened.error;

  EXPECT_TRUE(opened.store->Keys().empty());
  opened.store->SetInt("initOnce", 100);
  // Closes the fresh store first, so the reopening reads what reached the file. An empty error and
  // a copy count still at one show that the new file isn't itself taken for damaged.
  opened.store.reset();
  StoreOpenResult reopened = OpenFileStore(file_);
  EXPECT_EQ(reopened.error, "");
  EXPECT_EQ(reopened.store->GetInt("initOnce"), 100);
  EXPECT_EQ(store_test::DamagedCopies(file_).size(), 1u);
}

// The case name becomes the last part of the test name, as in
// IsKeptBesideAndAFreshStoreStarts/TextFile. GoogleTest accepts only letters, digits and
// underscores there, and names must be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStoreTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedStoreTwiceTest, EachDamagedFileIsKeptUnderItsOwnName) {
  store_test::ScratchDir dir;
  const std::filesystem::path file = dir / "store.db";
  WriteBytes(file, "first damage");
  ASSERT_NE(OpenFileStore(file).error, "");
  // Overwrites the fresh store that the first open left at this path; that store was a temporary
  // and is already destroyed.
  WriteBytes(file, "second damage");
  ASSERT_NE(OpenFileStore(file).error, "");

  const auto copies = store_test::DamagedCopies(file);
  ASSERT_EQ(copies.size(), 2u);
  std::vector<std::string> contents = {ReadBytes(copies[0]), ReadBytes(copies[1])};
  // Sorted because the order in which the copies are listed doesn't matter here, only that neither
  // replaced the other.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first damage", "second damage"}));
}

// A file that cannot be used but is not damaged is left exactly as it is, and the game runs on
// a store in memory.
struct UnusableCase {
  const char* name;
  // Prepares the scene and returns the path to open; the returned object lives during the open.
  std::function<std::filesystem::path(const std::filesystem::path& dir,
                                      std::shared_ptr<void>& holder)>
      make;
  // A part of the error text that must appear, which shows the open failed for the intended cause.
  const char* reason;
};
void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

const UnusableCase kUnusableCases[] = {
    {"FolderIsAFile",
     [](const auto& dir, auto&) {
       // "data" is an ordinary file, so the folder that should hold store.db cannot be made.
       WriteBytes(dir / "data", "a file where the folder should be");
       return dir / "data" / "store.db";
     },
     "cannot create the folder"},
    {"PathIsAFolder",
     [](const auto& dir, auto&) {
       std::filesystem::create_directories(dir / "store.db" / "inside");
       return dir / "store.db";
     },
     "cannot use store file"},
    {"NewerFormat",
     [](const auto& dir, auto&) {
       // Same mark as a real store but user_version 2. Unlike a damaged file, it must stay in
       // place for the newer program that can read it.
       WriteForeignDatabase(dir / "store.db",
                            "PRAGMA application_id = 1130458480; PRAGMA user_version = 2;"
                            "CREATE TABLE entries2 (key TEXT)");
       return dir / "store.db";
     },
     "written by a newer version of the store (format 2)"},
    {"LockedByAnotherProgram",
     [](const auto& dir, auto& holder) {
       WriteRealStore(dir / "store.db");
       auto other = std::make_shared<store_test::RawConnection>(dir / "store.db");
       // In exclusive locking mode SQLite keeps its lock after COMMIT until the connection closes.
       // The UPDATE matches no row, so the lock is taken without changing the data.
       other->Run(
           "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
           "UPDATE entries SET value = value WHERE 0; COMMIT");
       // Keeps the connection, and with it the lock, alive after `make` returns. The
       // shared_ptr<void> still destroys it as a RawConnection.
       holder = other;
       return dir / "store.db";
     },
     "in use by another program"},
};

class UnusableStoreTest : public ::testing::TestWithParam<UnusableCase> {};

// Every name under `dir` with the size and a hash of its bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) {
      files[entry.path().string()] = "folder";
      continue;
    }
    const std::string bytes = ReadBytes(entry.path());
    files[entry.path().string()] = std::to_string(bytes.size()) + " bytes, hash " +
                                   std::to_string(std::hash<std::string>()(bytes));
  }
  return files;
}

TEST_P(UnusableStoreTest, IsLeftUntouchedAndTheStoreLivesInMemory) {
  store_test::ScratchDir dir;
  // Declared after `dir`, so it is destroyed first and the connection closes before the folder is
  // removed.
  std::shared_ptr<void> holder;
  const std::filesystem::path file = GetParam().make(dir.path(), holder);
  // Taken after `make`, so files the locking connection may have created are already part of the
  // picture.
  const auto before = Snapshot(dir.path());

  StoreOpenResult opened = OpenFileStore(file);
  ASSERT_NE(opened.store, nullptr);
  EXPECT_TRUE(Contains(opened.error, file.string())) << opened.error;
  EXPECT_TRUE(Contains(opened.error, GetParam().reason)) << opened.error;
  EXPECT_TRUE(Contains(opened.error, "using an in-memory store, nothing will be saved"))
      << opened.error;

  opened.store->SetInt("CASH", 55);
  EXPECT_EQ(opened.store->GetInt("CASH"), 55);
  // Destroyed before the second snapshot, so a write made on closing would be noticed as well.
  opened.store.reset();
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_TRUE(store_test::DamagedCopies(file).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableStoreTest, ::testing::ValuesIn(kUnusableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LockedStoreTest, IsReadableAgainOnceTheOtherProgramLetsGo) {
  store_test::ScratchDir dir;
  const std::filesystem::path file = dir / "store.db";
  WriteRealStore(file);
  {
    store_test::RawConnection other(file);
    other.Run(
        "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
        "UPDATE entries SET value = value WHERE 0; COMMIT");
    // The lock lasts until the end of this block, where `other` closes its connection.
    EXPECT_NE(OpenFileStore(file).error, "");
  }
  StoreOpenResult opened = OpenFileStore(file);
  EXPECT_EQ(opened.error, "");
  // The last key WriteRealStore writes, as its loop runs from 0 to 399.
  EXPECT_EQ(opened.store->GetString("ITEMS399"), "count 399");
  EXPECT_TRUE(store_test::DamagedCopies(file).empty());
}

// Root ignores permission bits, so the file is made read-only with the immutable attribute.
class ImmutableFile {
 public:
  explicit ImmutableFile(std::filesystem::path file) : file_(std::move(file)) {
    // `set_` is true only when chattr exits with 0. Without the needed rights or file system
    // support it stays false, and the caller decides whether to skip.
    set_ = std::system(("chattr +i '" + file_.string() + "' 2>/dev/null").c_str()) == 0;
  }
  // The attribute must come off before the scratch folder is removed, so declare this object after
  // the ScratchDir.
  ~ImmutableFile() {
    if (set_) std::system(("chattr -i '" + file_.string() + "'").c_str());
  }
  bool set() const { return set_; }

 private:
  std::filesystem::path file_;
  bool set_ = false;
};

/// A store file holding every edge-case entry.
void WriteEdgeStore(const std::filesystem::path& file) {
  StoreOpenResult opened = OpenFileStore(file);
  ASSERT_EQ(opened.error, "");
  for (const store_test::Entry& entry : store_test::EdgeEntries()) store_test::Put(*opened.store, entry);
}

/// A store loaded into memory from WriteEdgeStore's file: every entry readable, and writes work
/// in memory.
void ExpectHeldInMemory(KeyValueStore& store) {
  for (const store_test::Entry& entry : store_test::EdgeEntries()) store_test::ExpectHolds(store, entry);
  store.SetInt("CASH", 1);
  EXPECT_EQ(store.GetInt("CASH"), 1);
}

TEST(ReadOnlyStoreTest, ItsContentsAreLoadedIntoMemory) {
  store_test::ScratchDir dir;
  const std::filesystem::path file = dir / "store.db";
  // The macro ends the test if an ASSERT failed inside the helper, which otherwise would only
  // return early.
  ASSERT_NO_FATAL_FAILURE(WriteEdgeStore(file));
  const std::string original = ReadBytes(file);
  // Ordinary users get the read-only file through permission bits; root relies on the attribute
  // below, and the test is skipped if that cannot be set.
  if (geteuid() != 0) std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  ImmutableFile immutable(file);
  if (geteuid() == 0 && !immutable.set())
    GTEST_SKIP() << "needs chattr +i to make a file read-only as root";

  StoreOpenResult opened = OpenFileStore(file);
  EXPECT_TRUE(
      Contains(opened.error, "cannot use store file " + file.string() + " (it is read-only)"))
      << opened.error;
  EXPECT_TRUE(Contains(opened.error, "loaded into an in-memory store, changes will not be saved"))
      << opened.error;
  ExpectHeldInMemory(*opened.store);
  opened.store.reset();
  EXPECT_EQ(ReadBytes(file), original);
  EXPECT_TRUE(store_test::DamagedCopies(file).empty());
}

}  // namespace
TEST(ReadOnlyStoreTest, AStoreInAReadOnlyFolderIsLoadedIntoMemory) {
  store_test::ScratchDir dir;
  const std::filesystem::path folder = dir / "data";
  const std::filesystem::path file = folder / "store.db";
  // Nothing here creates `folder`; opening the store does.
  ASSERT_NO_FATAL_FAILURE(WriteEdgeStore(file));
  const std::string original = ReadBytes(file);
  if (geteuid() != 0) {
    // The execute bit is still needed to reach the file inside. Without the write bit no journal
    // or other companion can be created beside it.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  ImmutableFile immutable(folder);
  if (geteuid() == 0 && !immutable.set())
    GTEST_SKIP() << "needs chattr +i to make a folder read-only as root";

  StoreOpenResult opened = OpenFileStore(file);
  EXPECT_TRUE(Contains(opened.error, "cannot use store file " + file.string() + " (")) << opened.error;
  EXPECT_TRUE(Contains(opened.error, "loaded into an in-memory store, changes will not be saved"))
      << opened.error;
  ExpectHeldInMemory(*opened.store);
  opened.store.reset();
  EXPECT_EQ(ReadBytes(file), original);
  // Only store.db itself may be in the folder: no companion file and no moved copy.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  // Gives the write bit back so that ScratchDir can empty the folder. The EXPECT checks above
  // don't end the test, so this runs even after one fails.
  if (geteuid() != 0) std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

}  // namespace campus
