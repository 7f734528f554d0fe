#pragma once
// The foundation of the maker's services framework: the services root that keeps the services
// alive and names the configuration server (VexoAllPluginsDonotDestroy), the log facade every
// service writes through (VexoLogsManager), the server choice (DomainName, VexoConstants,
// VexoUtils), and the store link shared by the services that open store pages.

#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/statics.h"

/// The maker's configuration servers.
CAMPUS_ENUM(DomainName, NONE = 0, TARVELO_DOT_COM = 1, MERIDAX_DOT_COM = 2, SOLQUIN_DOT_COM = 3,
            BRANTIK_DOT_COM = 4, CORVELL_DOT_COM = 5)

/// The member's name ("TARVELO_DOT_COM").
std::string DomainNameText(DomainName d);

/// The base addresses of the configuration servers. They are deployment settings: each reads the
/// running game's deployment entry of the same name (an absolute address ending in "/").
struct VexoConstants {
  static std::string KEY_TARVELO_DOT_COM();
  static std::string KEY_MERIDAX_DOT_COM();
  static std::string KEY_SOLQUIN_DOT_COM();
  static std::string KEY_BRANTIK_DOT_COM();
  /// The store's app-link scheme: followed by a package identifier it opens that app's page.
  static constexpr const char* storeAppLink = "market://details?id=";
};

struct VexoUtils {
  /// The base address of the server: the constant for members 1 to 4, "" for every other value.
  static std::string GetDomainStringFromEnum(DomainName d);
};

/// The log facade: "VexoLogsManager: " + reporter class + ": " + text. Lines are written to the
/// engine log whether or not a facade component exists in the loaded scenes.
class VexoLogsManager : public campus::Component {
  CAMPUS_TYPE(VexoLogsManager, campus::Component)

 public:
  static inline campus::Static<campus::Ref<VexoLogsManager>> _instance{};
  /// The facade of the loaded scenes (found on first use; its node then survives scene loads).
  static VexoLogsManager* instance();

  static void DebugLog(const campus::Object& thisClass, const std::string& logstring);
  static void DebugLogError(const campus::Object& thisClass, const std::string& logsstring);
  /// The same for reporters that are plain objects, named by their class.
  static void DebugLog(std::string_view className, const std::string& logstring);
  static void DebugLogError(std::string_view className, const std::string& logsstring);
};

/// The services root: keeps the services' nodes alive for the whole run and names the server.
class VexoAllPluginsDonotDestroy : public campus::Component {
  CAMPUS_TYPE(VexoAllPluginsDonotDestroy, campus::Component)

 public:
  static inline campus::Static<campus::Ref<VexoAllPluginsDonotDestroy>> _instance{};
  /// The live root; looked up in the loaded scenes when none is known (its node then survives
  /// scene loads). May be none.
  static VexoAllPluginsDonotDestroy* instance();

  DomainName _domianNameURL = DomainName::NONE;

  void Started() override;
};
