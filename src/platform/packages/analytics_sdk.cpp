/*
 * Keeps the start configurations and the received events in static lists and copies each event to
 * a file while one is set. LogEvent stores the event before WriteLine runs, so a failed write
 * never costs the record.
 */
#include "platform/packages/analytics_sdk.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/engine/log.h"

namespace campus {

std::string AnalyticsStartOptions::Describe() const {
  nlohmann::json j = {{"apiKey", apiKey}, {"crashReporting", crashReporting}, {"logging", logging}, {"logLevel", logLevel}};
  return j.dump();
}

void AnalyticsSdk::Start(const std::string& configuration) {
  started_ = true;
  configurations_.push_back(configuration);
}

void AnalyticsSdk::LogEvent(const std::string& name, const nlohmann::json& params) {
  AnalyticsEvent e;
  e.name = name;
  // An object is kept as it is, another non-null value such as 5 becomes {"value": 5}, and null
  // leaves the default empty object.
  if (params.is_object()) e.params = params;
  else if (!params.is_null()) e.params = nlohmann::json{{"value", params}};
  received_.push_back(e);
  if (!outputFile_.empty()) WriteLine(received_.back());
}

void AnalyticsSdk::ClearRecords() {
  received_.clear();
  configurations_.clear();
}

void AnalyticsSdk::SetOutputFile(const std::filesystem::path& path) {
  outputFile_ = path;
  outputFailed_ = false;
}

void AnalyticsSdk::WriteLine(const AnalyticsEvent& e) {
  // Open, append and close per event: every line is on disk when LogEvent returns.
  std::ofstream out(outputFile_, std::ios::app | std::ios::binary);
  if (out) {
    const nlohmann::json line = {{"event", e.name}, {"params", e.params}};
    // The replace handler substitutes invalid UTF-8, where the default one would throw.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out.flush();
  }
  // Tested after the flush, so a failed open and a failed write both end here.
  if (!out) {
    if (!outputFailed_)
      Log::Error("AnalyticsSdk: cannot write events to " + outputFile_.string() + ": " + std::strerror(errno));
    outputFailed_ = true;
    return;
  }
  outputFailed_ = false;
}

}  // namespace campus
