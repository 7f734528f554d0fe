#pragma once
// The component reference of docs/scene-format.md, generated from the type registry so that it
// lists exactly the types, fields, defaults and operations this build knows.

#include <string>
#include <vector>

namespace campus::app {

/// The markers around the generated part of docs/scene-format.md.
inline constexpr const char* kGeneratedBegin =
    "<!-- BEGIN GENERATED component tables: `campus doc-types --write docs/scene-format.md` -->";
inline constexpr const char* kGeneratedEnd = "<!-- END GENERATED component tables -->";

/// One table per component type (fields with their kinds and defaults, then the named
/// operations), types in name order; the test game's types in a section of their own, when this
/// build has them (test programs and campus-test do, campus does not).
std::string ComponentTablesMarkdown();

/// Marks component types as the test game's own, for the section apart. The test-only
/// components call it as they register.
void MarkTestOnlyTypes(std::vector<std::string> names);
/// Whether this build has the test game's types.
bool HasTestOnlyTypes();
/// The test game's section of a generated reference (up to the end marker), or "" without one:
/// a build without those types keeps it as it stands.
std::string TestOnlySectionOf(const std::string& doc);

/// `doc` with the text between the markers replaced by `tables`. False when a marker is missing.
bool ReplaceGeneratedSection(const std::string& doc, const std::string& tables, std::string& out);

}  // namespace campus::app
