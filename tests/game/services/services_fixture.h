#pragma once
// Shared fixture of the services tests: a fresh engine whose configuration server is a
// fault-injecting loopback server of the test, a scratch resources folder for the packaged
// analytics document, requests settled once per frame, and the SDK records emptied.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/services/vexo_core.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/ads_sdk.h"
#include "platform/packages/analytics_sdk.h"
#include "platform/web/fault_server.h"
#include "platform/web/web_request.h"

namespace servicestest {

inline constexpr float kFrame = 1.f / 60;
inline constexpr const char* kPackage = "com.test.services";
inline constexpr const char* kStore = "https://store.test/app?id=";

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    campus::ResetAllStatics();
    campus::Log::Clear();
    campus::AnalyticsSdk::ClearRecords();
    campus::AdMediationSdk::ClearRecords();
    campus::WebClient::ClearRecords();
    campus::WebClient::SetSettleEachFrame(true);
    campus::WebClient::SetOffline(false);
    engine.device.packageIdentifier = kPackage;
    engine.device.version = "3.1.4";
    engine.deployment["TARVELO_DOT_COM"] = server.Base();
    engine.deployment["storeBaseURL"] = kStore;
    resources = std::filesystem::temp_directory_path() / ("campus-services-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(resources);
    engine.resources.SetRoot(resources);
  }
  void TearDown() override {
    campus::WebClient::SetSettleEachFrame(false);
    campus::WebClient::SetOffline(false);
    std::filesystem::remove_all(resources);
  }

  /// The services root choosing `domain`.
  campus::SceneNode* Root(DomainName domain = DomainName::TARVELO_DOT_COM) {
    campus::SceneNode* n = engine.CreateNode("Services");
    n->AddComponent<VexoAllPluginsDonotDestroy>()->_domianNameURL = domain;
    return n;
  }
  void Packaged(const std::string& text) { std::ofstream(resources / "AnalyticsData.json") << text; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Tick(kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }

  /// The messages of the log, in order.
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const auto& e : campus::Log::Entries()) out.push_back(e.message);
    return out;
  }
  /// The lines of the services' log facade, without the prefix, in order.
  static std::vector<std::string> FacadeLines() {
    std::vector<std::string> out;
    const std::string prefix = "VexoLogsManager: ";
    for (const auto& e : campus::Log::Entries())
      if (e.message.rfind(prefix, 0) == 0) out.push_back(e.message.substr(prefix.size()));
    return out;
  }
  static bool Has(const std::string& line) { return campus::Log::Contains(line); }
  static std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const auto& e : campus::AnalyticsSdk::Received()) out.push_back(e.name);
    return out;
  }

  webtest::FaultServer server;
  campus::Engine engine;
  std::filesystem::path resources;
};

}  // namespace servicestest
