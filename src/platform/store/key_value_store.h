#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace campus {

// The type a key currently holds. A key holds exactly one type; writing another type replaces it.
enum class StoreValueKind { Int, Float, String };

// Receives failures of single reads and writes after a store is open (a full disk, a file locked
// by another program), so that the engine can put them in its log.
using StoreErrorHandler = std::function<void(const std::string& message)>;

// What the game remembers between launches: typed ints, floats and strings by key.
// A typed read of an absent key, or of a key that holds another type, returns the caller's default.
// Every write is visible to the next read. Used from the main thread only; not thread-safe.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  virtual void SetInt(const std::string& key, int value) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;

  virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
  virtual float GetFloat(const std::string& key, float defaultValue = 0.f) const = 0;
  virtual std::string GetString(const std::string& key,
                                const std::string& defaultValue = "") const = 0;

  virtual bool HasKey(const std::string& key) const = 0;
  virtual void DeleteKey(const std::string& key) = 0;  // absent keys are ignored
  virtual void DeleteAll() = 0;

  // The type the key holds, or nothing when it is absent (or its stored value is unreadable).
  virtual std::optional<StoreValueKind> KindOf(const std::string& key) const = 0;
  // Every key, in byte order.
  virtual std::vector<std::string> Keys() const = 0;

  // Without a handler, failures go to standard error.
  void SetErrorHandler(StoreErrorHandler handler) { errorHandler_ = std::move(handler); }

 protected:
  void ReportError(const std::string& message) const;

 private:
  StoreErrorHandler errorHandler_;
};

// A store that lives as long as the object: for tests and as the fallback when no file is usable.
std::unique_ptr<KeyValueStore> MakeMemoryStore();

// The outcome of opening the store file. `store` is always usable; `error` is empty when the file
// opened as it should, otherwise it says what happened to which file and what the store is now.
struct StoreOpenResult {
  std::unique_ptr<KeyValueStore> store;
  std::string error;
};

// Opens (or creates) the store in one SQLite file, with its parent folder if missing. Every write
// is durable when the call returns (WAL journal, synchronous=FULL).
// - A damaged file (not SQLite, failing its integrity check, or tables that are not ours) is moved
//   beside itself with its -wal/-shm as NAME.damaged-TIMESTAMP (UTC, 20261222T211500Z) and a fresh
//   store is started at the original path.
// - A file that cannot be used as it is but is not known to be damaged (locked by another program,
//   read-only, written by a newer format, an unusable folder) is left untouched and the result is
//   an in-memory store, holding the file's contents when they could be read.
// Never throws.
StoreOpenResult OpenFileStore(const std::filesystem::path& file);

}  // namespace campus
