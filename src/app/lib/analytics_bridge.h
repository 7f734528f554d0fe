#pragma once
// The scenario runner's view of the analytics SDK: the events it received and where it writes
// them. Without the SDK in the build, no events and no output file.

#include <filesystem>
#include <string>
#include <vector>

namespace campus::app {

/// Whether the analytics SDK is part of this build.
bool HasAnalyticsSdk();
/// Names of the events the SDK received, in order.
std::vector<std::string> ReceivedEventNames();
/// Has the SDK append every event it receives to `file` as JSON lines. False without the SDK.
bool SetAnalyticsOutput(const std::filesystem::path& file);

}  // namespace campus::app
