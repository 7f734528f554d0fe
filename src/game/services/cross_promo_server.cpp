/*
 * Turns two server answers and one JSON list into three lists of downloaded pictures. Enabling the
 * component builds the base address and starts `GetGroup`; only a group text containing "Group"
 * together with a switch of "1" leads on to `GetJSON`, which filters the list and starts one
 * `LoadPictures` routine per format. Each routine downloads its pictures one after another and
 * raises its event at most once, at its end. The routines read `baseURL` and `storeBaseURL`
 * whenever they build an address, so both must be set before they start.
 */
#include "game/services/cross_promo_server.h"

#include "game/services/vexo_core.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/web/picture.h"
#include "platform/web/remote_json.h"

using nlohmann::json;

namespace {

constexpr const char* kReporter = "CrossPromotionServerController";

}  // namespace

CAMPUS_DEFINE_TYPE(CrossPromotionServerController) {
  CAMPUS_FIELD(googleStoreBaseURL);
  CAMPUS_FIELD(storeBaseURL);
  CAMPUS_FIELD(baseURL);
  CAMPUS_FIELD(crossPromoURL);
  CAMPUS_FIELD(controllerName);
  CAMPUS_FIELD(controllerName2);
  CAMPUS_FIELD(packagesURL);
  CAMPUS_FIELD(iconsURL);
  CAMPUS_FIELD(iconsExtention);
  CAMPUS_FIELD(InterStitialURL);
  CAMPUS_FIELD(InterStitialExtention);
  CAMPUS_FIELD(BannerURL);
  CAMPUS_FIELD(BannerExtention);
  CAMPUS_FIELD(group);
  CAMPUS_FIELD(IsEnabled);
  CAMPUS_FIELD(requestTimeout);
}

void CrossPromotionServerController::Created() {
  if (googleStoreBaseURL.empty()) googleStoreBaseURL = campus::engine().Deployment("storeBaseURL");
  // Overwrites whatever the scene holds in `storeBaseURL`; `googleStoreBaseURL` is the field to
  // configure.
  storeBaseURL = googleStoreBaseURL;
}

void CrossPromotionServerController::Enabled() {
  const VexoAllPluginsDonotDestroy* root = VexoAllPluginsDonotDestroy::instance();
  const std::string base = VexoUtils::GetDomainStringFromEnum(root ? root->_domianNameURL : DomainName::NONE);
  baseURL = base;
  if (base.empty()) {
    VexoLogsManager::DebugLogError(kReporter, "Dear Developer Select Domain Name For Cross Promotion");
    return;
  }
  // The parts are joined without a separator, so the domain string has to bring its own slash:
  // "B/" becomes "B/CrossPromotion/" with the default folder.
  baseURL = base + crossPromoURL;
  StartRoutine(GetGroup());
}

campus::WebRequest CrossPromotionServerController::Request(const std::string& url) const {
  campus::WebRequest r = campus::WebRequest::Get(url);
  if (requestTimeout > 0) r.SetTimeout(requestTimeout);
  return r;
}

campus::Routine CrossPromotionServerController::GetGroup() {
  const std::string own = campus::engine().device.packageIdentifier;
  campus::WebRequest groupRequest = Request(baseURL + controllerName + own);
  campus::WebRequest switchRequest = Request(baseURL + controllerName2 + own);
  co_await groupRequest;
  co_await switchRequest;
  // Leaving here keeps `group` and `IsEnabled` as they were, because both are assigned only after
  // this check.
  if (groupRequest.isHttpError() || groupRequest.isNetworkError()) {
    VexoLogsManager::DebugLogError(kReporter, groupRequest.error());
    co_return;
  }
  group = groupRequest.text();
  // A failed switch request leaves no "1": promotion counts as off.
  IsEnabled = switchRequest.error().empty() ? switchRequest.text() : std::string();
  // The match is loose but the lookup is not: `GetJSON` uses the whole text as the member name, so
  // "Group2" passes here and then needs a member called exactly "Group2".
  if (group.find("Group") != std::string::npos) {
    if (IsEnabled == "1") StartRoutine(GetJSON());
    else VexoLogsManager::DebugLog(kReporter, "Cross Promotion Is Disabled From Server Side");
  } else {
    VexoLogsManager::DebugLogError(kReporter, "Package name missmatch");
  }
}

campus::Routine CrossPromotionServerController::GetJSON() {
  campus::WebRequest list = Request(baseURL + packagesURL + "?random=" + campus::WebClient::CacheBuster());
  co_await list;
  if (!list.error().empty()) {
    campus::Log::Error(list.error());
    co_return;
  }
  std::optional<std::vector<std::string>> node =
      PromotedPackages(list.text(), group, campus::engine().device.packageIdentifier);
  // Only a body that is not JSON stops here. An empty list goes on, and the three routines then
  // end without raising their events.
  if (!node) {
    VexoLogsManager::DebugLogError(kReporter, "Error in json response format");
    co_return;
  }
  // Each routine receives its own copy of the names, so it does not depend on this coroutine's
  // frame, which ends right after starting them.
  StartRoutine(LoadPictures(*node, {iconsURL, iconsExtention, "icon Loading start For Package .... ",
                                   "Load Cross Promo Icon Error: ", &onCrossPromoIconLoaded}));
  StartRoutine(LoadPictures(*node, {InterStitialURL, InterStitialExtention,
                                   "interstitial Loading start For Package .... ", "LoadInterstitials: ",
                                   &onInterstitialLoaded}));
  StartRoutine(LoadPictures(*node, {BannerURL, BannerExtention, "Banner Loading start For Package .... ",
                                   "Load Cross Promo Banner Error: ", &onCrossPromoBannerLoaded}));
}

std::optional<std::vector<std::string>> PromotedPackages(const std::string& body, const std::string& group,
                                                         const std::string& own) {
  const json doc = campus::ParseRemoteJson(body);
  if (doc.is_discarded()) return std::nullopt;
  std::vector<std::string> out;
  if (!doc.is_object()) return out;
  auto it = doc.find(group);
  if (it == doc.end() || !it->is_array()) return out;
  // With group "Group1" and own "a.b", the document {"Group1": ["a.b", "c.d", 5]} yields just
  // "c.d". Repeated names are kept.
  for (const json& element : *it) {
    if (!element.is_string()) continue;  // not a package identifier
    std::string q = element.get<std::string>();
    if (q != own) out.push_back(std::move(q));
  }
  return out;
}

campus::Routine CrossPromotionServerController::LoadPictures(std::vector<std::string> packages, PictureKind kind) {
  AppDetailsList list;
  for (const std::string& q : packages) {
    VexoLogsManager::DebugLog(kReporter, kind.startLine + q);
    // For the icon format, "c.d" is requested as baseURL + "Icons/c.d.png?random=" and the cache
    // buster.
    campus::WebRequest picture = Request(baseURL + kind.folder + q + kind.extension + "?random=" + campus::WebClient::CacheBuster());
    co_await picture;
    // A failed picture drops only its own game, so positions in the finished list can differ from
    // those in `packages`.
    if (picture.isNetworkError() || picture.isHttpError()) {
      VexoLogsManager::DebugLog(kReporter, kind.failurePrefix + picture.error());
      continue;
    }
    // A body that is not a picture counts as a failed download of that game.
    std::string why;
    campus::SpriteAsset* sprite = campus::DecodeSprite(picture.text(), &why);
    if (!sprite) {
      VexoLogsManager::DebugLog(kReporter, kind.failurePrefix + why);
      continue;
    }
    list.push_back({storeBaseURL + q, q, campus::Ref<campus::SpriteAsset>(sprite)});
  }
  // Without a subscriber at this moment the list is dropped, and a later subscriber does not
  // receive it. Handlers must copy what they keep, since `list` ends with this routine.
  if (!list.empty() && (*kind.event)->size() > 0) (*kind.event)->Call(list);
}
