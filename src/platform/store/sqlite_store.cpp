/*
 * Serves a key-value table from a copy in memory and writes changes back to an SQLite file. Create
 * prepares the statements and calls Load. A lookup outside a batch goes through Refresh, which
 * compares the WAL index header, then data_version, and calls Load only if the version moved.
 * Setters and deletes edit entries_ at once and keep each touched key's earlier state in before_.
 * When the outermost batch ends, Commit writes the touched keys as entries_ now has them, or
 * restores the states in before_ if a step fails.
 */
#include "platform/store/sqlite_store.h"

#include <atomic>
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

// SQLITE_TRANSIENT makes SQLite take its own copy, so `text` need not outlive the call. The length
// is passed explicitly, so a zero byte inside the string does not cut it short.
int BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
}

// The text is fetched before its size because sqlite3_column_text may convert the column, and
// sqlite3_column_bytes then counts the converted UTF-8 bytes. SQL NULL gives a null pointer and
// becomes an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

// Returns null on failure and leaves the reason in the connection's error message. The persistent
// flag tells SQLite that the statement will be kept and reused for a long time.
SqliteStatement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return SqliteStatement(statement);
}

// Load rejects kinds outside 0 to 2 before calling this, so the default case stands for String.
const char* KindName(sqlite3_int64 kind) {
  switch (kind) {
    case static_cast<int>(StoreValueKind::Int): return "int";
    case static_cast<int>(StoreValueKind::Float): return "float";
    default: return "text";
  }
}

// Completes Load's mismatch message, as in "is marked as int but holds text". SQL NULL falls to
// the default.
const char* TypeName(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "a whole number";
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "bytes";
    default: return "nothing";
  }
}

// Keys as a list for a message: "A", "B" and 3 more.
std::string KeyList(const std::vector<std::string>& keys) {
  // With six keys the list shows four in quotes and ends in "and 2 more".
  constexpr std::size_t kShown = 4;
  std::string list;
  for (std::size_t i = 0; i < keys.size() && i < kShown; ++i) {
    list += (i == 0 ? "\"" : ", \"") + keys[i] + "\"";
  }
  if (keys.size() > kShown) list += " and " + std::to_string(keys.size() - kShown) + " more";
  return list;
}

}  // namespace

// Only takes ownership of the connection and path. The statements stay null until Create fills
// them, so no other method may run before that.
SqliteStore::SqliteStore(SqliteDb db, std::filesystem::path file)
    : db_(std::move(db)), file_(std::move(file)) {}

// Depth is zeroed however many batches are nested, and one Commit writes them all. This works here
// because the statements and the connection are destroyed only after this body ends.
SqliteStore::~SqliteStore() {
  if (batchDepth_ > 0) {
    batchDepth_ = 0;
    Commit();
  }
}

std::unique_ptr<SqliteStore> SqliteStore::Create(SqliteDb db, std::filesystem::path file,
                                                 std::string& error) {
  std::unique_ptr<SqliteStore> store(new SqliteStore(std::move(db), std::move(file)));
  sqlite3* raw = store->db_.get();
  // A key that already has a row gets its kind and value replaced together, so the two columns
  // cannot drift apart when a key changes type.
  store->upsert_ = Prepare(raw,
                           "INSERT INTO entries (key, kind, value) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, "
                           "value = excluded.value");
  store->delete_ = Prepare(raw, "DELETE FROM entries WHERE key = ?1");
  store->deleteAll_ = Prepare(raw, "DELETE FROM entries");
  store->selectAll_ = Prepare(raw, "SELECT key, kind, value FROM entries");
  store->dataVersion_ = Prepare(raw, "PRAGMA data_version");
  if (!store->upsert_ || !store->delete_ || !store->deleteAll_ || !store->selectAll_ ||
      !store->dataVersion_) {
    error = sqlite3_errmsg(raw);
    return nullptr;
  }
  // Load steps selectAll_ and dataVersion_, so it has to come after the null checks above.
  if (!store->Load(error)) return nullptr;
  // The header check needs the file in WAL mode with its shared-memory index (open by now: the
  // load above was a read). Without it every read outside a batch asks SQLite.
  sqlite3_file* dbFile = nullptr;
  if (sqlite3_stmt* mode = nullptr;
      sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK) {
    // The mode text belongs to the statement, so it is compared before sqlite3_finalize releases
    // it.
    const bool wal = sqlite3_step(mode) == SQLITE_ROW &&
                     sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    // xShmMap exists only in I/O method tables of version 2 or later, so iVersion is tested before
    // that field is read.
    if (wal && sqlite3_file_control(raw, "main", SQLITE_FCNTL_FILE_POINTER, &dbFile) == SQLITE_OK && dbFile &&
        dbFile->pMethods && dbFile->pMethods->iVersion >= 2 && dbFile->pMethods->xShmMap) {
      // Borrowed pointer: the connection owns this file object, so it must not be closed here or
      // used after db_ is gone.
      store->walFile_ = dbFile;
    }
  }
  return store;
}

// Appends the connection's latest error message, so call it before any further SQLite call
// replaces that message.
void SqliteStore::Fail(const std::string& what) const {
  ReportError("store file " + file_.string() + ": " + what + ": " + sqlite3_errmsg(db_.get()));
}

// --- reading

bool SqliteStore::Load(std::string& error) const {
  // One read transaction, so that the rows and the version number belong together.
  if (sqlite3_exec(db_.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_.get());
    return false;
  }
  // Rows are gathered in a local map, so a failed read leaves entries_ and seenVersion_ as they
  // were.
  std::map<std::string, Entry> entries;
  int rc;
  {
    sqlite3_stmt* statement = selectAll_.get();
    ResetOnExit reset(statement);
    // The loop ends with rc at SQLITE_DONE after the last row, or at an error code that the checks
    // below pick up.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      Entry& entry = entries[ColumnText(statement, 0)];
      // Only what this store writes is accepted; anything else in a row reads as absent.
      const int kindType = sqlite3_column_type(statement, 1);
      const sqlite3_int64 kind = sqlite3_column_int64(statement, 1);
      // Both column types are taken before ColumnText is used on these columns, because
      // sqlite3_column_type is undefined once a conversion has happened.
      const int type = sqlite3_column_type(statement, 2);
      if (kindType != SQLITE_INTEGER || kind < 0 || kind > 2) {
        entry.unreadable = "has an unknown kind (" + ColumnText(statement, 1) + ")";
      } else if (kind == static_cast<int>(StoreValueKind::Int) && type == SQLITE_INTEGER) {
        const sqlite3_int64 value = sqlite3_column_int64(statement, 2);
        // SQLite integers have 64 bits: 3000000000 exceeds 2147483647, so that row is marked
        // unreadable rather than narrowed to a wrong number.
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
          entry.value.emplace(std::in_place_index<0>, static_cast<int>(value));
        } else {
          entry.unreadable = "is an int too large for one (" + ColumnText(statement, 2) + ")";
        }
      } else if (kind == static_cast<int>(StoreValueKind::Float) && type == SQLITE_FLOAT) {
        const double value = sqlite3_column_double(statement, 2);
        // Infinities pass and stay infinite as float. A finite 1e39 is above FLT_MAX, about
        // 3.4e38, and is marked unreadable.
        if (!std::isfinite(value) || std::fabs(value) <= FLT_MAX) {
          entry.value.emplace(std::in_place_index<1>, static_cast<float>(value));
        } else {
          entry.unreadable = "is a float too large for one (" + ColumnText(statement, 2) + ")";
        }
      } else if (kind == static_cast<int>(StoreValueKind::Float) && type == SQLITE_NULL) {
        entry.value.emplace(std::in_place_index<1>, std::numeric_limits<float>::quiet_NaN());
      } else if (kind == static_cast<int>(StoreValueKind::String) && type == SQLITE_TEXT) {
        entry.value.emplace(std::in_place_index<2>, ColumnText(statement, 2));
      } else {
        entry.unreadable = std::string("is marked as ") + KindName(kind) + " but holds " + TypeName(type);
      }
    }
  }
  sqlite3_int64 version = -1;
  if (rc == SQLITE_DONE) {
    sqlite3_stmt* statement = dataVersion_.get();
    ResetOnExit reset(statement);
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      version = sqlite3_column_int64(statement, 0);
      // A row is the good outcome here, so it is mapped to SQLITE_DONE and the checks below need
      // just one success code.
      rc = SQLITE_DONE;
    }
  }
  // The message is copied before COMMIT runs, since that call would overwrite it.
  if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_.get());
  // Runs after a failed read too; otherwise the transaction would stay open and the next BEGIN
  // would fail.
  sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_DONE) return false;
  entries_ = std::move(entries);
  seenVersion_ = version;
  return true;
}

bool SqliteStore::ReadWalHeader(WalHeader& out) const {
  if (!walFile_) return false;
  constexpr int kWalIndexPage = 32768;  // the size SQLite maps the index in
  void volatile* region = nullptr;
  // The zero before the last argument asks not to extend the index, so a region that does not
  // exist yet comes back as null.
  if (walFile_->pMethods->xShmMap(walFile_, 0, kWalIndexPage, 0, &region) != SQLITE_OK || !region) return false;
  // A writer puts the second copy first, then the first: read in the other order, and a header
  // being rewritten shows as two copies that differ.
  const auto* words = static_cast<const volatile std::uint64_t*>(region);
  WalHeader first{}, second{};
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = words[i];
  // Keeps the reads of the second copy from being moved ahead of those of the first, on which the
  // comparison depends.
  std::atomic_thread_fence(std::memory_order_acquire);
  // Six words of 8 bytes make 48, so the second copy starts at words[6].
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = words[first.size() + i];
  if (first != second) return false;
  out = first;
  return true;
}

void SqliteStore::Refresh() const {
  // The header is read before the version: a commit after this look rewrites it, so an unchanged
  // header next time means nothing was committed since the version below was read.
  WalHeader header{};
  const bool haveHeader = ReadWalHeader(header);
  if (haveHeader && headerSeen_ && header == seenHeader_) return;
  // Cleared before the query, so that each early return below makes the next call ask again
  // instead of trusting an old header.
  headerSeen_ = false;
  sqlite3_int64 version = -1;
  {
    sqlite3_stmt* statement = dataVersion_.get();
    ResetOnExit reset(statement);
    if (sqlite3_step(statement) != SQLITE_ROW) {
      Fail("cannot check for changes by another program");
      return;
    }
    version = sqlite3_column_int64(statement, 0);
  }
  // data_version does not move for this connection's own commits. After one, the header differs
  // but the version matches, so the table is not loaded again.
  if (version != seenVersion_) {
    std::string error;
    if (!Load(error)) {
      ReportError("store file " + file_.string() + ": cannot read it again: " + error);
      return;
    }
  }
  // This is the header read at the top, not a fresh one. If a commit landed in between, the next
  // call sees a different header and merely asks once more.
  seenHeader_ = header;
  headerSeen_ = haveHeader;
}

// The pointer leads into entries_, so it is good only until that key is changed or a reload
// replaces the map.
const SqliteStore::Value* SqliteStore::Find(const std::string& key) const {
  if (batchDepth_ == 0) Refresh();
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  if (!it->second.value) {
    // insert reports true only for a key not yet in the set, and a reload does not empty the set.
    if (reported_.insert(key).second) {
      ReportError("store file " + file_.string() + ": key \"" + key + "\" " +
                  it->second.unreadable + "; it reads as absent");
    }
    return nullptr;
  }
  return &*it->second.value;
}

// Kinds are not converted: a key stored as float 2.0 gives defaultValue here, just as a missing
// key does.
int SqliteStore::GetInt(const std::string& key, int defaultValue) const {
  const Value* value = Find(key);
  const int* number = value ? std::get_if<int>(value) : nullptr;
  return number ? *number : defaultValue;
}

float SqliteStore::GetFloat(const std::string& key, float defaultValue) const {
  const Value* value = Find(key);
  const float* number = value ? std::get_if<float>(value) : nullptr;
  return number ? *number : defaultValue;
}

std::string SqliteStore::GetString(const std::string& key, const std::string& defaultValue) const {
  const Value* value = Find(key);
  const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : defaultValue;
}

bool SqliteStore::HasKey(const std::string& key) const {
  if (batchDepth_ == 0) Refresh();
  return entries_.contains(key);
}

std::optional<StoreValueKind> SqliteStore::KindOf(const std::string& key) const {
  const Value* value = Find(key);
  if (!value) return std::nullopt;
  // Relies on the variant's alternatives standing in StoreValueKind order: index 1 is the float
  // and becomes Float.
  return static_cast<StoreValueKind>(value->index());
}

std::vector<std::string> SqliteStore::Keys() const {
  if (batchDepth_ == 0) Refresh();
  std::vector<std::string> keys;
  keys.reserve(entries_.size());
  for (const auto& entry : entries_) keys.push_back(entry.first);
  return keys;
}

// Copies entries_ as it stands, without a Refresh first.
void SqliteStore::CopyReadableInto(KeyValueStore& target) const {
  for (const auto& [key, entry] : entries_) {
    if (!entry.value) continue;
    switch (static_cast<StoreValueKind>(entry.value->index())) {
      case StoreValueKind::Int: target.SetInt(key, std::get<int>(*entry.value)); break;
      case StoreValueKind::Float: target.SetFloat(key, std::get<float>(*entry.value)); break;
      case StoreValueKind::String: target.SetString(key, std::get<std::string>(*entry.value)); break;
    }
  }
}

// --- writing

void SqliteStore::BeginBatch() {
  // The batch starts from the file as it is now; reads inside it are answered from memory.
  if (batchDepth_++ == 0) Refresh();
}

// Only the outermost end commits: from depth 2 the first call just lowers it to 1, and the second
// reaches 0 and writes. A call with no batch open is ignored.
void SqliteStore::EndBatch() {
  if (batchDepth_ == 0) return;
  if (--batchDepth_ == 0) Commit();
}

void SqliteStore::Change(const std::string& key, std::optional<Entry> entry) {
  StoreBatch batch(*this);
  auto it = entries_.find(key);
  // Deleting an absent key or setting an equal value is no change and causes no write. A NaN never
  // equals itself, so setting NaN over NaN still counts as a change.
  const bool same = it == entries_.end() ? !entry : entry && it->second == *entry;
  if (same) return;
  // try_emplace keeps the first state saved. If a key held 1 and is set to 2 and then 3, before_
  // still holds 1, which is what an undo needs.
  before_.try_emplace(key, it == entries_.end() ? std::nullopt : std::optional<Entry>(it->second));
  if (entry) {
    entries_.insert_or_assign(key, std::move(*entry));
  } else {
    // `it` is valid here: an absent key with no new entry has already returned above.
    entries_.erase(it);
  }
}

// The explicit index selects the variant alternative, and Commit stores that index as the row's
// kind.
void SqliteStore::SetInt(const std::string& key, int value) {
  Change(key, Entry{Value(std::in_place_index<0>, value), {}});
}

void SqliteStore::SetFloat(const std::string& key, float value) {
  Change(key, Entry{Value(std::in_place_index<1>, value), {}});
}

void SqliteStore::SetString(const std::string& key, const std::string& value) {
  Change(key, Entry{Value(std::in_place_index<2>, value), {}});
}

void SqliteStore::DeleteKey(const std::string& key) { Change(key, std::nullopt); }

void SqliteStore::DeleteAll() {
  StoreBatch batch(*this);
  // A key already touched in this batch keeps its earlier saved state, and its entry is then not
  // moved from.
  for (auto& [key, entry] : entries_) before_.try_emplace(key, std::move(entry));
  entries_.clear();
  // Set even if entries_ was empty, so Commit still runs the delete and removes rows that another
  // connection added meanwhile.
  cleared_ = true;
}

void SqliteStore::Commit() {
  if (before_.empty() && !cleared_) return;
  sqlite3* db = db_.get();
  std::vector<std::string> changed;
  for (const auto& entry : before_) changed.push_back(entry.first);

  // Writes every change of the batch; returns what could not be done, or nothing.
  const auto write = [&]() -> std::optional<std::string> {
    // IMMEDIATE takes the write lock at the start, so a competing writer is met before any row is
    // touched.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return cleared_ ? "cannot delete all keys" : "cannot write " + KeyList(changed);
    }
    if (cleared_) {
      sqlite3_stmt* statement = deleteAll_.get();
      ResetOnExit reset(statement);
      if (sqlite3_step(statement) != SQLITE_DONE) return "cannot delete all keys";
    }
    // Writes final states, not single steps. If A is set, everything is deleted and B is set, the
    // table is emptied, A is skipped as absent and B is inserted.
    for (const std::string& key : changed) {
      auto it = entries_.find(key);
      if (it == entries_.end()) {
        if (cleared_) continue;  // gone with the rest
        sqlite3_stmt* statement = delete_.get();
        ResetOnExit reset(statement);
        if (BindText(statement, 1, key) != SQLITE_OK || sqlite3_step(statement) != SQLITE_DONE) {
          return "cannot delete \"" + key + "\"";
        }
        continue;
      }
      const Value& value = *it->second.value;  // only readable values are ever written
      sqlite3_stmt* statement = upsert_.get();
      ResetOnExit reset(statement);
      int rc = BindText(statement, 1, key);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 2, static_cast<int>(value.index()));
      if (rc == SQLITE_OK) {
        switch (static_cast<StoreValueKind>(value.index())) {
          case StoreValueKind::Int: rc = sqlite3_bind_int(statement, 3, std::get<int>(value)); break;
          case StoreValueKind::Float: {
            // SQLite cannot hold a NaN as REAL: it is kept as NULL and reads back as NaN.
            const float number = std::get<float>(value);
            rc = std::isnan(number) ? sqlite3_bind_null(statement, 3)
                                    : sqlite3_bind_double(statement, 3, number);
            break;
          }
          case StoreValueKind::String: rc = BindText(statement, 3, std::get<std::string>(value)); break;
        }
      }
      if (rc != SQLITE_OK || sqlite3_step(statement) != SQLITE_DONE) {
        return "cannot write \"" + key + "\"";
      }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return cleared_ ? "cannot delete all keys" : "cannot write " + KeyList(changed);
    }
    return std::nullopt;
  };

  const std::optional<std::string> failure = write();
  if (failure) {
    // Copied before ROLLBACK, which would replace the message. Fail reads the same message, so it
    // also comes first.
    const std::string reason = sqlite3_errmsg(db);
    Fail(*failure);
    // Autocommit is on when no transaction is open, either because BEGIN failed or because SQLite
    // has already rolled back by itself.
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Undo the batch in memory too, so that reads tell what the file holds.
    for (auto& [key, entry] : before_) {
      if (entry) {
        entries_.insert_or_assign(key, std::move(*entry));
      } else {
        entries_.erase(key);
      }
    }
    ReportSaveOutcome(false, reason);
  } else {
    ReportSaveOutcome(true, {});
  }
  // Cleared after success and failure alike, so the next batch starts with no saved states.
  before_.clear();
  cleared_ = false;
}

}  // namespace campus::store_detail
