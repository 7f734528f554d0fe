#pragma once
// The analytics SDK, headless: records every configuration it was started with and every event
// it received, and can append the events as JSON lines to a file.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/statics.h"

namespace campus {

/// One event as the SDK received it.
struct AnalyticsEvent {
  std::string name;
  nlohmann::json params = nlohmann::json::object();
};

/// The settings an analytics SDK is started with.
struct AnalyticsStartOptions {
  std::string apiKey;
  bool crashReporting = true;
  bool logging = false;
  int logLevel = 2;
  /// The configuration as recorded: a JSON object text with these four fields.
  std::string Describe() const;
};

/// The headless analytics SDK (class-level). Events are recorded whether or not the SDK was
/// started; the game decides what to send. The records are what reached the outside world, so
/// like the log they survive a relaunch (ClearRecords empties them); whether the SDK has been
/// started belongs to the process and is reset by a relaunch.
class AnalyticsSdk {
 public:
  static void Start(const std::string& configuration);
  static void Start(const AnalyticsStartOptions& options) { Start(options.Describe()); }
  static bool Started() { return *started_; }
  static void LogEvent(const std::string& name, const nlohmann::json& params = {});

  static const std::vector<AnalyticsEvent>& Received() { return received_; }
  static const std::vector<std::string>& StartedConfigurations() { return configurations_; }
  static void ClearRecords();

  /// From now on every event is also appended to `path` as one line
  /// {"event": NAME, "params": {...}} and flushed. An empty path stops the output. A file
  /// that cannot be written is reported once in the log; recording goes on.
  static void SetOutputFile(const std::filesystem::path& path);
  static const std::filesystem::path& OutputFile() { return outputFile_; }

 private:
  static void WriteLine(const AnalyticsEvent& e);

  static inline Static<bool> started_{false};
  static inline std::vector<AnalyticsEvent> received_{};
  static inline std::vector<std::string> configurations_{};
  static inline std::filesystem::path outputFile_{};
  static inline bool outputFailed_ = false;
};

}  // namespace campus
