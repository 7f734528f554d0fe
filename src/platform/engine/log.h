#pragma once
// The engine log: one stream of leveled lines, kept in memory so tests and scenarios can read it.

#include <cstddef>
#include <string>
#include <vector>

namespace campus {

enum class LogLevel { Info, Warning, Error };

/// One line of the log.
struct LogEntry {
  LogLevel level;
  std::string message;
};

/// Process-wide log. Every line is kept (tests read them); echoing to stderr is optional.
class Log {
 public:
  static void Info(const std::string& message) { Write(LogLevel::Info, message); }
  static void Warning(const std::string& message) { Write(LogLevel::Warning, message); }
  static void Error(const std::string& message) { Write(LogLevel::Error, message); }
  static void Write(LogLevel level, const std::string& message);

  static const std::vector<LogEntry>& Entries() { return entries_; }
  static std::size_t Size() { return entries_.size(); }
  /// True if any line from `from` on reads exactly `message`.
  static bool Contains(const std::string& message, std::size_t from = 0);
  static void Clear() { entries_.clear(); }
  /// Echo every line to standard error as it is written ("[info] ...").
  static void SetEcho(bool echo) { echo_ = echo; }

 private:
  static inline std::vector<LogEntry> entries_{};
  static inline bool echo_ = false;
};

}  // namespace campus
