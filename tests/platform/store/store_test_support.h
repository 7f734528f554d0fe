#pragma once

// Shared pieces of the store tests: a scratch folder, file bytes, and a table of typed entries.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "platform/store/key_value_store.h"

namespace campus::store_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "campus-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether `name` is FILE.damaged-YYYYMMDDTHHMMSSZ, optionally followed by -N.
inline bool IsDamagedCopyName(const std::string& name, const std::string& file) {
  const std::string prefix = file + ".damaged-";
  if (!name.starts_with(prefix)) return false;
  const std::string rest = name.substr(prefix.size());
  const std::string shape = "ddddddddTddddddZ";
  if (rest.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = rest[i] >= '0' && rest[i] <= '9';
    if (shape[i] == 'd' ? !digit : rest[i] != shape[i]) return false;
  }
  const std::string counter = rest.substr(shape.size());
  if (counter.empty()) return true;
  return counter.size() > 1 && counter[0] == '-' &&
         counter.find_first_not_of("0123456789", 1) == std::string::npos;
}

// The names a damaged FILE was moved to (its companions such as -wal excluded), sorted.
inline std::vector<std::filesystem::path> DamagedCopies(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;  // a parent that is no folder holds no copies
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
    if (IsDamagedCopyName(entry.path().filename().string(), file.filename().string())) {
      found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Runs SQL on a connection of its own, as another program would; fails the test on error.
inline void RunSql(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << (message ? message : "?");
  }
  sqlite3_free(message);
}

// An SQLite connection opened directly on a file, closed at the end of the scope.
class RawConnection {
 public:
  explicit RawConnection(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
    }
  }
  ~RawConnection() { sqlite3_close_v2(db_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  sqlite3* get() const { return db_; }
  void Run(const std::string& sql) const { RunSql(db_, sql); }

 private:
  sqlite3* db_ = nullptr;
};

// One typed value; the index is the StoreValueKind.
using Value = std::variant<int, float, std::string>;

struct Entry {
  std::string key;
  Value value;
};

inline StoreValueKind KindOfValue(const Value& value) {
  return static_cast<StoreValueKind>(value.index());
}

inline void Put(KeyValueStore& store, const Entry& entry) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int>) store.SetInt(entry.key, v);
        if constexpr (std::is_same_v<T, float>) store.SetFloat(entry.key, v);
        if constexpr (std::is_same_v<T, std::string>) store.SetString(entry.key, v);
      },
      entry.value);
}

// Floats compare by bits, so -0 and 0 differ; any NaN matches any NaN.
inline bool SameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Checks that the store holds exactly `entry` under its key, read with its own type.
inline void ExpectHolds(const KeyValueStore& store, const Entry& entry) {
  SCOPED_TRACE("key \"" + entry.key + "\"");
  EXPECT_TRUE(store.HasKey(entry.key));
  EXPECT_EQ(store.KindOf(entry.key), KindOfValue(entry.value));
  if (const int* v = std::get_if<int>(&entry.value)) {
    EXPECT_EQ(store.GetInt(entry.key, -7), *v);
  }
  if (const float* v = std::get_if<float>(&entry.value)) {
    const float read = store.GetFloat(entry.key, -7.f);
    EXPECT_TRUE(SameFloat(read, *v)) << read << " != " << *v;
  }
  if (const auto* v = std::get_if<std::string>(&entry.value)) {
    EXPECT_EQ(store.GetString(entry.key, "default"), *v);
  }
}

// Values at the edges of each type, and keys and texts that SQL or encodings could trip over.
inline std::vector<Entry> EdgeEntries() {
  return {
      {"CASH", 1500},
      {"zero", 0},
      {"negative", -42},
      {"int max", std::numeric_limits<int>::max()},
      {"int min", std::numeric_limits<int>::min()},
      {"locSave1", 12.5f},
      {"negative zero", -0.0f},
      {"smallest", std::numeric_limits<float>::denorm_min()},
      {"largest", FLT_MAX},
      {"not integral", 0.1f},
      {"integral float", 3.0f},
      {"infinity", std::numeric_limits<float>::infinity()},
      {"minus infinity", -std::numeric_limits<float>::infinity()},
      {"not a number", std::numeric_limits<float>::quiet_NaN()},
      {"sysString", std::string("638712345678901234")},
      {"numeric text", std::string("42")},
      {"empty text", std::string()},
      {"Straße ünïcödé 日本語", std::string("値 — ✓ 🎮")},
      {"it's \"quoted\"", std::string("'); DROP TABLE entries; --")},
      {"percent %s and ?1", std::string("\\ backslash \" quote ' apostrophe")},
      {"", std::string("the empty key")},
      {std::string("nul\0inside", 10), std::string("a\0b", 3)},
      {"long text", std::string(100000, 'x')},
  };
}

}  // namespace campus::store_test
