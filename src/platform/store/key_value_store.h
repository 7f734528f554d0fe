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

// Told when saving stops working (with the reason) and when it works again (with nothing), once
// per change, so that a player can be told that progress is not being saved.
using SaveStatusHandler = std::function<void(const std::optional<std::string>& failure)>;

// What the game remembers between launches: typed ints, floats and strings by key.
// A typed read of an absent key, or of a key that holds another type, returns the caller's default.
// Every write is visible to the next read. Used from the main thread only; not thread-safe.
//
// Writes can be grouped in a batch (BeginBatch .. EndBatch, or a StoreBatch scope): they read
// back at once, and reach the file together when the outermost batch ends, in one transaction:
// all of them or none, for one sync of the disk. Batches nest; an inner batch joins the outer
// one. A write outside any batch is a batch of its own, durable when the call returns.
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

  // Opens a batch, or joins the one that is open.
  virtual void BeginBatch() {}
  // Ends the batch; the outermost end commits its writes. When that fails, the failure is
  // reported and every write of the batch is undone, in the file and in what reads return.
  virtual void EndBatch() {}

  // Without a handler, failures go to standard error.
  void SetErrorHandler(StoreErrorHandler handler) { errorHandler_ = std::move(handler); }
  void SetSaveStatusHandler(SaveStatusHandler handler) { saveStatusHandler_ = std::move(handler); }
  // Whether the last attempt to save worked (true before any attempt), and why it did not.
  bool saving() const { return saving_; }
  const std::string& saveFailure() const { return saveFailure_; }

 protected:
  void ReportError(const std::string& message) const;
  // Records the outcome of one attempt to save and tells the status handler when it changed.
  void ReportSaveOutcome(bool saved, const std::string& reason);

 private:
  StoreErrorHandler errorHandler_;
  SaveStatusHandler saveStatusHandler_;
  bool saving_ = true;
  std::string saveFailure_;
};

// A batch of the store for as long as the scope lives (see KeyValueStore::BeginBatch): the writes
// of one outcome of the game, say, which must be saved whole or not at all.
class StoreBatch {
 public:
  explicit StoreBatch(KeyValueStore& store) : store_(store) { store_.BeginBatch(); }
  ~StoreBatch() { store_.EndBatch(); }
  StoreBatch(const StoreBatch&) = delete;
  StoreBatch& operator=(const StoreBatch&) = delete;

 private:
  KeyValueStore& store_;
};

// A store that lives as long as the object: for tests and as the fallback when no file is usable.
std::unique_ptr<KeyValueStore> MakeMemoryStore();

// The outcome of opening the store file. `store` is always usable; `error` is empty when the file
// opened as it should, otherwise it says what happened to which file and what the store is now.
struct StoreOpenResult {
  std::unique_ptr<KeyValueStore> store;
  std::string error;
};

// Opens (or creates) the store in one SQLite file, with its parent folder if missing. A write is
// durable when its batch ends (WAL journal, synchronous=FULL: one sync a batch). The whole table
// is read once, at opening; reads are served from memory after that, and only look at the file
// again when another connection has changed it.
// - A damaged file (not SQLite, failing its integrity check, or tables that are not ours) is moved
//   beside itself with its -wal/-shm as NAME.damaged-TIMESTAMP (UTC, 20261222T211500Z) and a fresh
//   store is started at the original path.
// - A file that cannot be used as it is but is not known to be damaged (locked by another program,
//   read-only, written by a newer format, an unusable folder) is left untouched and the result is
//   an in-memory store, holding the file's contents when they could be read.
// Never throws.
StoreOpenResult OpenFileStore(const std::filesystem::path& file);

}  // namespace campus
