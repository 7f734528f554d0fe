// Opening the store file: checking that it is a healthy store of ours, moving a damaged one aside
// and falling back to memory when the file cannot be used.

#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <system_error>

#include "platform/store/key_value_store.h"
#include "platform/store/sqlite_store.h"

namespace campus {
namespace {

using store_detail::SqliteDb;
using store_detail::SqliteStore;

// Long enough to ride out another connection's write, short enough not to stall a launch when
// another instance holds the file.
constexpr int kBusyTimeoutMs = 1000;

constexpr const char* kNotSaved = "; using an in-memory store, nothing will be saved";

// What a look at the file concluded. Only a file that is positively broken, or positively not
// ours, is Damaged; anything else that goes wrong leaves the file alone.
enum class Verdict { Usable, Damaged, Unavailable };

struct Checked {
  Verdict verdict = Verdict::Unavailable;
  std::string reason;
  SqliteDb db;            // open; ready for use when Usable, readable when readOnly
  bool readOnly = false;  // an Unavailable store whose contents can still be read
  int rc = SQLITE_OK;     // the SQLite result that made it Unavailable, when one did
};

// How a file is opened: to use it, or only to read what it holds.
enum class Access { ReadWrite, ReadOnly, Immutable };

Verdict VerdictOf(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Verdict::Damaged
                                                               : Verdict::Unavailable;
}

std::string ReasonOf(sqlite3* db, int rc) {
  const int primary = rc & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    return std::string("it is in use by another program (") + sqlite3_errmsg(db) + ")";
  }
  return sqlite3_errmsg(db);
}

struct Rows {
  int rc = SQLITE_OK;
  std::vector<std::vector<std::string>> rows;  // NULL columns read as ""
  std::vector<std::vector<bool>> isNull;
};

// Runs one fixed statement (no parameters) and collects every row as text.
Rows Query(sqlite3* db, const char* sql) {
  Rows result;
  sqlite3_stmt* raw = nullptr;
  result.rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  store_detail::SqliteStatement statement(raw);
  if (result.rc != SQLITE_OK) return result;
  while ((result.rc = sqlite3_step(raw)) == SQLITE_ROW) {
    auto& row = result.rows.emplace_back();
    auto& nulls = result.isNull.emplace_back();
    for (int i = 0; i < sqlite3_column_count(raw); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
      row.emplace_back(text ? std::string(text, sqlite3_column_bytes(raw, i)) : std::string());
      nulls.push_back(sqlite3_column_type(raw, i) == SQLITE_NULL);
    }
  }
  if (result.rc == SQLITE_DONE) result.rc = SQLITE_OK;
  return result;
}

// Column `column` of the first row as a number; -1 when it is none.
long long ToNumber(const Rows& rows, std::size_t column) {
  long long value = -1;
  if (rows.rows.empty() || rows.rows[0].size() <= column) return value;
  const std::string& text = rows.rows[0][column];
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Checked Fail(Checked checked, Verdict verdict, std::string reason) {
  checked.verdict = verdict;
  checked.reason = std::move(reason);
  return checked;
}

// Opens the file and decides whether it is a store of ours (or a new, empty file), without
// writing to it until it is known to be one. A Usable result is in WAL mode with full syncs.
// A file: URI naming the file, every byte outside the unreserved ones percent-encoded.
std::string FileUri(const std::filesystem::path& file, const char* query) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + query;
}

Checked Check(const std::filesystem::path& file, Access access = Access::ReadWrite) {
  Checked checked;
  // This SQLite takes names starting with "file:" as URIs; a relative file of that name is a file.
  std::string name = file.string();
  if (name.starts_with("file:")) name = "./" + name;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
  if (access == Access::ReadOnly) flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE;
  if (access == Access::Immutable) {
    // Without a write-ahead log beside it that could be read, the file alone is the store (a
    // store closed cleanly has folded its log into the file).
    name = FileUri(file, "?immutable=1");
    flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE;
  }
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  checked.db.reset(raw);
  checked.rc = rc;
  if (rc != SQLITE_OK) {
    std::string reason = raw ? ReasonOf(raw, rc) : "out of memory";
    checked.db.reset();
    return Fail(std::move(checked), Verdict::Unavailable, std::move(reason));
  }
  sqlite3* db = checked.db.get();
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Closing the last connection would otherwise fold the write-ahead log into the file and delete
  // it: a damaged or foreign file must leave this check as it came, log included.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // Every page must be sound: this reads the whole file, so a truncated or foreign file
  //    fails here.
  Rows integrity = Query(db, "PRAGMA integrity_check(1)");
  checked.rc = integrity.rc;
  if (integrity.rc != SQLITE_OK) {
    return Fail(std::move(checked), VerdictOf(integrity.rc), ReasonOf(db, integrity.rc));
  }
  if (integrity.rows.empty() || integrity.rows[0][0] != "ok") {
    return Fail(std::move(checked), Verdict::Damaged,
                "integrity check failed: " +
                    (integrity.rows.empty() ? std::string("no result") : integrity.rows[0][0]));
  }

  // It must be ours: our application id, a format we know and exactly our table.
  Rows header = Query(db,
                      "SELECT (SELECT application_id FROM pragma_application_id), "
                      "(SELECT user_version FROM pragma_user_version)");
  Rows schema = Query(db, "SELECT type, name, sql FROM sqlite_schema ORDER BY name");
  if (header.rc != SQLITE_OK || schema.rc != SQLITE_OK) {
    const int failed = header.rc != SQLITE_OK ? header.rc : schema.rc;
    return Fail(std::move(checked), VerdictOf(failed), ReasonOf(db, failed));
  }
  const long long applicationId = ToNumber(header, 0);
  const long long version = ToNumber(header, 1);
  const bool fresh = schema.rows.empty() && applicationId == 0 && version == 0;
  if (!fresh) {
    if (applicationId != store_detail::kApplicationId) {
      return Fail(std::move(checked), Verdict::Damaged,
                  "it is an SQLite database of another program (application id " +
                      std::to_string(applicationId) + ")");
    }
    if (version > store_detail::kFormatVersion) {
      return Fail(std::move(checked), Verdict::Unavailable,
                  "it was written by a newer version of the store (format " +
                      std::to_string(version) + ")");
    }
    const bool oursExactly =
        version == store_detail::kFormatVersion && schema.rows.size() == 2 &&
        schema.rows[0] ==
            std::vector<std::string>{"table", "entries", store_detail::kEntriesTableSql} &&
        schema.rows[1][0] == "index" && schema.rows[1][1] == "sqlite_autoindex_entries_1" &&
        schema.isNull[1][2];
    if (!oursExactly) {
      return Fail(std::move(checked), Verdict::Damaged, "its tables are not those of a store");
    }
  }

  // Only now may the file be written to.
  if (access != Access::ReadWrite) {
    checked.readOnly = !fresh;
    return Fail(std::move(checked), Verdict::Unavailable, "opened to read only");
  }
  if (sqlite3_db_readonly(db, "main") == 1) {
    checked.readOnly = !fresh;
    return Fail(std::move(checked), Verdict::Unavailable, "it is read-only");
  }
  Rows journal = Query(db, "PRAGMA journal_mode = WAL");
  if (journal.rc == SQLITE_OK) {
    journal.rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  }
  checked.rc = journal.rc;
  if (journal.rc != SQLITE_OK) {
    return Fail(std::move(checked), VerdictOf(journal.rc), ReasonOf(db, journal.rc));
  }
  if (fresh) {
    for (const char* step : {"BEGIN IMMEDIATE", store_detail::kEntriesTableSql,
                             store_detail::kStampFormatSql, "COMMIT"}) {
      rc = sqlite3_exec(db, step, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) break;
    }
    if (rc != SQLITE_OK) {
      std::string reason = "cannot create the store: " + ReasonOf(db, rc);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return Fail(std::move(checked), Verdict::Unavailable, std::move(reason));
    }
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  checked.verdict = Verdict::Usable;
  return checked;
}

std::string UtcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
  std::filesystem::path result = file;
  result += suffix;
  return result;
}

// SQLite's companion files of a database, which belong with it wherever it goes.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Renames the file and its companions to a name beside it that nothing uses yet. Returns the
// new name of the file, or an empty path and `error`.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::string& error) {
  const std::string base = ".damaged-" + UtcStamp();
  std::filesystem::path target;
  for (int attempt = 1;; ++attempt) {
    target = WithSuffix(file, attempt == 1 ? base : base + "-" + std::to_string(attempt));
    std::error_code ec;
    bool taken = std::filesystem::exists(std::filesystem::symlink_status(target, ec));
    for (const char* companion : kCompanions) {
      taken = taken || std::filesystem::exists(
                           std::filesystem::symlink_status(WithSuffix(target, companion), ec));
    }
    if (!taken) break;
  }
  std::error_code ec;
  std::filesystem::rename(file, target, ec);
  if (ec) {
    error = "cannot move it to " + target.string() + ": " + ec.message();
    return {};
  }
  for (const char* companion : kCompanions) {
    const std::filesystem::path from = WithSuffix(file, companion);
    if (!std::filesystem::exists(std::filesystem::symlink_status(from, ec))) continue;
    std::filesystem::rename(from, WithSuffix(target, companion), ec);
    if (ec) {
      error = "moved it to " + target.string() + " but cannot move " + from.string() + ": " +
              ec.message();
      return {};
    }
  }
  return target;
}

StoreOpenResult InMemory(std::string error) { return {MakeMemoryStore(), std::move(error)}; }

// The store as it is in a file that can be read but not written, copied into memory.
StoreOpenResult CopiedIntoMemory(Checked checked, const std::filesystem::path& file) {
  const std::string unusable =
      "cannot use store file " + file.string() + " (" + checked.reason + ")";
  std::string error;
  std::unique_ptr<SqliteStore> source = SqliteStore::Create(std::move(checked.db), file, error);
  if (!source) return InMemory(unusable + "; reading it failed (" + error + ")" + kNotSaved);
  StoreOpenResult result{MakeMemoryStore(), {}};
  source->CopyReadableInto(*result.store);
  result.error =
      unusable + "; its contents were loaded into an in-memory store, changes will not be saved";
  return result;
}

StoreOpenResult Ready(Checked checked, const std::filesystem::path& file, std::string error) {
  std::string reason;
  std::unique_ptr<SqliteStore> store = SqliteStore::Create(std::move(checked.db), file, reason);
  if (!store) {
    return InMemory("cannot use store file " + file.string() + " (" + reason + ")" + kNotSaved);
  }
  return {std::move(store), std::move(error)};
}

}  // namespace

StoreOpenResult OpenFileStore(const std::filesystem::path& file) {
  if (file.empty()) return InMemory(std::string("no store file given") + kNotSaved);
  if (file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
      return InMemory("cannot create the folder " + file.parent_path().string() +
                      " of store file " + file.string() + " (" + ec.message() + ")" + kNotSaved);
    }
  }

  Checked checked = Check(file);
  switch (checked.verdict) {
    case Verdict::Usable:
      return Ready(std::move(checked), file, {});
    case Verdict::Unavailable: {
      if (checked.readOnly) return CopiedIntoMemory(std::move(checked), file);
      // A file that cannot be opened for writing (a read-only folder, where SQLite cannot make
      // the write-ahead log beside it) may still be read: the progress is loaded, not saved.
      const int primary = checked.rc & 0xff;
      if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) {
        for (Access access : {Access::ReadOnly, Access::Immutable}) {
          Checked readable = Check(file, access);
          if (!readable.readOnly) continue;
          readable.reason = checked.reason;
          return CopiedIntoMemory(std::move(readable), file);
        }
      }
      return InMemory("cannot use store file " + file.string() + " (" + checked.reason + ")" +
                      kNotSaved);
    }
    case Verdict::Damaged:
      break;
  }

  // A damaged file: keep it beside, under a name of its own, and start afresh in its place.
  const std::string damaged =
      "store file " + file.string() + " is damaged (" + checked.reason + ")";
  checked.db.reset();  // closes the file before it moves
  std::string moveError;
  const std::filesystem::path target = MoveAside(file, moveError);
  if (target.empty()) return InMemory(damaged + "; " + moveError + kNotSaved);
  Checked fresh = Check(file);
  if (fresh.verdict != Verdict::Usable) {
    return InMemory(damaged + "; moved it to " + target.string() +
                    " but cannot start a fresh store there (" + fresh.reason + ")" + kNotSaved);
  }
  return Ready(std::move(fresh), file,
               damaged + "; moved it to " + target.string() + " and started a fresh store");
}

}  // namespace campus
