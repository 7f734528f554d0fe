#include "platform/store/sqlite_store.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace campus::store_detail {
namespace {

// Statements are reused: reset them (and drop their bound copies) when a call is done with them,
// which also ends the read transaction a SELECT holds open.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
  ~ResetOnExit() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* statement_;
};

int BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

SqliteStatement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return SqliteStatement(statement);
}

}  // namespace

SqliteStore::SqliteStore(SqliteDb db, std::filesystem::path file)
    : db_(std::move(db)), file_(std::move(file)) {}

std::unique_ptr<SqliteStore> SqliteStore::Create(SqliteDb db, std::filesystem::path file,
                                                 std::string& error) {
  std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(db), std::move(file)));
  sqlite3* raw = store->db_.get();
  store->upsert_ = Prepare(raw,
                           "INSERT INTO entries (key, kind, value) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, "
                           "value = excluded.value");
  store->select_ = Prepare(raw, "SELECT kind, value FROM entries WHERE key = ?1");
  store->delete_ = Prepare(raw, "DELETE FROM entries WHERE key = ?1");
  store->deleteAll_ = Prepare(raw, "DELETE FROM entries");
  store->keys_ = Prepare(raw, "SELECT key FROM entries ORDER BY key");
  if (!store->upsert_ || !store->select_ || !store->delete_ || !store->deleteAll_ ||
      !store->keys_) {
    error = sqlite3_errmsg(raw);
    return nullptr;
  }
  return store;
}

void SqliteStore::Fail(const std::string& what) const {
  ReportError("store file " + file_.string() + ": " + what + ": " + sqlite3_errmsg(db_.get()));
}

template <typename BindValue>
void SqliteStore::Write(const std::string& key, StoreValueKind kind, BindValue bindValue) {
  sqlite3_stmt* statement = upsert_.get();
  ResetOnExit reset(statement);
  if (BindText(statement, 1, key) != SQLITE_OK ||
      sqlite3_bind_int(statement, 2, static_cast<int>(kind)) != SQLITE_OK ||
      bindValue(statement) != SQLITE_OK) {
    Fail("cannot write \"" + key + "\"");
    return;
  }
  RunWrite(statement, "cannot write \"" + key + "\"");
}

void SqliteStore::RunWrite(sqlite3_stmt* statement, const std::string& what) {
  if (sqlite3_step(statement) != SQLITE_DONE) Fail(what);
}

void SqliteStore::SetInt(const std::string& key, int value) {
  Write(key, StoreValueKind::Int,
        [value](sqlite3_stmt* s) { return sqlite3_bind_int(s, 3, value); });
}

void SqliteStore::SetFloat(const std::string& key, float value) {
  Write(key, StoreValueKind::Float, [value](sqlite3_stmt* s) {
    return std::isnan(value) ? sqlite3_bind_null(s, 3) : sqlite3_bind_double(s, 3, value);
  });
}

void SqliteStore::SetString(const std::string& key, const std::string& value) {
  Write(key, StoreValueKind::String, [&value](sqlite3_stmt* s) { return BindText(s, 3, value); });
}

SqliteStore::Found SqliteStore::Find(const std::string& key) const {
  sqlite3_stmt* statement = select_.get();
  ResetOnExit reset(statement);
  Found found;
  if (BindText(statement, 1, key) != SQLITE_OK) {
    Fail("cannot read \"" + key + "\"");
    return found;
  }
  int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return found;
  if (rc != SQLITE_ROW) {
    Fail("cannot read \"" + key + "\"");
    return found;
  }
  found.present = true;
  // Only what this store writes is accepted; anything else in the row reads as unreadable.
  const sqlite3_int64 kind = sqlite3_column_int64(statement, 0);
  const int type = sqlite3_column_type(statement, 1);
  if (sqlite3_column_type(statement, 0) != SQLITE_INTEGER) return found;
  if (kind == static_cast<int>(StoreValueKind::Int) && type == SQLITE_INTEGER) {
    const sqlite3_int64 value = sqlite3_column_int64(statement, 1);
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
      found.value.emplace(std::in_place_index<0>, static_cast<int>(value));
    }
  } else if (kind == static_cast<int>(StoreValueKind::Float) && type == SQLITE_FLOAT) {
    const double value = sqlite3_column_double(statement, 1);
    if (!std::isfinite(value) || std::fabs(value) <= FLT_MAX) {
      found.value.emplace(std::in_place_index<1>, static_cast<float>(value));
    }
  } else if (kind == static_cast<int>(StoreValueKind::Float) && type == SQLITE_NULL) {
    found.value.emplace(std::in_place_index<1>, std::numeric_limits<float>::quiet_NaN());
  } else if (kind == static_cast<int>(StoreValueKind::String) && type == SQLITE_TEXT) {
    found.value.emplace(std::in_place_index<2>, ColumnText(statement, 1));
  }
  return found;
}

int SqliteStore::GetInt(const std::string& key, int defaultValue) const {
  Found found = Find(key);
  const int* value = found.value ? std::get_if<int>(&*found.value) : nullptr;
  return value ? *value : defaultValue;
}

float SqliteStore::GetFloat(const std::string& key, float defaultValue) const {
  Found found = Find(key);
  const float* value = found.value ? std::get_if<float>(&*found.value) : nullptr;
  return value ? *value : defaultValue;
}

std::string SqliteStore::GetString(const std::string& key, const std::string& defaultValue) const {
  Found found = Find(key);
  const std::string* value = found.value ? std::get_if<std::string>(&*found.value) : nullptr;
  return value ? *value : defaultValue;
}

bool SqliteStore::HasKey(const std::string& key) const { return Find(key).present; }

std::optional<StoreValueKind> SqliteStore::KindOf(const std::string& key) const {
  Found found = Find(key);
  if (!found.value) return std::nullopt;
  return static_cast<StoreValueKind>(found.value->index());
}

void SqliteStore::DeleteKey(const std::string& key) {
  sqlite3_stmt* statement = delete_.get();
  ResetOnExit reset(statement);
  if (BindText(statement, 1, key) != SQLITE_OK) {
    Fail("cannot delete \"" + key + "\"");
    return;
  }
  RunWrite(statement, "cannot delete \"" + key + "\"");
}

void SqliteStore::DeleteAll() {
  sqlite3_stmt* statement = deleteAll_.get();
  ResetOnExit reset(statement);
  RunWrite(statement, "cannot delete all keys");
}

std::vector<std::string> SqliteStore::Keys() const {
  sqlite3_stmt* statement = keys_.get();
  ResetOnExit reset(statement);
  std::vector<std::string> keys;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) keys.push_back(ColumnText(statement, 0));
  if (rc != SQLITE_DONE) Fail("cannot list the keys");
  return keys;
}

}  // namespace campus::store_detail
