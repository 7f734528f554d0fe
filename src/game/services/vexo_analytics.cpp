/*
 * Fetches the game's analytics configuration at start-up, starts the analytics SDK with it and
 * sends named events. The manager's Started asks the server controller for a JSON document, and a
 * failed request falls back to a packaged copy. The controller writes the result into the
 * manager's fields and raises a hook, on which the manager starts the SDK. All of this finishes
 * before the first events are logged, because the request blocks. LogEvent then checks the same
 * fields on every call. A small separate component sets the frame rate and the camera's cull
 * distances per layer.
 */
#include "game/services/vexo_analytics.h"

#include <cstdlib>

#include "game/services/persistent_instance.h"
#include "game/services/vexo_core.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/analytics_sdk.h"
#include "platform/web/remote_json.h"
#include "platform/world/rendering.h"

using campus::Ref;
using nlohmann::json;

namespace {

// The link gets a function that looks the manager up when asked, since none exists during static
// initialisation.
const bool linked = (coreLink<analyticsLink>::Provide([]() -> analyticsLink* { return VexoAnalyticsManager::Instance(); }),
                     true);

/// The JSON reader's boolean conversion: JSON true and false; anything else reads false.
bool AsBool(const json& v) { return v.is_boolean() && v.get<bool>(); }

/// The JSON reader's text conversion: a text as it is, other values in their JSON form.
std::optional<std::string> AsText(const json& obj, const char* key) {
  // A missing key, a null and a parent that is not an object all give no value. A number is
  // accepted as text, so 123 becomes "123".
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// Rejects unparsable text and bare values such as 42. An array passes this test, but
// populateVexoAnalyticsParamsFromResponse then treats it as disabled because it has no keys.
bool HoldsDocument(const json& doc) { return !doc.is_discarded() && (doc.is_object() || doc.is_array()); }

}  // namespace

CAMPUS_DEFINE_RECORD(VexoAdAnalyticsIDS) {
  CAMPUS_FIELD(_FlurryID);
  CAMPUS_FIELD(_OneSignalID);
}

// --- VexoAnalyticsServerController -------------------------------------------------------------

VexoAnalyticsServerController& VexoAnalyticsServerController::Instance() {
  // Made on first use, so callers always get a live object.
  if (!*instance_) instance_ = std::make_shared<VexoAnalyticsServerController>();
  return **instance_;
}

// Static, so the manager can subscribe in Enabled before the controller instance has been made.
campus::HookId VexoAnalyticsServerController::AddOnPopulateVexoAdsParmsCallback(std::function<void()> handler) {
  return onPopulateVexoAdsParmsCallback_->Add(std::move(handler));
}
void VexoAnalyticsServerController::RemoveOnPopulateVexoAdsParmsCallback(campus::HookId id) {
  onPopulateVexoAdsParmsCallback_->Remove(id);
}

// Runs to the end before it returns: it picks the server, waits for the answer, then fills the
// manager from the answer or the packaged file. A failed request takes the file path, while an
// answer that is not a JSON object or array leaves the manager's fields as they were.
void VexoAnalyticsServerController::DownloadAllJsonData(VexoAnalyticsManager& manager) {
  // Which server: none chosen (or no root) means no request and no fallback.
  const VexoAllPluginsDonotDestroy* root = VexoAllPluginsDonotDestroy::instance();
  const std::string base = VexoUtils::GetDomainStringFromEnum(root ? root->_domianNameURL : DomainName::NONE);
  baseURL = base;
  if (base.empty()) {
    VexoLogsManager::DebugLogError(className, "Dear Developer Select Domain Name");
    return;
  }
  baseURL = base + VexoAnalyticsURL;
  // The server keeps one document per game, named after the package: "com.example.game" asks for
  // "com.example.game.json".
  packagesURL = campus::engine().device.packageIdentifier + ".json";

  // The random query value makes each address different, so a cached copy of the configuration is
  // not served in its place.
  campus::WebRequest request = campus::WebRequest::Get(baseURL + packagesURL + "?random=" + campus::WebClient::CacheBuster());
  request = manager.GetAdsJson(request);

  // An error status and a missing answer differ only in what is logged; both use the packaged
  // file.
  if (request.isHttpError()) {
    VexoLogsManager::DebugLogError(manager.gameObject(), request.error());
    VexoLogsManager::DebugLogError(className, "Package Name: " + packagesURL + " not Found On Server");
    manager.ReadJsonAdsDataFromFile();
    return;
  }
  if (request.isNetworkError()) {
    VexoLogsManager::DebugLogError(className, request.error());
    manager.ReadJsonAdsDataFromFile();
    return;
  }
  const std::string& body = request.text();
  VexoLogsManager::DebugLog(manager.gameObject(), "AllJsonData: " + body);
  const json doc = campus::ParseRemoteJson(body);
  if (!HoldsDocument(doc)) {
    // A server that answers with something else is not second-guessed with the packaged copy.
    VexoLogsManager::DebugLogError(manager.gameObject(), "Error in json response format");
    return;
  }
  populateVexoAnalyticsParamsFromResponse(doc, manager);
}

void VexoAnalyticsServerController::populateVexoAnalyticsParamsFromResponse(const json& document,
                                                                             VexoAnalyticsManager& manager) {
  // Only a JSON true enables analytics; the text "true" or the number 1 reads as false. The object
  // test comes first because the key lookups need an object.
  const bool enabled = document.is_object() && document.contains(VexoAnalyticConstants::KEY_AnalyticsEnabled) &&
                       AsBool(document[VexoAnalyticConstants::KEY_AnalyticsEnabled]);
  if (!enabled) {
    VexoLogsManager::DebugLog(manager, "Analytics are Disabled From Server Side");
    // Leaves before the hook is raised, so this document neither changes the manager nor starts
    // the SDK.
    return;
  }
  manager._AnalyticsEnabled = true;
  VexoLogsManager::DebugLog(manager, "Analytics are enabled From Server Side");
  // Without this key the manager keeps the debug mode it already had.
  if (document.contains(VexoAnalyticConstants::KEY_DebugMode))
    manager._DebugMode = AsBool(document[VexoAnalyticConstants::KEY_DebugMode]);
  if (document.contains(VexoAnalyticConstants::KEY_AnalyticsIDs)) {
    const json& ids = document[VexoAnalyticConstants::KEY_AnalyticsIDs];
    VexoAdAnalyticsIDS record;
    record._FlurryID = AsText(ids, VexoAnalyticConstants::KEY_FlurryID);
    record._OneSignalID = AsText(ids, VexoAnalyticConstants::KEY_OneSignalID);
    // The whole record is replaced, so an id missing from this document ends up without a value
    // instead of keeping an earlier one. Without the ids key, the earlier record stays.
    manager._adAnalyticsIDS = record;
  } else {
    VexoLogsManager::DebugLogError(className, "Error in json response format");
  }
  // Has to come last: the manager's handler starts the SDK at once and reads the switch, the debug
  // mode and the ids set above.
  if (onPopulateVexoAdsParmsCallback_->size() > 0) onPopulateVexoAdsParmsCallback_->Call();
}

// The packaged text goes through the same reader as a server answer, so both must have the same
// layout. Unlike a bad server answer, unreadable text here resets the manager.
void VexoAnalyticsServerController::populateVexoAnalyticsParamsFromFile(const std::string& text,
                                                                         VexoAnalyticsManager& manager) {
  const json doc = campus::ParseRemoteJson(text);
  if (HoldsDocument(doc)) populateVexoAnalyticsParamsFromResponse(doc, manager);
  else PopulateVexoAnalyticsParamsEmpty(manager);
}

void VexoAnalyticsServerController::PopulateVexoAnalyticsParamsEmpty(VexoAnalyticsManager& manager) {
  manager._AnalyticsEnabled = false;
  manager._DebugMode = false;
  // The ids become present but empty, which HasSdkKey treats the same as missing.
  manager._adAnalyticsIDS = VexoAdAnalyticsIDS{std::string(), std::string()};
}

// --- VexoAnalyticsManager ----------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(VexoAnalyticsManager) {
  CAMPUS_FIELD(isFromAwake);
  CAMPUS_FIELD(_AnalyticsEnabled);
  CAMPUS_FIELD(_DebugMode);
  CAMPUS_FIELD(_adAnalyticsIDS);
  CAMPUS_FIELD(configurationTimeout);
  // Picks the overload that takes the event's text; the enum forms are not bound.
  CAMPUS_OP_AS(LogEvent, void (VexoAnalyticsManager::*)(const std::string&));
  CAMPUS_OP(ReadJsonAdsDataFromFile);
  CAMPUS_OP(ShouldProceedForAnalytics);
  CAMPUS_OP(ShouldProceedForAnalyticsSdk);
  CAMPUS_OP(IntializeAnalyticsSdk);
}

VexoAnalyticsManager* VexoAnalyticsManager::Instance() { return campus::PersistentInstance(_instance); }

void VexoAnalyticsManager::Created() {
  _instance = Ref<VexoAnalyticsManager>(this);
  campus::engine().DontDestroyOnLoad(node());
  // LogEvent refuses every event until this is set.
  isFromAwake = true;
}

void VexoAnalyticsManager::Enabled() {
  // A non-zero id means the handler is already subscribed, and a second one would start the SDK
  // twice for each configuration. Disabled zeroes the id, so enabling again subscribes anew.
  if (populateHook_) return;
  Ref<VexoAnalyticsManager> self(this);
  populateHook_ = VexoAnalyticsServerController::AddOnPopulateVexoAdsParmsCallback([self] {
    if (VexoAnalyticsManager* m = self.Get()) m->VexoAnalyticsServerController_onPopulateVexoAdsParmsCallback();
  });
}

void VexoAnalyticsManager::Disabled() {
  VexoAnalyticsServerController::RemoveOnPopulateVexoAdsParmsCallback(populateHook_);
  populateHook_ = 0;
}

VexoAnalyticsManager::~VexoAnalyticsManager() {
  // After Disabled the id is 0, so the handler is not removed a second time.
  if (populateHook_) VexoAnalyticsServerController::RemoveOnPopulateVexoAdsParmsCallback(populateHook_);
}

// The handler added in Enabled must be in place by now, because the download raises the hook
// before it returns. When analytics is enabled with a key, the SDK is therefore already running at
// the first LogEvent.
void VexoAnalyticsManager::Started() {
  // The configuration first: the start-up events below depend on it.
  VexoAnalyticsServerController::Instance().DownloadAllJsonData(*this);
  const campus::Device& device = campus::engine().device;
  LogEvent("GameLaunch_" + device.packageIdentifier);
  LogEvent("VersionNo_" + device.version);
  const VexoAllPluginsDonotDestroy* root = VexoAllPluginsDonotDestroy::instance();
  // Without a root object the event reports the NONE domain, the same value that makes the
  // download stop early.
  LogEvent("DomainName_" + DomainNameText(root ? root->_domianNameURL : DomainName::NONE));
}

void VexoAnalyticsManager::AppQuitting() { LogEvent(VexoAnalyticsEvent::OnApplicationQuit); }

campus::Routine VexoAnalyticsManager::sendConfigurationRequest(campus::WebRequest request) { co_await request; }

campus::WebRequest VexoAnalyticsManager::GetAdsJson(campus::WebRequest request) {
  // The timeout is set before sending because the wait below holds up start-up until the request
  // ends.
  request.SetTimeout(configurationTimeout);
  StartRoutine(sendConfigurationRequest(request));
  request.SendAndWait();
  return request;
}

void VexoAnalyticsManager::ReadJsonAdsDataFromFile() {
  std::optional<std::string> text = campus::engine().resources.Load(VexoAnalyticConstants::FILE_PATH_AnalyticData);
  if (!text) {
    VexoLogsManager::DebugLogError(*this, "ReadJsonAdsDataFromFile() Analytics Json Data Not Found");
    // A missing file leaves the manager's fields untouched; only a file that is found but
    // unreadable resets them.
    return;
  }
  VexoLogsManager::DebugLog(*this, "jsonString: " + *text);
  VexoAnalyticsServerController::Instance().populateVexoAnalyticsParamsFromFile(*text, *this);
}

void VexoAnalyticsManager::VexoAnalyticsServerController_onPopulateVexoAdsParmsCallback() {
  // Only the switch is tested here, as IntializeAnalyticsSdk checks the key itself.
  if (ShouldProceedForAnalytics()) IntializeAnalyticsSdk();
}

bool VexoAnalyticsManager::ShouldProceedForAnalytics() {
  if (_AnalyticsEnabled) return true;
  VexoLogsManager::DebugLog(*this, "Analytics are disabled From Server");
  return false;
}

namespace {
bool HasSdkKey(const std::optional<VexoAdAnalyticsIDS>& ids) {
  // Three things can be missing: the record, the id in it, or the id's text. The order matters,
  // since each test makes the next access valid.
  return ids && ids->_FlurryID && !ids->_FlurryID->empty();
}
}  // namespace

bool VexoAnalyticsManager::ShouldProceedForAnalyticsSdk() {
  if (!ShouldProceedForAnalytics()) return false;
  if (!HasSdkKey(_adAnalyticsIDS)) {
    VexoLogsManager::DebugLog(*this, "Flurry Id empty");
    return false;
  }
  return true;
}

void VexoAnalyticsManager::IntializeAnalyticsSdk() {
  // This can also be called directly as a bound operation, and reading the key below is valid only
  // after this test.
  if (!HasSdkKey(_adAnalyticsIDS)) {
    VexoLogsManager::DebugLog(*this, "Flurry Id empty");
    return;
  }
  campus::AnalyticsStartOptions options;
  options.apiKey = *_adAnalyticsIDS->_FlurryID;
  options.crashReporting = true;
  // Debug mode is read once here, so a change made after the start does not reach the SDK's own
  // logging.
  options.logging = _DebugMode;
  options.logLevel = 2;
  campus::AnalyticsSdk::Start(options);
}

// An event passes three gates: Created has run, analytics is switched on, and a key is present.
// Failing any of them drops the event; nothing is queued for later.
void VexoAnalyticsManager::LogEvent(const std::string& EventName) {
  if (!isFromAwake) {
    VexoLogsManager::DebugLogError(*this, "LOAD SPLASH SCREEN ANALYTICS NOT WORKING...");
    return;
  }
  if (!ShouldProceedForAnalytics()) return;
  // Written before the key is checked, so in debug mode the log shows an event even when a missing
  // key keeps it from the SDK.
  if (_DebugMode) VexoLogsManager::DebugLog(*this, "VexoAnalytics EVENT: " + EventName);
  if (ShouldProceedForAnalyticsSdk()) campus::AnalyticsSdk::LogEvent(EventName);
}

void VexoAnalyticsManager::LogEvent(VexoAnalyticsEvent vexoAnalyticsEvent) {
  // Events with a number in their name get 0 here: LevelPlay becomes "level_0_play". Use the
  // two-argument form for those.
  LogEvent(getStringFromEventType(vexoAnalyticsEvent, 0));
}

void VexoAnalyticsManager::LogEvent(VexoAnalyticsEvent vexoAnalyticsEvent, int number) {
  LogEvent(getStringFromEventType(vexoAnalyticsEvent, number));
}

// These texts are the event names the SDK receives, so changing one makes later events arrive
// under a new name. Events without a number in their text ignore the argument.
std::string VexoAnalyticsManager::getStringFromEventType(VexoAnalyticsEvent e, int number) {
  // The sign is dropped, so -3 gives "3". Widening first matters for the smallest int, whose
  // positive value does not fit an int: -2147483648 gives "2147483648".
  const std::string n = std::to_string(std::llabs(static_cast<long long>(number)));
  using E = VexoAnalyticsEvent;
  switch (e) {
    case E::DomainName: return "DomainName";
    case E::VersionNo: return "VersionNo";
    case E::GameLaunch: return "GameLaunch";
    case E::PlayBtn: return "play_btn_click";
    case E::SettingsBtn: return "settings_btn_click";
    case E::RateUsBtn: return "rateus_btn_click";
    case E::RateUsInGame: return "rateus_in_game";
    case E::RateUsYes: return "rateus_yes";
    case E::RateUsNo: return "rateus_no";
    case E::MoreGamesBtn: return "moregames_btn_click";
    case E::ExitBtn: return "exit_btn_click";
    case E::HelpBtn: return "help_ban_click";
    case E::ShopOpen: return "shop_open";
    case E::WatchVideoUnlockLvl: return "watch_video_UnlcokLVL";
    case E::WatchVideoEarnCoins: return "watch_video_EarnCoins";
    case E::PlayerPurchased: return "player_" + n + "_purchased";
    case E::PlayerSelect: return "player_" + n + "_selected";
    case E::VehiclePurchased: return "vehicle_" + n + "_purchased";
    case E::VehicleSelect: return "vehicle_" + n + "_selected";
    case E::WeaponPurchased: return "weapon_" + n + "_purchased";
    case E::WeaponSelect: return "weapon_" + n + "_selected";
    case E::ToolPurchased: return "tool_" + n + "_purchased";
    case E::ToolSelect: return "tool_" + n + "_selected";
    case E::ItemPurchased: return "item_" + n + "_purchased";
    case E::ItemSelect: return "item_" + n + "_selected";
    case E::LevelPlay: return "level_" + n + "_play";
    case E::LevelFailed: return "level_" + n + "_failed";
    case E::LevelComplete: return "level_" + n + "_complete";
    case E::GameModeSelected: return "gamemode_" + n + "_selected";
    case E::OnApplicationPause: return "OnApplicationPause";
    case E::OnApplicationResume: return "OnApplicationResume";
    case E::OnApplicationQuit: return "OnApplicationQuit";
  }
  // Reached only by a value that matches no case, such as a number cast to the enum.
  return "unrecognized";
}

// --- RenderTuningInit --------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(RenderTuningInit) {}

void RenderTuningInit::Created() { campus::EngineTime().targetFrameRate = frameRate; }

void RenderTuningInit::Started() {
  campus::SceneNode* cameraNode = campus::engine().FindWithTag("MainCamera");
  campus::Camera* camera = cameraNode ? cameraNode->GetComponent<campus::Camera>() : nullptr;
  // Without a tagged node, or without a camera on it, no distances are set.
  if (!camera) return;
  // One entry per layer, indexed by layer number; layers not named below stay at 0. The highest
  // index written is 27, so kLayerCount must be at least 28.
  std::vector<float> distances(campus::Camera::kLayerCount, 0.f);
  distances[0] = 50;
  distances[9] = distances[10] = distances[24] = 25;
  distances[25] = 30;
  distances[27] = 200;
  camera->SetLayerCullDistances(distances);
}
