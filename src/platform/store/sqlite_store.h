#pragma once

// The SQLite backend of KeyValueStore and its file format; OpenFileStore is the public way in.

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <variant>

#include "platform/store/key_value_store.h"

namespace campus::store_detail {

// File format, version 1: one table, one row per key. `kind` is the StoreValueKind as 0, 1, 2;
// `value` has no declared type so SQLite keeps what was bound: INTEGER, REAL or TEXT (a float
// NaN, which SQLite cannot store as REAL, is a NULL). The header's application id marks the file.
inline constexpr const char* kEntriesTableSql =
    "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
inline constexpr int kApplicationId = 0x43616D70;  // "Camp"
inline constexpr int kFormatVersion = 1;
// Marks a new file as ours; written with the table in one transaction. Same numbers as above.
inline constexpr const char* kStampFormatSql =
    "PRAGMA application_id = 1130458480; PRAGMA user_version = 1";
static_assert(kApplicationId == 1130458480 && kFormatVersion == 1);

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// A KeyValueStore on an open connection whose file has been checked and holds our table.
// The whole table is read into memory when the store is made; reads are answered from there and
// only go back to the file when another connection has committed since (PRAGMA data_version).
// In WAL mode that question is asked only when the WAL index header, which every commit by any
// connection rewrites, has changed since the last answer: a read costs no lock and no query.
// Writes change the memory at once and reach the file when their batch ends, in one transaction.
// Failures are reported through ReportError; a batch that cannot be committed is undone.
class SqliteStore final : public KeyValueStore {
 public:
  // Prepares the statements and reads the table; nullptr and `error` when that fails.
  static std::unique_ptr<SqliteStore> Create(SqliteDb db, std::filesystem::path file,
                                             std::string& error);
  // Commits a batch left open.
  ~SqliteStore() override;

  void SetInt(const std::string& key, int value) override;
  void SetFloat(const std::string& key, float value) override;
  void SetString(const std::string& key, const std::string& value) override;
  int GetInt(const std::string& key, int defaultValue) const override;
  float GetFloat(const std::string& key, float defaultValue) const override;
  std::string GetString(const std::string& key, const std::string& defaultValue) const override;
  bool HasKey(const std::string& key) const override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  std::optional<StoreValueKind> KindOf(const std::string& key) const override;
  std::vector<std::string> Keys() const override;
  void BeginBatch() override;
  void EndBatch() override;

  // Writes every readable value into `target` (rows of other kinds are left out).
  void CopyReadableInto(KeyValueStore& target) const;

 private:
  SqliteStore(SqliteDb db, std::filesystem::path file);

  using Value = std::variant<int, float, std::string>;  // index is the StoreValueKind
  // One row of the table: its value, or why the row cannot be read as one of ours.
  struct Entry {
    std::optional<Value> value;
    std::string unreadable;
    bool operator==(const Entry&) const = default;
  };

  // The two copies of the WAL index header (SQLite's wal-index format: 48 bytes each at the
  // start of the shared-memory file) when both agree; false when the file is not in WAL mode, the
  // index cannot be seen, or a writer is rewriting the header right now.
  using WalHeader = std::array<std::uint64_t, 6>;
  bool ReadWalHeader(WalHeader& out) const;
  bool Load(std::string& error) const;
  // Reloads the table when another connection has committed since the last look.
  void Refresh() const;
  // The readable value of the key, or nothing; an unreadable row is reported the first time.
  const Value* Find(const std::string& key) const;
  // Puts `entry` (or, when empty, the key's absence) in memory inside the current batch.
  void Change(const std::string& key, std::optional<Entry> entry);
  void Commit();
  void Fail(const std::string& what) const;

  SqliteDb db_;  // declared first: the statements are finalized before the connection closes
  std::filesystem::path file_;
  SqliteStatement upsert_;
  SqliteStatement delete_;
  SqliteStatement deleteAll_;
  SqliteStatement selectAll_;
  SqliteStatement dataVersion_;

  mutable std::map<std::string, Entry> entries_;  // the table as this store sees it
  mutable sqlite3_int64 seenVersion_ = -1;        // data_version when entries_ was read
  mutable std::set<std::string> reported_;        // unreadable keys already reported
  sqlite3_file* walFile_ = nullptr;               // the database file, when in WAL mode
  mutable WalHeader seenHeader_{};                // the WAL index header at the last check
  mutable bool headerSeen_ = false;               // seenHeader_ holds one

  // The open batch: its depth, and the entry each changed key had before it began (nothing
  // when absent), to write the changes and to undo them when the commit fails.
  int batchDepth_ = 0;
  std::map<std::string, std::optional<Entry>> before_;
  bool cleared_ = false;  // DeleteAll ran in this batch
};

}  // namespace campus::store_detail
