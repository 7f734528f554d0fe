#pragma once

// The SQLite backend of KeyValueStore and its file format; OpenFileStore is the public way in.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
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
// Each call is one statement in its own transaction; read and write failures are reported
// through ReportError and leave the call without effect (reads return the default).
class SqliteStore final : public KeyValueStore {
 public:
  // Prepares the statements; nullptr and `error` when the connection cannot serve them.
  static std::unique_ptr<SqliteStore> Create(SqliteDb db, std::filesystem::path file,
                                             std::string& error);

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

 private:
  SqliteStore(SqliteDb db, std::filesystem::path file);

  // What the table holds for one key: nothing, or a row whose value is readable or not.
  struct Found {
    bool present = false;
    std::optional<std::variant<int, float, std::string>> value;  // index is the StoreValueKind
  };
  Found Find(const std::string& key) const;
  // Binds the key and value and runs the upsert; `bindValue` binds parameter 3.
  template <typename BindValue>
  void Write(const std::string& key, StoreValueKind kind, BindValue bindValue);
  void RunWrite(sqlite3_stmt* statement, const std::string& what);
  void Fail(const std::string& what) const;

  SqliteDb db_;  // declared first: the statements are finalized before the connection closes
  std::filesystem::path file_;
  SqliteStatement upsert_;
  SqliteStatement select_;
  SqliteStatement delete_;
  SqliteStatement deleteAll_;
  SqliteStatement keys_;
};

}  // namespace campus::store_detail
