#pragma once
// The cross-promotion service: asks the maker's configuration server which promotion group this
// game belongs to and whether promotion is on for it, reads the group's list of games, downloads
// one picture per promoted game for each of the three formats and hands each finished list to
// the views through its event.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/packages/hooks.h"
#include "platform/web/web_request.h"

/// One promoted game in one format.
struct AppDetails {
  /// Store page of the game: the store link prefix + its package identifier.
  std::string url;
  std::string packageName;
  /// The downloaded picture (icon, interstitial or banner picture, by list).
  campus::Ref<campus::SpriteAsset> icon;
};

using AppDetailsList = std::vector<AppDetails>;

/// The games promoted for `group` by a list document: the texts of the group's member, in the
/// document's order, without `own`. Nothing when the body is not JSON; no games when the group
/// is not a member or not an array (other elements than texts are skipped).
std::optional<std::vector<std::string>> PromotedPackages(const std::string& body, const std::string& group,
                                                         const std::string& own);
using AppListEvent = campus::HookList<const AppDetailsList&>;

class CrossPromotionServerController : public campus::Component {
  CAMPUS_TYPE(CrossPromotionServerController, campus::Component)

 public:
  /// Raised once per finished download routine that produced at least one entry.
  static inline campus::Static<AppListEvent> onCrossPromoIconLoaded{};
  static inline campus::Static<AppListEvent> onInterstitialLoaded{};
  static inline campus::Static<AppListEvent> onCrossPromoBannerLoaded{};

  /// The Android store's app-page prefix (taking the package identifier at its end); the
  /// deployment's "storeBaseURL" when the scene leaves it empty.
  std::string googleStoreBaseURL;
  std::string storeBaseURL;
  std::string baseURL;
  std::string crossPromoURL = "CrossPromotion/";
  std::string controllerName = "GroupsController.php?unique_identifier=";
  std::string controllerName2 = "EnableController.php?unique_identifier=";
  std::string packagesURL = "MoreApps.json";
  std::string iconsURL = "Icons/";
  std::string iconsExtention = ".png";
  std::string InterStitialURL = "Interstitials/";
  std::string InterStitialExtention = ".jpg";
  std::string BannerURL = "Banner/";
  std::string BannerExtention = ".jpg";
  std::string group;
  std::string IsEnabled;
  /// Seconds each request may take (0: the HTTP client's default).
  float requestTimeout = 0;

  void Created() override;
  void Enabled() override;

 private:
  /// What differs between the three picture routines.
  struct PictureKind {
    std::string folder, extension;
    const char* startLine;
    const char* failurePrefix;
    campus::Static<AppListEvent>* event;
  };
  campus::Routine GetGroup();
  campus::Routine GetJSON();
  campus::Routine LoadPictures(std::vector<std::string> packages, PictureKind kind);
  campus::WebRequest Request(const std::string& url) const;
};
