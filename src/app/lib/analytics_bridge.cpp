#include "app/lib/analytics_bridge.h"

#if __has_include("platform/packages/analytics_sdk.h")
#include "platform/packages/analytics_sdk.h"
// Chooses which of the two sets of definitions below is compiled.
#define CAMPUS_APP_HAS_ANALYTICS 1
#endif

namespace campus::app {

#ifdef CAMPUS_APP_HAS_ANALYTICS
bool HasAnalyticsSdk() { return true; }

std::vector<std::string> ReceivedEventNames() {
  std::vector<std::string> out;
  for (const auto& e : AnalyticsSdk::Received()) out.push_back(e.name);
  return out;
}

bool SetAnalyticsOutput(const std::filesystem::path& file) {
  AnalyticsSdk::SetOutputFile(file);
  return true;
}
#else
bool HasAnalyticsSdk() { return false; }
std::vector<std::string> ReceivedEventNames() { return {}; }
bool SetAnalyticsOutput(const std::filesystem::path&) { return false; }
#endif

}  // namespace campus::app
