#pragma once
// Analytics: the remote analytics configuration fetched once per launch (with the packaged
// "AnalyticsData" copy as fallback) and the manager that turns the game's moments into events
// for the analytics SDK (VexoAnalyticsServerController, VexoAnalyticsManager); and the start-up
// render tuning of the first scene (RenderTuningInit).

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/core/links/analytics.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/packages/hooks.h"
#include "platform/web/web_request.h"

class VexoAnalyticsManager;

/// Key names of the analytics configuration document.
struct VexoAnalyticConstants {
  static constexpr const char* FILE_PATH_AnalyticData = "AnalyticsData";
  static constexpr const char* KEY_AnalyticsEnabled = "AnalyticsEnabled";
  static constexpr const char* KEY_DebugMode = "DebugMode";
  static constexpr const char* KEY_AnalyticsIDs = "AnalyticsIDs";
  static constexpr const char* KEY_FlurryID = "FlurryID";
  static constexpr const char* KEY_OneSignalID = "OneSignalID";
};

/// The analytics service IDs of the configuration document; either may be absent.
struct VexoAdAnalyticsIDS {
  CAMPUS_RECORD(VexoAdAnalyticsIDS)
  std::optional<std::string> _FlurryID;
  std::optional<std::string> _OneSignalID;
};

/// The standard events; their names are given by getStringFromEventType.
CAMPUS_ENUM(VexoAnalyticsEvent, DomainName = 0, VersionNo = 1, GameLaunch = 2, PlayBtn = 3, SettingsBtn = 4,
            RateUsBtn = 5, RateUsInGame = 6, RateUsYes = 7, RateUsNo = 8, MoreGamesBtn = 9, ExitBtn = 10,
            HelpBtn = 11, ShopOpen = 12, WatchVideoUnlockLvl = 13, WatchVideoEarnCoins = 14,
            PlayerPurchased = 15, PlayerSelect = 16, VehiclePurchased = 17, VehicleSelect = 18,
            WeaponPurchased = 19, WeaponSelect = 20, ToolPurchased = 21, ToolSelect = 22, ItemPurchased = 23,
            ItemSelect = 24, LevelPlay = 26, LevelFailed = 27, LevelComplete = 28, GameModeSelected = 29,
            OnApplicationPause = 30, OnApplicationResume = 31, OnApplicationQuit = 32)

/// Fetches the analytics configuration document for this application and applies it to the
/// manager. One per process, created on first use.
class VexoAnalyticsServerController {
 public:
  static constexpr const char* className = "VexoAnalyticsServerController";
  static VexoAnalyticsServerController& Instance();

  /// Raised after a document switched analytics on.
  static campus::HookId AddOnPopulateVexoAdsParmsCallback(std::function<void()> handler);
  static void RemoveOnPopulateVexoAdsParmsCallback(campus::HookId id);

  std::string baseURL;
  std::string packagesURL;
  const std::string VexoAnalyticsURL = "VexoAnalytics/";

  void DownloadAllJsonData(VexoAnalyticsManager& manager);
  void populateVexoAnalyticsParamsFromResponse(const nlohmann::json& document, VexoAnalyticsManager& manager);
  void populateVexoAnalyticsParamsFromFile(const std::string& text, VexoAnalyticsManager& manager);
  void PopulateVexoAnalyticsParamsEmpty(VexoAnalyticsManager& manager);

 private:
  static inline campus::Static<std::shared_ptr<VexoAnalyticsServerController>> instance_{};
  static inline campus::Static<campus::HookList<>> onPopulateVexoAdsParmsCallback_{};
};

/// The game's analytics: three LogEvent operations, dropped while the configuration has not
/// switched analytics on; the SDK is started with the configured key.
class VexoAnalyticsManager : public campus::Component, public analyticsLink {
  CAMPUS_TYPE(VexoAnalyticsManager, campus::Component)

 public:
  static inline campus::Static<campus::Ref<VexoAnalyticsManager>> _instance{};
  /// The live manager; looked up in the loaded scenes when none is registered. May be none.
  static VexoAnalyticsManager* Instance();

  bool isFromAwake = false;
  bool _AnalyticsEnabled = false;
  bool _DebugMode = false;
  std::optional<VexoAdAnalyticsIDS> _adAnalyticsIDS;
  /// Seconds the configuration fetch may take.
  float configurationTimeout = 10;

  void Created() override;
  void Enabled() override;
  void Disabled() override;
  void Started() override;
  void AppQuitting() override;
  ~VexoAnalyticsManager() override;

  void LogEvent(const std::string& EventName) override;
  void LogEvent(VexoAnalyticsEvent vexoAnalyticsEvent);
  void LogEvent(VexoAnalyticsEvent vexoAnalyticsEvent, int number);
  static std::string getStringFromEventType(VexoAnalyticsEvent e, int number);

  /// Sends the request with the configuration timeout and blocks until it is done.
  campus::WebRequest GetAdsJson(campus::WebRequest request);
  /// Applies the packaged copy of the configuration document.
  void ReadJsonAdsDataFromFile();

  void VexoAnalyticsServerController_onPopulateVexoAdsParmsCallback();
  bool ShouldProceedForAnalytics();
  bool ShouldProceedForAnalyticsSdk();
  void IntializeAnalyticsSdk();

 private:
  campus::Routine sendConfigurationRequest(campus::WebRequest request);
  campus::HookId populateHook_ = 0;
};

/// Start-up render settings: the frame rate and the main camera's per-layer cull distances.
class RenderTuningInit : public campus::Component {
  CAMPUS_TYPE(RenderTuningInit, campus::Component)

 public:
  static constexpr int frameRate = 100;
  void Created() override;
  void Started() override;
};
