/*
 * Resolves a configuration server choice to its base address, writes the services' log lines with
 * a common prefix, and finds the two shared components of the framework. The address getters read
 * the engine's deployment entries on every call and keep no copy here, so they need a running
 * engine. The object overloads of the log functions reduce the reporter to its type name and
 * forward to the class-name overloads, which do the writing.
 */
#include "game/services/vexo_core.h"

#include "game/services/persistent_instance.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

// A value with no enumerator falls back to its decimal number: 1 gives "TARVELO_DOT_COM", 9 gives
// "9".
std::string DomainNameText(DomainName d) {
  const std::string* name = CampusEnumNames(static_cast<DomainName*>(nullptr)).NameOf(static_cast<long long>(d));
  return name ? *name : std::to_string(static_cast<int>(d));
}

std::string VexoConstants::KEY_TARVELO_DOT_COM() { return campus::engine().Deployment("TARVELO_DOT_COM"); }
std::string VexoConstants::KEY_MERIDAX_DOT_COM() { return campus::engine().Deployment("MERIDAX_DOT_COM"); }
std::string VexoConstants::KEY_SOLQUIN_DOT_COM() { return campus::engine().Deployment("SOLQUIN_DOT_COM"); }
std::string VexoConstants::KEY_BRANTIK_DOT_COM() { return campus::engine().Deployment("BRANTIK_DOT_COM"); }

std::string VexoUtils::GetDomainStringFromEnum(DomainName d) {
  switch (d) {
    case DomainName::TARVELO_DOT_COM: return VexoConstants::KEY_TARVELO_DOT_COM();
    case DomainName::MERIDAX_DOT_COM: return VexoConstants::KEY_MERIDAX_DOT_COM();
    case DomainName::SOLQUIN_DOT_COM: return VexoConstants::KEY_SOLQUIN_DOT_COM();
    case DomainName::BRANTIK_DOT_COM: return VexoConstants::KEY_BRANTIK_DOT_COM();
    // NONE and CORVELL_DOT_COM also end here, so callers must be ready for an empty base address.
    default: return "";
  }
}

// --- VexoLogsManager ----------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(VexoLogsManager) {}

VexoLogsManager* VexoLogsManager::instance() { return campus::PersistentInstance(_instance); }

void VexoLogsManager::DebugLog(const campus::Object& thisClass, const std::string& logstring) {
  DebugLog(thisClass.GetType().name, logstring);
}
void VexoLogsManager::DebugLogError(const campus::Object& thisClass, const std::string& logsstring) {
  DebugLogError(thisClass.GetType().name, logsstring);
}
void VexoLogsManager::DebugLog(std::string_view className, const std::string& logstring) {
  // Called for its lookup alone; the result is dropped, so a missing facade does not stop the line
  // below.
  instance();
  campus::Log::Info("VexoLogsManager: " + std::string(className) + ": " + logstring);
}
void VexoLogsManager::DebugLogError(std::string_view className, const std::string& logsstring) {
  instance();
  campus::Log::Error("VexoLogsManager: " + std::string(className) + ": " + logsstring);
}

// --- VexoAllPluginsDonotDestroy ----------------------------------------------------------------

CAMPUS_DEFINE_TYPE(VexoAllPluginsDonotDestroy) { CAMPUS_FIELD(_domianNameURL); }

VexoAllPluginsDonotDestroy* VexoAllPluginsDonotDestroy::instance() { return campus::PersistentInstance(_instance); }

// Done at start, so the node outlives its scene even if nobody has called instance() yet.
void VexoAllPluginsDonotDestroy::Started() { campus::engine().DontDestroyOnLoad(node()); }
