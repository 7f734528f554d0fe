// libFuzzer target for the JSON documents the game reads from servers: any bytes, as the
// analytics configuration and as the cross-promotion list, must end in a configuration or a
// list of games that agrees with the document, or in the document being refused; never a crash,
// a leak or a hang.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/services/cross_promo_server.h"
#include "game/services/vexo_analytics.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/analytics_sdk.h"
#include "platform/web/remote_json.h"

namespace {

constexpr const char* kOwn = "com.example.campus";
constexpr const char* kGroup = "Group2";

VexoAnalyticsManager& Manager() {
  static VexoAnalyticsManager* manager = [] {
    auto* e = new campus::Engine();
    e->device.packageIdentifier = kOwn;
    campus::Log::SetEcho(false);
    return e->CreateNode("Analytics")->AddComponent<VexoAnalyticsManager>();
  }();
  return *manager;
}

void CheckAnalytics(const std::string& text, const nlohmann::json& doc) {
  VexoAnalyticsManager& m = Manager();
  m._AnalyticsEnabled = false;
  m._DebugMode = false;
  m._adAnalyticsIDS.reset();
  campus::AnalyticsSdk::ClearRecords();
  VexoAnalyticsServerController::Instance().populateVexoAnalyticsParamsFromFile(text, m);
  // Analytics are on exactly when the document says so with a JSON true.
  const bool on = doc.is_object() && doc.contains("AnalyticsEnabled") && doc["AnalyticsEnabled"].is_boolean() &&
                  doc["AnalyticsEnabled"].get<bool>();
  if (m._AnalyticsEnabled != on) std::abort();
  if (!on && m._DebugMode) std::abort();
  // The SDK starts only with a key, and only when analytics are on.
  const bool started = !campus::AnalyticsSdk::StartedConfigurations().empty();
  const bool keyed = m._adAnalyticsIDS && m._adAnalyticsIDS->_FlurryID && !m._adAnalyticsIDS->_FlurryID->empty();
  if (started && !(on && keyed)) std::abort();
}

void CheckList(const std::string& text, const nlohmann::json& doc) {
  std::optional<std::vector<std::string>> games = PromotedPackages(text, kGroup, kOwn);
  if (doc.is_discarded() != !games.has_value()) std::abort();
  if (!games) return;
  // Every text of the group's array except this game, in order; nothing else.
  std::vector<std::string> expected;
  if (doc.is_object() && doc.contains(kGroup) && doc[kGroup].is_array())
    for (const auto& e : doc[kGroup])
      if (e.is_string() && e.get<std::string>() != kOwn) expected.push_back(e.get<std::string>());
  if (*games != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json doc = campus::ParseRemoteJson(text);
  CheckAnalytics(text, doc);
  CheckList(text, doc);
  campus::Log::Clear();
  return 0;
}
