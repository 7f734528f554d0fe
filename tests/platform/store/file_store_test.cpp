// The SQLite file backend: what survives a reopen, a second connection and a process that dies.

#include <sys/wait.h>
#include <unistd.h>

#include "platform/store/key_value_store.h"
#include "platform/store/store_test_support.h"

namespace campus {
namespace {

using store_test::Entry;

class FileStoreTest : public ::testing::Test {
 protected:
  // May be called several times in a test, giving separate connections to the same file. A failed
  // open is recorded but does not stop the test, since gtest's ASSERT macros need a function that
  // returns void.
  std::unique_ptr<KeyValueStore> Open() {
    StoreOpenResult opened = OpenFileStore(file_);
    EXPECT_EQ(opened.error, "");
    return std::move(opened.store);
  }

  store_test::ScratchDir dir_;
  // Built from dir_, so it has to be declared after it.
  std::filesystem::path file_ = dir_ / "store.db";
};

// Reads one row as another program would, straight from the file.
struct RawRow {
  bool found = false;
  // Stays -1 when no row matched, which equals none of the kinds compared below (0, 1 and 2).
  int kind = -1;
  // SQLite's storage class of the value itself, not the declared type of the column.
  int type = SQLITE_NULL;
  std::string text;
};

RawRow ReadRawRow(sqlite3* db, const std::string& key) {
  RawRow row;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT kind, value FROM entries WHERE key = ?1", -1, &statement,
                               nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  // The length is passed explicitly, so a key containing a NUL byte is bound whole.
  sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(statement) == SQLITE_ROW) {
    row.found = true;
    row.kind = sqlite3_column_int(statement, 0);
    // Has to be read before sqlite3_column_text, which may convert the value in place and leave
    // its type undefined. For an integer 42 this gives SQLITE_INTEGER, and the next line then
    // gives "42".
    row.type = sqlite3_column_type(statement, 1);
    row.text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
  }
  // Also ends the read transaction, so the next call on this connection sees later commits and not
  // an old snapshot.
  sqlite3_finalize(statement);
  return row;
}

std::string PragmaText(sqlite3* db, const char* pragma) {
  sqlite3_stmt* statement = nullptr;
  std::string text;
  if (sqlite3_prepare_v2(db, pragma, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  return text;
}

TEST_F(FileStoreTest, EveryValueSurvivesAReopen) {
  const auto entries = store_test::EdgeEntries();
  {
    auto store = Open();
    for (const Entry& entry : entries) store_test::Put(*store, entry);
    // This key is not among the edge entries, so the final count must equal entries.size()
    // exactly; a leftover row would raise it by one.
    store->SetInt("deleted later", 5);
    store->DeleteKey("deleted later");
  }
  auto reopened = Open();
  for (const Entry& entry : entries) store_test::ExpectHolds(*reopened, entry);
  EXPECT_FALSE(reopened->HasKey("deleted later"));
  EXPECT_EQ(reopened->Keys().size(), entries.size());
}

TEST_F(FileStoreTest, DeleteAllSurvivesAReopen) {
  {
    auto store = Open();
    store->SetInt("initOnce", 100);
    store->SetInt("CASH", 20);
    store->DeleteAll();
    // Written after DeleteAll, so the test also shows that only the earlier rows are gone.
    store->SetInt("OPENLEVELS", 1);
  }
  EXPECT_EQ(Open()->Keys(), std::vector<std::string>{"OPENLEVELS"});
}

TEST_F(FileStoreTest, ASecondConnectionSeesEachWriteWhileTheFirstIsOpen) {
  auto store = Open();
  store->SetInt("CASH", 42);
  store->SetFloat("locSave1", 1.5f);
  store->SetString("sysString", "it's");

  store_test::RawConnection other(file_);
  RawRow cash = ReadRawRow(other.get(), "CASH");
  EXPECT_TRUE(cash.found);
  // The kind column follows the order of the Value variant: 0 for int, 1 for float, 2 for string.
  EXPECT_EQ(cash.kind, 0);
  EXPECT_EQ(cash.type, SQLITE_INTEGER);
  EXPECT_EQ(cash.text, "42");
  RawRow position = ReadRawRow(other.get(), "locSave1");
  EXPECT_EQ(position.kind, 1);
  EXPECT_EQ(position.type, SQLITE_FLOAT);
  EXPECT_EQ(position.text, "1.5");
  RawRow moment = ReadRawRow(other.get(), "sysString");
  EXPECT_EQ(moment.kind, 2);
  EXPECT_EQ(moment.type, SQLITE_TEXT);
  EXPECT_EQ(moment.text, "it's");

  // The raw connection stays open across these two writes, so it must notice changes to rows it
  // has already read.
  store->SetInt("CASH", 7);
  store->DeleteKey("sysString");
  EXPECT_EQ(ReadRawRow(other.get(), "CASH").text, "7");
  EXPECT_FALSE(ReadRawRow(other.get(), "sysString").found);

  // WAL mode, application_id and user_version are kept in the database file, so a connection that
  // set none of them still reads them.
  EXPECT_EQ(PragmaText(other.get(), "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(PragmaText(other.get(), "PRAGMA application_id"), "1130458480");
  EXPECT_EQ(PragmaText(other.get(), "PRAGMA user_version"), "1");
}

TEST_F(FileStoreTest, TwoStoresOnOneFileSeeEachOthersWrites) {
  auto first = Open();
  auto second = Open();
  first->SetInt("CASH", 300);
  EXPECT_EQ(second->GetInt("CASH"), 300);
  second->SetString("HairSel", "2");
  // The first store wrote CASH itself, so a value it went on serving from its own memory would
  // show up in the last check.
  second->DeleteKey("CASH");
  EXPECT_EQ(first->GetString("HairSel"), "2");
  EXPECT_FALSE(first->HasKey("CASH"));
}

// Reads answered from memory between commits must still see every commit by another connection:
// a store, another store, a raw connection, and writes after the WAL was checkpointed and begun
// anew (a new WAL at the same frame count).
TEST_F(FileStoreTest, ReadsFromMemoryStillSeeEachCommitOfAnotherConnection) {
  auto writer = Open();
  auto reader = Open();
  store_test::RawConnection other(file_);
  writer->SetInt("CASH", 1);
  // At the start of round i, CASH holds i - 1. Round 3 writes 3 through the raw connection, round
  // 4 writes 4 through the other store, and round 10 also empties the log afterwards.
  for (int i = 2; i <= 40; ++i) {
    EXPECT_EQ(reader->GetInt("CASH", 0), i - 1);
    EXPECT_EQ(reader->GetInt("CASH", 0), i - 1) << "a second read, with nothing committed since";
    reader->SetInt("seen", i - 1);  // the reader's own commits in between
    if (i % 3 == 0) {
      other.Run("UPDATE entries SET value = " + std::to_string(i) + " WHERE key = 'CASH'");
    } else {
      writer->SetInt("CASH", i);
    }
    // TRUNCATE copies the log into the database and cuts it to zero bytes, so the next write
    // begins a new log.
    if (i % 10 == 0) other.Run("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  EXPECT_EQ(reader->GetInt("CASH", 0), 40);
  EXPECT_EQ(writer->GetInt("seen", 0), 39);
  other.Run("DELETE FROM entries WHERE key = 'CASH'");
  EXPECT_FALSE(reader->HasKey("CASH"));
  EXPECT_EQ(reader->Keys(), (std::vector<std::string>{"seen"}));
}

TEST_F(FileStoreTest, WritesSurviveAProcessThatDiesWithoutClosing) {
  // Forked before this test opens a store, because an SQLite connection must not be carried across
  // a fork.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The child writes and ends at once: no destructor runs, the connection is never closed.
    StoreOpenResult opened = OpenFileStore(file_);
    // The exit code is how the child reports a failed open, as a gtest failure recorded here would
    // stay in the child's memory.
    if (!opened.error.empty()) _exit(2);
    opened.store->SetInt("CASH", 1234);
    opened.store->SetFloat("locSave2", -3.25f);
    opened.store->SetString("sysString", "638712345678901234");
    opened.store->SetInt("OPENLEVELS", 4);
    opened.store->DeleteKey("OPENLEVELS");
    // Returning instead would let the child remove the scratch folder under the parent and carry
    // on with the remaining tests.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WEXITSTATUS means something only after a normal exit, so a child killed by a signal has to
  // stop the test here.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The writes are still only in the write-ahead log that the dead process left behind.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "store.db-wal"));

  // Opening makes SQLite recover the committed writes from the log. It comes after the check above
  // because the last connection to close normally deletes that log.
  auto store = Open();
  EXPECT_EQ(store->GetInt("CASH"), 1234);
  EXPECT_EQ(store->GetFloat("locSave2"), -3.25f);
  EXPECT_EQ(store->GetString("sysString"), "638712345678901234");
  EXPECT_FALSE(store->HasKey("OPENLEVELS"));
}

TEST_F(FileStoreTest, MissingParentFoldersAreCreated) {
  const std::filesystem::path nested = dir_ / "data" / "campus" / "store.db";
  StoreOpenResult opened = OpenFileStore(nested);
  EXPECT_EQ(opened.error, "");
  opened.store->SetInt("initOnce", 100);
  // Closes the first store before the file is checked and opened again.
  opened.store.reset();
  EXPECT_TRUE(std::filesystem::is_regular_file(nested));
  EXPECT_EQ(OpenFileStore(nested).store->GetInt("initOnce"), 100);
}

TEST_F(FileStoreTest, ARelativeNameThatLooksLikeAUriIsAFile) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is put back before the scratch
  // folder is removed.
  std::filesystem::current_path(dir_.path());
  {
    // Read as a URI, this name would mean a database in memory: the open and the write would still
    // succeed, and only the file check and the reopen below would fail.
    StoreOpenResult opened = OpenFileStore("file:store.db?mode=memory");
    EXPECT_EQ(opened.error, "");
    opened.store->SetInt("CASH", 3);
  }
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "file:store.db?mode=memory"));
  EXPECT_EQ(OpenFileStore(dir_ / "file:store.db?mode=memory").store->GetInt("CASH"), 3);
}

TEST_F(FileStoreTest, RowsTheStoreDidNotWriteReadAsDefaults) {
  // Opens and closes the store once so that the entries table exists for the raw inserts.
  Open().reset();
  {
    store_test::RawConnection other(file_);
    // The values are key, kind and value. 4294967296 is 2^32, which cut to 32 bits would read as
    // 0, and 1e300 is far beyond the largest float, about 3.4e38.
    other.Run(
        "INSERT INTO entries VALUES ('text as int', 0, 'ten'), ('unknown kind', 7, 1), "
        "('too big for an int', 0, 4294967296), ('too big for a float', 1, 1e300), "
        "('blob as text', 2, x'00ff'), ('good', 0, 5)");
  }
  auto store = Open();
  for (const std::string key : {"text as int", "unknown kind", "too big for an int",
                                "too big for a float", "blob as text"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(store->HasKey(key));
    // Such a row counts as present but has no kind, so HasKey alone does not promise a readable
    // value.
    EXPECT_EQ(store->KindOf(key), std::nullopt);
    EXPECT_EQ(store->GetInt(key, -1), -1);
    EXPECT_EQ(store->GetFloat(key, -1.f), -1.f);
    EXPECT_EQ(store->GetString(key, "default"), "default");
  }
  // A sound row beside the bad ones still reads normally.
  EXPECT_EQ(store->GetInt("good"), 5);
}

TEST_F(FileStoreTest, AFailedWriteIsReportedAndChangesNothing) {
  auto store = Open();
  store->SetInt("CASH", 10);
  std::vector<std::string> errors;
  store->SetErrorHandler([&errors](const std::string& message) { errors.push_back(message); });
  {
    // Another program holds the write lock for longer than the store waits.
    store_test::RawConnection other(file_);
    other.Run("BEGIN EXCLUSIVE");
    // Returns only once the store gives up waiting for the lock; the failure reaches the caller
    // through the handler.
    store->SetInt("CASH", 99);
    other.Run("ROLLBACK");
  }
  // Fatal, because the next lines index errors[0].
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("\"CASH\""), std::string::npos) << errors[0];
  // The refused 99 must not linger in the store's memory either.
  EXPECT_EQ(store->GetInt("CASH"), 10);

  // With the lock released the same store writes again, and the success adds no second error.
  store->SetInt("CASH", 11);
  EXPECT_EQ(store->GetInt("CASH"), 11);
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace campus
